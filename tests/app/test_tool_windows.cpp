// The sampled loop and comparison windows without their widgets: the fields they open with,
// their commands and refusals, the figures and tables they list, their views in the plot window
// (mouse read-outs, zoom, copies, the proposed file name) and their pictures against the reviewed
// files of tests/data.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/ComparisonWindow.h"
#include "app/PlotSession.h"
#include "app/SampledLoopWindow.h"
#include "app/ToolPlot.h"
#include "core/Text.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

// Fixture of both windows' tests. Each test fills a plain fields structure, hands it to the
// window's command ("Draw" or "Compare"), which returns an empty text or its refusal, then reads
// figures, tables and views back from the window. The transfer table, the plot window's state and
// the text settings are globals, so a test that stores a transfer or shows a view changes what the
// next one would find. "sink", inherited, collects the error messages shown.
class ToolWindowTest : public test::QorTest {
protected:
    // Puts back the globals that drawing and scripts change, then lets the base class finish; the
    // base comes last so that its own clean-up still follows these resets.
    void TearDown() override {
        ResetPlotSettings();  // the views set the titles and the paint area of what they draw
        ResetTextSettings();
        ResetCompilationState();
        ResetPlotWindowState();
        test::QorTest::TearDown();
    }
    // The four texts of the window, given in UTF-8 and converted to the program's code page. An
    // empty duration is a valid input: "Draw" replaces it by 20 periods.
    static SampledLoopFields Loop(std::string plant, std::string controller, std::string period = "1",
                                  std::string duration = "") {
        // Filled by position, so the members of SampledLoopFields must stay in the order plant,
        // controller, period, duration; all four are strings and a swap would still compile.
        return SampledLoopFields{Cp(plant), Cp(controller), Cp(period), Cp(duration)};
    }
};

TEST_F(ToolWindowTest, SampledLoopFieldsAndTheirRewriting) {
    EXPECT_EQ(SampledLoopWindow::InitialFields("").plantText, "1/(p*(p+1))");
    const SampledLoopFields initial = SampledLoopWindow::InitialFields("G");
    EXPECT_EQ(initial.plantText, "G");
    EXPECT_EQ(initial.controllerText, "1");
    EXPECT_EQ(initial.periodText, "1");
    EXPECT_EQ(initial.durationText, "");

    SampledLoopWindow window;
    EXPECT_FALSE(window.HasLoop());
    EXPECT_TRUE(window.Figures().empty());
    SampledLoopFields fields = Loop("1/(p*(p+1))", "1", "0.50", "");
    // "Draw" takes its fields by reference and rewrites them on success: "0.50" comes back as
    // "0.5", and the empty duration as 20 · 0.5 = 10.
    ASSERT_EQ(window.Draw(fields), "");
    EXPECT_EQ(fields.periodText, "0.5");
    EXPECT_EQ(fields.durationText, "10");  // 20 periods
    EXPECT_FALSE(window.PeriodFromController());
    // Both ends are sampled: 10 s / 0.5 s = 20 periods, hence 21 instants with t = 0.
    EXPECT_EQ(window.Loop().samples.size(), 21u);

    // A controller of stored discrete transfers brings their period, whatever the period text says.
    ASSERT_EQ(ExecuteScript({"C=(0.5-0.3/Z)/(1-0.2/Z)"}).failedLine, 0);
    // The period is written straight into the table after the script has run; 0.25 differs from
    // the typed 7, so the checks below can tell which one was used.
    gTable.Kinds[FindTransfer("C")].period = 0.25;
    fields = Loop("1/(p+1)", "C", "7", "2");
    ASSERT_EQ(window.Draw(fields), "");
    EXPECT_EQ(fields.periodText, "0.25");
    EXPECT_TRUE(window.PeriodFromController());
    EXPECT_EQ(window.Loop().period, 0.25);
    // 2 s / 0.25 s = 8 periods, 9 samples; the typed period of 7 s would have been longer than the
    // whole duration.
    EXPECT_EQ(window.Loop().samples.size(), 9u);
    // One of z alone has no period of its own: the typed one applies.
    fields = Loop("1/(p+1)", "(0.5-0.3/z)/(1-0.2/z)", "0.5", "2");
    ASSERT_EQ(window.Draw(fields), "");
    EXPECT_EQ(fields.periodText, "0.5");
    EXPECT_FALSE(window.PeriodFromController());
    EXPECT_EQ(window.Loop().samples.size(), 5u);
    EXPECT_TRUE(sink.errors.empty());
}

// Each refusal must come back as the return value, be shown once, and leave both the typed fields
// and the loop drawn before untouched.
TEST_F(ToolWindowTest, SampledLoopRefusalsAreShownAndKeepTheLastLoop) {
    // A discrete transfer in the table, used below as a plant that is refused for not being
    // continuous.
    ASSERT_EQ(ExecuteScript({"D=1/(1-0.5/Z)"}).failedLine, 0);
    struct Case {
        SampledLoopFields fields;
        const char* message;  // UTF-8
    };
    // One fault per row, the other fields being valid, so that the message can only come from that
    // fault. The decimal comma is refused, as are a negative period and a zero duration. The last
    // row asks for 100 / 0.001 = 100000 periods, above the limit of 20000.
    const Case cases[] = {
        {Loop("1/(p+", "1"), "Procédé G : Mauvais Parenthesage"},
        {Loop("D", "1"), "Procédé G : il doit être continu (en p)"},
        {Loop("1/(p+1)", "p+1"), "Correcteur C : il doit être discret (en z) ou constant"},
        {Loop("1/(p+1)", "X"), "Correcteur C :  Erreur De syntaxe\nNom inconnu : X"},
        {Loop("1/(p+1)", "1", "0,5"), "Période d'échantillonnage incorrecte"},
        {Loop("1/(p+1)", "1", "-1"), "Période d'échantillonnage incorrecte"},
        {Loop("1/(p+1)", "1", "1", "vingt"), "Durée incorrecte"},
        {Loop("1/(p+1)", "1", "1", "0"), "Durée incorrecte"},
        {Loop("p*p/(p+1)", "1"), "Procédé impropre : la sortie contient des impulsions de Dirac"},
        {Loop("1/(p+1)", "1", "0.001", "100"), "Durée trop longue : au plus 20000 périodes"},
    };
    SampledLoopWindow window;
    SampledLoopFields first = Loop("1/(p*(p+1))", "1");
    // Drawn once before the loop over the cases, so that every refusal has an earlier result to
    // preserve: T = 1 s, empty duration, hence 20 s.
    ASSERT_EQ(window.Draw(first), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh sink for each case: the comparison below is with the whole list of errors, and
        // messages left by the previous case would make it fail.
        sink = test::CaptureSink{};
        // Works on a copy, since "Draw" may rewrite its argument and the case's own text is the
        // reference for the check that follows.
        SampledLoopFields fields = c.fields;
        EXPECT_EQ(window.Draw(fields), Cp(c.message));
        EXPECT_EQ(sink.errors, std::vector<std::string>{Cp(c.message)});
        EXPECT_EQ(fields.periodText, c.fields.periodText);  // not rewritten
        EXPECT_EQ(window.Loop().duration, 20.0);            // the first loop still shown
    }
}

// Both columns describe the same sampled loop: "continuous" follows the output between the
// instants, "sampled" only sees it at them. With T = 1 s the samples are 0, 0.3679, 1, 1.3996,
// 1.3996, ..., while between 3 s and 4 s the output climbs to 1.448845, hence the two overshoots.
TEST_F(ToolWindowTest, SampledLoopFiguresSideBySide) {
    SampledLoopWindow window;
    SampledLoopFields fields = Loop("1/(p*(p+1))", "1", "1", "6");
    ASSERT_EQ(window.Draw(fields), "");
    const std::vector<SampledFigureRow> rows = window.Figures();
    ASSERT_EQ(rows.size(), 7u);
    // Gathers a row's three texts into one vector, so that a single comparison checks them and
    // prints them together on failure.
    const auto row = [&](std::size_t i) {
        return std::vector<std::string>{rows[i].label, rows[i].continuous, rows[i].sampled};
    };
    EXPECT_EQ(row(0), (std::vector<std::string>{"Valeur finale", "1", "1"}));
    // At the instants, 10 % is first passed at 1 s (0.3679) and 90 % at 2 s (1), which gives 1 s;
    // between them the crossings are located more finely.
    EXPECT_EQ(row(1), (std::vector<std::string>{Cp("Temps de montée (10-90 %)"), "1.358619 s", "1 s"}));
    EXPECT_EQ(row(2), (std::vector<std::string>{Cp("Dépassement"), "44.88448 %", "39.95764 %"}));
    EXPECT_EQ(row(3), (std::vector<std::string>{"Pic", "1.448845", "1.399576"}));
    // Only the continuous instant is checked: the samples at 3 s and 4 s are equal in exact
    // arithmetic, so the sampled peak's instant depends on rounding.
    EXPECT_EQ(row(4).at(1), "3.458675 s");
    // The run ends at 6 s with the output near 0.894, still outside the band from 0.95 to 1.05.
    EXPECT_EQ(row(5), (std::vector<std::string>{Cp("Temps de réponse à 5 %"), "non atteint", "non atteint"}));
    EXPECT_EQ(window.Summary(),
              (std::vector<std::string>{
                  Cp("Période T = 1 s, retard du procédé 0 s, durée 6 s (16 points par période)"),
                  Cp("Boucle fermée : stable")}));
    // An unstable loop: no figure, the reason in the summary.
    fields = Loop("1/(p*(p+1))", "3");
    // With gain K and T = 1 s the product of the closed loop's poles is 0.3679 + 0.2642·K: 0.632
    // for K = 1, but 1.16 for K = 3, so a pole lies outside the unit circle.
    ASSERT_EQ(window.Draw(fields), "");
    for (const SampledFigureRow& r : window.Figures()) {
        EXPECT_EQ(r.continuous, "-") << r.label;
        EXPECT_EQ(r.sampled, "-") << r.label;
    }
    EXPECT_EQ(window.Summary().at(1), Cp("Boucle fermée : instable"));
    EXPECT_EQ(window.Summary().at(2), Cp("Réponse indicielle : divergente (système instable)"));
}

// The view in the plot window: the output graph first, the control second; the read-out gives
// the data under the mouse, a drag in the control graph zooms it, the copy in black and white
// keeps no colour, the save proposes the view's name, and the closing forgets the view.
TEST_F(ToolWindowTest, SampledLoopViewInThePlotWindow) {
    SampledLoopWindow tool;
    SampledLoopFields fields = Loop("1/(p*(p+1))", "1", "1", "12");
    ASSERT_EQ(tool.Draw(fields), "");
    PlotWindow window;
    BeginToolPlot(window, tool.Plot());
    ASSERT_FALSE(window.FormShow());
    ASSERT_TRUE(gPlotWindow.firstGraph && gPlotWindow.secondGraph);
    // Copies, not references: the zoom further down redraws the view and overwrites the global
    // graph states, and these originals are then compared with the new ones.
    const GraphState output = *gPlotWindow.firstGraph;
    const GraphState control = *gPlotWindow.secondGraph;
    // Pixel rows grow downwards, so the upper graph has the smaller ordinates.
    EXPECT_LT(output.bottom, control.top);  // the output above
    EXPECT_EQ(output.xMin, control.xMin);
    EXPECT_EQ(output.xMax, control.xMax);

    // Where the mouse is, what the read-out says: the pixel of a sample of each graph, and the
    // gap between them.
    const SampledLoop& loop = tool.Loop();
    struct Point {
        const GraphState* graph;
        double t;
        double y;
    };
    // The read-out converts the mouse position alone, so a point need not lie on the curve: the
    // one at 7.5 s borrows the value of sample 7.
    const Point points[] = {{&output, 3.0, loop.samples[3]},
                            {&output, 7.5, loop.samples[7]},
                            {&control, 1.5, loop.controls[1]},
                            {&control, 10.0, loop.controls[10]}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.t);
        // DataToPixel has no graph argument and works with the current graph's scales; each
        // point's own graph must be made current first, or the pixel would be computed in the
        // wrong one.
        RestoreGraphState(*p.graph);
        const PixelPoint at = DataToPixel(p.t, p.y);
        window.PaintBox1MouseMove(false, at.x, at.y);
        double x = 0.0;
        double y = 0.0;
        // Skips the two characters "X=" before reading the number.
        ASSERT_TRUE(ReadReal(window.ValeurX().substr(2), x)) << window.ValeurX();
        ASSERT_TRUE(ReadReal(window.ValeurY().substr(2), y)) << window.ValeurY();
        EXPECT_NEAR(x, p.t, 1.0 / p.graph->xScale);
        // One pixel of tolerance, as the mouse only has whole positions. yScale is negative
        // because ordinates grow downwards; without the sign the tolerance would be negative and
        // the check could not pass.
        EXPECT_NEAR(y, p.y, -1.0 / p.graph->yScale);
    }
    window.PaintBox1MouseMove(false, output.left + 20, (output.bottom + control.top) / 2);
    EXPECT_EQ(window.ValeurX(), "X=?");

    window.PaintBox1MouseMove(false, control.left + 10, control.top + 5);
    // A drag is press, move with the button held, release, in that order; its corners stay a few
    // pixels inside the control graph's frame.
    window.PaintBox1MouseDown(MouseButton::Left, control.left + 10, control.top + 5);
    window.PaintBox1MouseMove(true, control.left + 100, control.bottom - 5);
    window.PaintBox1MouseUp(MouseButton::Left, control.left + 100, control.bottom - 5);
    const ZoomRequest zoom = gPlotWindow.zoomRequest;
    ASSERT_TRUE(zoom.zoomed);
    EXPECT_EQ(zoom.subPlot, 2);
    // The redrawn axis may be wider than the range asked for, but has to contain it.
    EXPECT_LE(gPlotWindow.secondGraph->yMin, zoom.yLow);
    EXPECT_GE(gPlotWindow.secondGraph->yMax, zoom.yHigh);
    // The zoom was made in the control graph, yet the output graph's time span must shrink too.
    EXPECT_LT(gPlotWindow.firstGraph->xMax - gPlotWindow.firstGraph->xMin, output.xMax - output.xMin);

    const RasterCanvas mono = PlotPictureCopy(window, true);
    for (const std::uint32_t pixel : mono.Pixels()) {
        // The top byte is not masked off, so anything above the 24 colour bits would also fail the
        // equality.
        const std::uint32_t r = pixel >> 16;
        const std::uint32_t g = (pixel >> 8) & 0xFF;
        const std::uint32_t b = pixel & 0xFF;
        ASSERT_TRUE(r == g && g == b) << std::hex << pixel;  // black, white or the grey grid
    }
    EXPECT_EQ(SavePictureRequest(window).fileName, "Boucle echantillonnee.png");

    EndToolPlot(window);
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::None);
    // Sets by hand the state of a window that still shows a two-graph tool view, so that the paint
    // below would draw the old view if the closing had kept its repaint.
    gPlotWindow.PlotMode = ShownPlot::Tool;
    gPlotWindow.contentIndicator = PlotContent::TwoGraphs;
    window.PaintBox1Paint();  // no repaint left: a blank picture
    for (const std::uint32_t pixel : window.PaintBox1().Pixels()) ASSERT_EQ(pixel, ColorWhite.value);
}

TEST_F(ToolWindowTest, ComparisonTableReportAndRefusals) {
    const ComparisonFields initial = ComparisonWindow::InitialFields("");
    EXPECT_EQ(initial.formulaText, "1/(p*p+0.4*p+1)");
    EXPECT_EQ(initial.periodText, "0.5");
    for (const bool on : initial.methods) EXPECT_TRUE(on);

    ComparisonWindow window;
    ComparisonFields fields = ComparisonWindow::InitialFields("1/(p+1)");
    fields.periodText = "0.10";
    // Flags by position, in the order in which the table and the report list the methods; here
    // entries 0, 5 and 7 are on.
    fields.methods = {true, false, false, false, false, true, false, true};  // hold, forward Euler, matched
    ASSERT_EQ(window.Compare(fields), "");
    EXPECT_EQ(fields.periodText, "0.1");
    // A heading, the pole in p, its exact image e^(pT), then one row per chosen method. For p = -1
    // and T = 0.1 the image is e^-0.1 = 0.9048374, which the hold and the matched method
    // reproduce, while forward Euler gives 1 - 0.1 = 0.9.
    const std::vector<std::vector<std::string>> expected = {
        {Cp("Méthode"), Cp("Pôle 1")}, {"p", "-1"},
        {"e^(pT)", "0.9048374"},       {"Bloqueur d'ordre 0", "0.9048374"},
        {"Euler avant", "0.9"},        {Cp("Pôles-zéros adaptés"), "0.9048374"},
    };
    EXPECT_EQ(window.PoleTable(), expected);
    EXPECT_EQ(window.Report(),
              (std::vector<std::string>{
                  Cp("Période T = 0.1 s, pi/T = 31.41593 rad/s, Tustin prédistordu à 1 rad/s"),
                  "Bloqueur d'ordre 0 : num = 0.09516258.z^-1, den = 1 - 0.9048374.z^-1",
                  "Euler avant : num = 0.1.z^-1, den = 1 - 0.9.z^-1",
                  Cp("Pôles-zéros adaptés : num = 0.09516258.z^-1, den = 1 - 0.9048374.z^-1")}));

    ASSERT_EQ(ExecuteScript({"D=1/(1-0.5/Z)"}).failedLine, 0);
    struct Case {
        std::string formula;
        std::string period;
        std::string pulsation;
        bool anyMethod;
        const char* message;
    };
    // With T = 0.1 s the limit PI/T is 31.4 rad/s, so 40 is refused with the same message as a
    // text that is not a number.
    const Case cases[] = {
        {"D", "0.1", "", true, "Le transfert doit être continu (en p)"},
        {"1/(p+1", "0.1", "", true, "Mauvais Parenthesage"},
        {"1/(p+1)", "0,1", "", true, "Période d'échantillonnage incorrecte"},
        {"1/(p+1)", "0.1", "cinq", true, "Pulsation incorrecte (0 < W < PI/T)"},
        {"1/(p+1)", "0.1", "40", true, "Pulsation incorrecte (0 < W < PI/T)"},
        {"1/(p+1)", "0.1", "", false, "Aucune méthode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        sink = test::CaptureSink{};
        ComparisonFields f = ComparisonWindow::InitialFields(c.formula);
        f.periodText = c.period;
        f.pulsationText = c.pulsation;
        if (!c.anyMethod) f.methods.fill(false);
        EXPECT_EQ(window.Compare(f), Cp(c.message));
        EXPECT_EQ(sink.errors, std::vector<std::string>{Cp(c.message)});
        EXPECT_EQ(window.Comparison().period, 0.1);  // the last comparison still shown
    }
    // A method that refuses is listed as such.
    fields = ComparisonWindow::InitialFields("1+p");
    fields.periodText = "0.1";
    // "Compare" still succeeds when one method cannot be applied: the refusal is confined to that
    // method's row and report line.
    ASSERT_EQ(window.Compare(fields), "");
    EXPECT_EQ(window.PoleTable().at(3).at(1), "impossible");  // the hold of an improper transfer
    EXPECT_EQ(window.Report().at(1), "Bloqueur d'ordre 0 : impossible");
}

// Each view drawn at the plot window's design size against its reviewed picture.
TEST_F(ToolWindowTest, ViewsAreTheReviewedPictures) {
    SampledLoopWindow loop;
    SampledLoopFields loopFields = Loop("1/(p*(p+1))", "1", "1", "12");
    ASSERT_EQ(loop.Draw(loopFields), "");
    ComparisonWindow comparison;
    ComparisonFields fields = ComparisonWindow::InitialFields("");
    ASSERT_EQ(comparison.Compare(fields), "");
    const struct {
        const char* name;
        ToolPlot plot;
    } views[] = {{"sampled", loop.Plot()},
                 {"compare_bode", comparison.BodePlot()},
                 {"compare_step", comparison.StepPlot()}};
    // An ASSERT that fails in here ends the whole test, so the views after it are not compared.
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        // A relative path: the test has to be run from the directory that contains "tests".
        const std::string golden = std::string("tests/data/golden_") + view.name + ".png";
        // The process number and the view's name keep test runs going on at the same time from
        // writing to the same file.
        const std::string drawnPath =
            (std::filesystem::temp_directory_path() /
             ("qor_golden_" + std::to_string(::getpid()) + "_" + view.name + ".png"))
                .string();
        ASSERT_EQ(ExportToolPicture(view.plot, PictureOptions{}, drawnPath), "");
        test::PngPicture expected;
        test::PngPicture drawn;
        ASSERT_TRUE(test::ReadPng(drawnPath, drawn));
        ASSERT_TRUE(test::ReadPng(golden, expected))
            << golden << " is missing; write it with: bash tests/data/regenerate_golden.sh";
        // The sizes must agree before the pixels are compared, since the loop below indexes the
        // expected picture with the drawn one's range.
        ASSERT_EQ(drawn.width, expected.width);
        ASSERT_EQ(drawn.height, expected.height);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
            differing += drawn.pixels[i] != expected.pixels[i];
        EXPECT_EQ(differing, 0u)
            << "the new drawing is kept in " << drawnPath
            << "; after reviewing an intended change, run bash tests/data/regenerate_golden.sh";
        // Deleted only when identical; after a difference the file stays for inspection.
        if (differing == 0) std::filesystem::remove(drawnPath);
        // Exporting a picture must not leave its view installed in the plot window.
        EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::None);
    }
}

}  // namespace
}  // namespace qor
