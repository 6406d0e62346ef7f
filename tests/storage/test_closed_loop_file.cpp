// tests/storage/test_closed_loop_file.cpp — a closed loop of a delayed loop in the configuration
// file: its approximation where every reader of the format looks, the loop itself after the last
// line they read.
#include <string>
#include <vector>

#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "storage/ConfigFile.h"
#include "tests/support/Polynomials.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

class ClosedLoopFileTest : public test::QorTest {
protected:
    // G = 1/(p+1) delayed by 0.5 s, C = 2, H = BF(C*G) = 2/(p+1)·e^(-0.5p) closed, K = 1/p.
    void SetUp() override {
        QorTest::SetUp();
        ASSERT_EQ(ExecuteScript({"G=1/(p+1)", "C=2"}).failedLine, 0);
        gTable.Transfers[1].delay = 0.5;
        ASSERT_EQ(ExecuteScript({"H=BF(C*G)", "K=1/p"}).failedLine, 0);
        ASSERT_TRUE(gTable.Kinds[3].closedLoop);
        ASSERT_EQ(SaveConfigBytes(saved, buffer), "");
        lines = SplitLines(saved);
    }
    void TearDown() override {
        ReleaseBuffer(buffer);
        ResetCompilationState();
        QorTest::TearDown();
    }
    // The table of the file, the message of the load.
    std::string Load(const std::string& bytes) { return LoadConfigBytes(bytes, buffer); }
    static bool IsLoop(int k, const Transfer& loop) {
        const Transfer& t = gTable.Transfers[k];
        return gTable.Kinds[k].closedLoop && t.delay == loop.delay &&
               t.numerator.degree == loop.numerator.degree &&
               t.denominator.degree == loop.denominator.degree &&
               t.numerator.coeff[0] == loop.numerator.coeff[0] &&
               t.denominator.coeff[0] == loop.denominator.coeff[0] &&
               t.denominator.coeff[1] == loop.denominator.coeff[1];
    }

    LineBuffer buffer;
    std::string saved;
    std::vector<std::string> lines;
};

// The transfer lines of H (slot 3, lines 22 to 31) and the section after K's, line 42 on.
const std::vector<std::string> ApproximationLines = {
    "TRF(3).NOM : H",
    "TRF(3).TYPE DE TRANSFERT : 1",
    "TRF(3).TYPE DE TRANSFORMATION : 1",
    "TRF(3).TECH : 1.00000000000000E+0000",
    "TRF(3).RETARD : 5.00000000000000E-0001",
    "TRF(3).ORDRE NUM : 0",
    "TRF(3).Num(0) :  2.00000000000000E+0000",
    "TRF(3).ORDRE DEN : 1",
    "TRF(3).Den(0) :  3.00000000000000E+0000",  // N/(D + N): 2/(3 + p)
    "TRF(3).Den(1) :  1.00000000000000E+0000",
};
const std::vector<std::string> SectionLines = {
    "BOUCLES FERMEES :1",
    "BF(1).TRANSFERT : 3",
    "BF(1).RETARD : 5.00000000000000E-0001",
    "BF(1).ORDRE NUM : 0",
    "BF(1).Num(0) :  2.00000000000000E+0000",
    "BF(1).ORDRE DEN : 1",
    "BF(1).Den(0) :  1.00000000000000E+0000",
    "BF(1).Den(1) :  1.00000000000000E+0000",
};

TEST_F(ClosedLoopFileTest, WrittenAsItsApproximationThenTheLoop) {
    ASSERT_EQ(lines.size(), 41u + SectionLines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 21, lines.begin() + 31), ApproximationLines);
    EXPECT_EQ(lines[40], "TRF(4).Den(1) :  1.00000000000000E+0000");  // the last line the format has
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 41, lines.end()), SectionLines);
    // The table is left as it was: the slot keeps the loop.
    EXPECT_TRUE(IsLoop(3, test::Tf({2}, {1, 1}, 0.5)));
    // Without a closed loop the file has no section.
    ASSERT_EQ(ExecuteScript({"H=1"}).failedLine, 0);
    std::string plain;
    ASSERT_EQ(SaveConfigBytes(plain, buffer), "");
    EXPECT_EQ(SplitLines(plain).size(), 40u);
}

TEST_F(ClosedLoopFileTest, ReadBackExactlyOrAsTheApproximation) {
    const auto cut = [&](std::size_t count) {
        return JoinLines(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(count)));
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool loop;
    };
    const Case cases[] = {
        {"the whole file", saved, true},
        {"the file cut before its section, as the format's readers read it", cut(41), false},
        {"another line after the transfers is ignored", cut(41) + "TRF(5).NOM : X\r\n", false},
        {"the section without its last line break", saved.substr(0, saved.size() - 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ExecuteScript({"H=BF(G)", "K=BF(G)"}).failedLine, 0);  // marks the file must replace
        ASSERT_EQ(Load(c.bytes), "");
        ASSERT_EQ(gTable.Count, 4);
        EXPECT_EQ(TransferName(3), "H");
        EXPECT_FALSE(gTable.Kinds[1].closedLoop);
        EXPECT_FALSE(gTable.Kinds[4].closedLoop);
        EXPECT_EQ(gTable.Transfers[1].delay, 0.5);
        if (c.loop) {
            EXPECT_TRUE(IsLoop(3, test::Tf({2}, {1, 1}, 0.5)));
        } else {
            const Transfer& h = gTable.Transfers[3];  // 2/(3 + p), delay 0.5, a plain transfer
            EXPECT_FALSE(gTable.Kinds[3].closedLoop);
            EXPECT_EQ(h.delay, 0.5);
            EXPECT_EQ(h.numerator.coeff[0], 2.0);
            EXPECT_EQ(h.denominator.coeff[0], 3.0);
            EXPECT_EQ(h.denominator.coeff[1], 1.0);
        }
    }
    // Saved again, the same bytes.
    ASSERT_EQ(Load(saved), "");
    std::string again;
    ASSERT_EQ(SaveConfigBytes(again, buffer), "");
    EXPECT_EQ(again, saved);
}

TEST_F(ClosedLoopFileTest, ADamagedSectionFailsTheLoadAtItsLine) {
    struct Case {
        std::size_t line;  // 1-based
        const char* text;
    };
    const Case cases[] = {
        {42, "BOUCLES FERMEES :0"},
        {42, "BOUCLES FERMEES :5"},   // more loops than transfers
        {43, "BF(1).TRANSFERT : 9"},  // no such slot
        {43, "BF(1).TRANSFERT : x"},
        {44, "BF(1).RETARD : 0.00000000000000E+0000"},  // a loop without a delay is none
        {44, "BF(1).RETARD :-5.00000000000000E-0001"},
        {45, "BF(1).ORDRE NUM : 51"},
        {47, "BF(1).ORDRE NUM : 1"},  // the label of the line due is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> damaged = lines;
        damaged.at(c.line - 1) = c.text;
        ASSERT_EQ(ExecuteScript({"H=1"}).failedLine, 0);
        EXPECT_EQ(Load(JoinLines(damaged)),
                  "probleme de lecture / ecriture a la ligne " + std::to_string(c.line));
        EXPECT_FALSE(gTable.Kinds[3].closedLoop);  // the table as it was
        EXPECT_EQ(gTable.Transfers[3].denominator.degree, 0);
    }
    // A slot given twice, or a discrete one.
    std::vector<std::string> twice = lines;
    twice[41] = "BOUCLES FERMEES :2";
    twice.insert(twice.end(), {"BF(2).TRANSFERT : 3", "BF(2).RETARD : 1.00000000000000E+0000",
                               "BF(2).ORDRE NUM : 0", "BF(2).Num(0) :  1.00000000000000E+0000",
                               "BF(2).ORDRE DEN : 0", "BF(2).Den(0) :  1.00000000000000E+0000"});
    EXPECT_EQ(Load(JoinLines(twice)), "probleme de lecture / ecriture a la ligne 50");
    std::vector<std::string> discrete = lines;
    discrete[22] = "TRF(3).TYPE DE TRANSFERT : 2";
    EXPECT_EQ(Load(JoinLines(discrete)), "probleme de lecture / ecriture a la ligne 43");
}

}  // namespace
}  // namespace qor
