// qor-cli's plot aids: --margins, --nichols, --criterion, --asymptotes (and its CSV columns),
// --figures and --band, the pzmap verb, and the asymptotes of analyse --json.
#include <cmath>
#include <string>
#include <vector>

#include "core/Text.h"
#include "formula/TransferTable.h"
#include "tests/responses/PlotResponsesTest.h"
#include "tests/support/CliRunner.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// The drawings leave the plot and text settings, the commands the compilation state.
class PlotAidOptionsTest : public test::PlotResponsesTest {};

// The rows of a CSV text after its header, each as its fields read as reals ("" as NaN).
std::vector<std::vector<double>> CsvRows(const std::string& csv, std::string& header) {
    std::vector<std::vector<double>> rows;
    std::size_t start = csv.find('\n');
    header = csv.substr(0, start);
    // The second condition stops at the final newline, which would otherwise add an empty row. If
    // the last line has no newline, end is npos: substr cuts the oversized count at the end of the
    // text, and start = npos then ends the loop. A text with no newline at all is all header and
    // gives no rows.
    while (start != std::string::npos && start + 1 < csv.size()) {
        const std::size_t end = csv.find('\n', start + 1);
        const std::string line = csv.substr(start + 1, end - start - 1);
        std::vector<double> fields;
        // The bound is <= so that a trailing comma still yields its empty last field: "1," has
        // size 2 and gives 1 from at = 0, then NaN from at = 2.
        for (std::size_t at = 0; at <= line.size();) {
            std::size_t comma = line.find(',', at);
            if (comma == std::string::npos) comma = line.size();
            double v = std::nan("");
            // NaN is set again in case the failed read wrote to v. EXPECT_NEAR fails on NaN, so an
            // unreadable field cannot pass for a number.
            if (!ReadReal(line.substr(at, comma - at), v)) v = std::nan("");
            fields.push_back(v);
            at = comma + 1;
        }
        rows.push_back(fields);
        start = end;
    }
    return rows;
}

// Each case gives an option without the plot type or companion option it depends on. None of them
// has a formula, so the misplaced option is what must be reported.
TEST_F(PlotAidOptionsTest, AidsGoWithThePlotsThatDrawThem) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"freq", "--nichols"}, "--nichols ne sert qu'avec --type black"},
        {{"freq", "--type", "bode", "--criterion"}, "--criterion ne sert qu'avec --type nyquist"},
        {{"freq", "--type", "nyquist", "--nichols"}, "--nichols ne sert qu'avec --type black"},
        {{"freq", "--type", "black", "--asymptotes"}, "--asymptotes ne sert qu'avec --type bode"},
        {{"freq", "--phase-slopes"}, "--phase-slopes ne sert qu'avec --asymptotes"},
        {{"time", "--type", "ramp", "--figures"}, "--figures ne sert qu'avec --type step"},
        {{"time", "--type", "impulse", "--figures", "--band", "2"}, "--figures ne sert qu'avec --type step"},
        {{"time", "--band", "2"}, "--band ne sert qu'avec --figures"},
        {{"pzmap", "--size", "50x50"}, "--size et --zoom ne servent qu'avec --png, --svg ou --pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, ExitUsage);
        // The whole error text is compared, so a second message would fail the test: an impulse
        // with both --figures and --band reports --figures alone.
        EXPECT_EQ(r.err, std::string("Erreur d'utilisation : ") + c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PlotAidOptionsTest, EachAidChangesThePictureOfItsPlot) {
    const std::string loop = "10/(p*(p+2)*(p+5))";
    struct Case {
        std::vector<std::string> plain;
        const char* aid;
    };
    const Case cases[] = {
        {{"freq", "--type", "bode"}, "--margins"},      {{"freq", "--type", "black"}, "--margins"},
        {{"freq", "--type", "nyquist"}, "--margins"},   {{"freq", "--type", "black"}, "--nichols"},
        {{"freq", "--type", "nyquist"}, "--criterion"}, {{"freq", "--type", "bode"}, "--asymptotes"},
        {{"time", "--duration", "10"}, "--figures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain[0] + " " + c.aid);
        std::vector<std::string> plain = c.plain;
        // The formula comes last because -- ends the options. The "-" after --svg sends the
        // picture to the standard output, where the run's out can be compared.
        for (const std::string& more : {std::string("--svg"), std::string("-"), std::string("--"), loop}) {
            plain.push_back(more);
        }
        std::vector<std::string> with = plain;
        // The aid goes right after the verb: appended at the end it would stand behind -- and no
        // longer count as an option.
        with.insert(with.begin() + 1, c.aid);
        const CliRun a = RunTool(plain);
        const CliRun b = RunTool(with);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        // This asks only that the aid changes the picture, not which marks it draws; the settling
        // times below are the only figures read back.
        EXPECT_NE(a.out, b.out);
        EXPECT_EQ(b.out.rfind("<?xml", 0), 0u);
    }
    // The narrow band moves the settling time: 1/(p + 1) settles at ln 20 s (5 %) or ln 50 s (2 %).
    const CliRun five = RunTool({"time", "--figures", "--duration", "6", "--svg", "-", "--", "1/(p+1)"});
    // The 5 % band applies when --band is absent. The labels show three significant digits, so ln
    // 20 = 2.996 reads 3 and ln 50 = 3.912 reads 3.91; both fall within the 6 s drawn.
    const CliRun two =
        RunTool({"time", "--figures", "--band", "2", "--duration", "6", "--svg", "-", "--", "1/(p+1)"});
    EXPECT_NE(five.out.find("tr5% = 3 s"), std::string::npos);
    EXPECT_NE(two.out.find("tr2% = 3.91 s"), std::string::npos);
}

TEST_F(PlotAidOptionsTest, AsymptoteColumnsOfTheCsv) {
    // 10/(p(p + 2)) = 5/p over a pole at 2 rad/s.
    const CliRun r = RunTool({"freq", "--asymptotes", "--points", "3", "--", "10/(p*(p+2))", "1/(p+1)"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string header;
    const std::vector<std::vector<double>> rows = CsvRows(r.out, header);
    EXPECT_EQ(header,
              "w,re1,im1,gain1,phase1,asym_gain1,asym_phase1,re2,im2,gain2,phase2,asym_gain2,asym_phase2");
    ASSERT_EQ(rows.size(), 3u);
    // The rows stand for 0.01, 1 and 100 rad/s, with gain and phase of curve 1, then of curve 2.
    // In the last row 5/100 is -26.02 dB and the pole passed at 2 rad/s takes off 20 log10(100/2)
    // = 33.98 dB more, so -60 dB, while the phase has stepped from -90 to -180 degrees.
    const double expected[3][4] = {
        {20.0 * std::log10(5.0 / 0.01), -90.0, 0.0, 0.0},
        {20.0 * std::log10(5.0), -90.0, 0.0, -45.0},
        {20.0 * std::log10(5.0 / 100.0) - 20.0 * std::log10(50.0), -180.0, -40.0, -90.0},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // One column for w and six for each curve: 1 + 2 * 6 = 13. The asymptotes of curve 1 are
        // at 5 and 6, those of curve 2 six further on, at 11 and 12. A shorter row must stop the
        // test before it is indexed.
        ASSERT_EQ(rows[i].size(), 13u);
        EXPECT_NEAR(rows[i][5], expected[i][0], 1e-9);
        EXPECT_NEAR(rows[i][6], expected[i][1], 1e-9);
        EXPECT_NEAR(rows[i][11], expected[i][2], 1e-9);
        // 1 rad/s is the second curve's corner only to the grid's rounding: the step is seen on
        // one side of it.
        if (i != 1) {
            EXPECT_NEAR(rows[i][12], expected[i][3], 1e-9);
        }
    }
    // Without --asymptotes the columns are those of the exact curves only.
    const CliRun plain = RunTool({"freq", "--points", "3", "--", "10/(p*(p+2))"});
    EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), "w,re1,im1,gain1,phase1");
    // A discrete transfer has no straight-line diagram.
    const CliRun discrete = RunTool({"freq", "--asymptotes", "--line", "H=1/(1-0.5/Z)", "--", "H"});
    // The command line is well formed but cannot be carried out, hence ExitRefused and not the
    // ExitUsage of a misplaced option.
    EXPECT_EQ(discrete.status, ExitRefused);
    EXPECT_EQ(discrete.err,
              "Diagramme asymptotique impossible : transfert discret (transferts continus seulement)\n");
}

TEST_F(PlotAidOptionsTest, PzmapWritesTheRootsAndRefusesMixedPlanes) {
    const CliRun r = RunTool({"pzmap", "--", "(p+3)/((p+1)*(p*p+2*p+5))"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string header;
    const std::vector<std::vector<double>> rows = CsvRows(r.out, header);
    EXPECT_EQ(header, "curve,root,re,im,multiplicity,damping,natural_pulsation");
    ASSERT_EQ(rows.size(), 4u);
    // The root column holds a word, which CsvRows cannot give back, so the text itself is
    // searched: the first row, just after the header and its newline, must be the zero.
    EXPECT_EQ(r.out.find("1,zero,"), header.size() + 1);
    // Real part, imaginary part, damping and natural pulsation, the zero first. For p*p + 2p + 5
    // the roots are -1 +/- 2i, the pulsation is sqrt(5) and the damping 2/(2 sqrt(5)) = 1/sqrt(5).
    // The order of the pair counts, as rows are compared by index.
    const double roots[4][4] = {{-3, 0, 1, 3},
                                {-1, 0, 1, 1},
                                {-1, 2, 1 / std::sqrt(5.0), std::sqrt(5.0)},
                                {-1, -2, 1 / std::sqrt(5.0), std::sqrt(5.0)}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i][2], roots[i][0], 1e-12);
        EXPECT_NEAR(rows[i][3], roots[i][1], 1e-12);
        EXPECT_EQ(rows[i][4], 1.0);
        EXPECT_NEAR(rows[i][5], roots[i][2], 1e-12);
        EXPECT_NEAR(rows[i][6], roots[i][3], 1e-12);
    }
    const CliRun picture = RunTool({"pzmap", "--svg", "-", "--", "(p+3)/((p+1)*(p*p+2*p+5))"});
    EXPECT_EQ(picture.status, 0);
    EXPECT_NE(picture.out.find("POLES (x) ET ZEROS (o)"), std::string::npos);
    const CliRun mixed = RunTool({"pzmap", "--line", "H=1/(1-0.5/Z)", "--", "H", "1/(p+1)"});
    EXPECT_EQ(mixed.status, ExitRefused);
    EXPECT_EQ(mixed.err, "Pôles et zéros : courbes continues et discrètes mélangées (à tracer séparément)\n");
}

TEST_F(PlotAidOptionsTest, AnalyseJsonGivesTheStraightLineFactors) {
    const CliRun r = RunTool({"analyse", "--json", "--", "10*(p+1)/(p*(p*p+0.4*p+4)*(p+20))"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The gain is what remains once p is factored out: 10/(4 * 20) = 0.125, and power 1 is the
    // single pole at the origin, hence -20 dB per decade at the start. The pair has w = sqrt(4) =
    // 2 and zeta = 0.4/(2 * 2) = 0.1; a first-order corner has a null zeta. Each corner starts
    // from the slope the one before left.
    EXPECT_NE(r.out.find("\"asymptotes\": {\"gain\": 0.125, \"power\": 1, \"corners\": ["
                         "{\"w\": 1, \"order\": 1, \"count\": 1, \"zeta\": null, \"slope_before_db\": -20, "
                         "\"slope_after_db\": 0}, "
                         "{\"w\": 2, \"order\": -2, \"count\": 1, \"zeta\": 0.1, \"slope_before_db\": 0, "
                         "\"slope_after_db\": -40}, "
                         "{\"w\": 20, \"order\": -1, \"count\": 1, \"zeta\": null, \"slope_before_db\": -40, "
                         "\"slope_after_db\": -60}]},"),
              std::string::npos)
        << r.out;
    // Zeros at the origin make the power negative: p*p gives -2 and a first slope of +40. The gain
    // is 3/(2 * 2) = 0.75, and the double pole is one corner of order -1 counted twice, which
    // brings the slope to 40 - 2 * 20 = 0.
    const CliRun zeros = RunTool({"analyse", "--json", "--", "3*p*p/((p+2)*(p+2))"});
    EXPECT_NE(zeros.out.find(
                  "\"asymptotes\": {\"gain\": 0.75, \"power\": -2, \"corners\": [{\"w\": 2, \"order\": -1, "
                  "\"count\": 2, \"zeta\": null, \"slope_before_db\": 40, \"slope_after_db\": 0}]}"),
              std::string::npos)
        << zeros.out;
    const CliRun discrete = RunTool({"analyse", "--json", "--line", "H=1/(1-0.5/Z)", "--", "H"});
    // Here a discrete transfer gives a null field, where freq --asymptotes refuses the whole
    // command.
    EXPECT_NE(discrete.out.find("\"asymptotes\": null,"), std::string::npos) << discrete.out;
}

}  // namespace
}  // namespace qor
