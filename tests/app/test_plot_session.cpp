// The plot window around one showing: what its closing releases, the copies in colour and in
// black and white, the proposed picture name, the PNG written, and tick labels that are rounding
// residues of zero.
#include <filesystem>
#include <iterator>
#include <fstream>
#include <set>

#include "plot/PlotEngine.h"
#include "app/PlotPicture.h"
#include "app/PlotSession.h"
#include "responses/ResponseBuffers.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

// Takes the outcome of a frequency or time command through one showing of the plot window and
// checks what is drawn, copied, saved and released. BeginPlotWindow records the outcome in
// gPlotWindow, Show installs the repaints and shows the window, and EndPlotWindow closes the
// showing. The plot settings and the computed responses are globals, so each test that begins a
// showing also ends it. Pictures are compared pixel by pixel with a second rendering of the same
// view.
class PlotSessionTest : public test::PlotResponsesTest {
protected:
    // The window shown at its design size, as the main window shows it.
    void Show(PlotWindow& window) {
        // The repaints go in first because FormShow already paints.
        InstallPlotRepaints(window);
        window.SetClientArea(0, 0, 536, 348);
        // FormShow returns true when there is nothing to show. A failure here leaves only this
        // helper, not the calling test.
        ASSERT_FALSE(window.FormShow());
    }
    static std::set<std::uint32_t> Colours(const RasterCanvas& s) {
        // The two iterators come from separate calls, so this works only while Pixels() returns a
        // reference to the canvas's own buffer.
        return {s.Pixels().begin(), s.Pixels().end()};
    }
};

TEST_F(PlotSessionTest, ClosingReleasesFrequencyResultsButKeepsTimeCurves) {
    const FrequencyOutcome f = OkFreqClick(FrequencyRequest{});
    ASSERT_TRUE(f.message.empty());
    BeginPlotWindow(f);
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::Frequency);
    EXPECT_EQ(gPlotWindow.contentIndicator, PlotContent::TwoGraphs);
    EndPlotWindow();
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::None);
    // The frequency arrays go with the window, so anything that needs them must run before
    // EndPlotWindow.
    EXPECT_TRUE(gFrequencyResults.pulsations.IsNull());

    const TimeOutcome t = OKTempClick(TimeRequest{});
    ASSERT_TRUE(t.message.empty());
    BeginPlotWindow(t);
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::Time);
    EndPlotWindow();
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::None);
    EXPECT_FALSE(gTimeResults.curves[0].IsNull());  // until the next FreeAll
}

TEST_F(PlotSessionTest, CopiesRedrawTheZoomedViewWithoutTheCrossHair) {
    // The frequency and time plots have separate repaints, and both must give faithful copies.
    for (const bool frequency : {true, false}) {
        SCOPED_TRACE(frequency ? "Bode" : "step");
        if (frequency) {
            BeginPlotWindow(OkFreqClick(FrequencyRequest{}));
        } else {
            BeginPlotWindow(OKTempClick(TimeRequest{}));
        }
        PlotWindow window;
        Show(window);
        // Copied by value, because a repaint replaces the graph held in gPlotWindow.
        const GraphState g = *gPlotWindow.firstGraph;
        window.PaintBox1MouseDown(MouseButton::Left, g.left + 5, g.top + 5);
        window.PaintBox1MouseUp(MouseButton::Left, (g.left + g.right) / 2, (g.top + g.bottom) / 2);
        // A copy of the surface taken before the cross-hair is drawn, so the move below can't
        // alter it.
        const RasterCanvas zoomed = window.PaintBox1();
        window.PaintBox1MouseMove(false, (g.left + g.right) / 2, (g.top + g.bottom) / 2);
        // Without this check, the comparison below would also pass if no cross-hair had been drawn
        // at all.
        ASSERT_NE(window.PaintBox1().Pixels(), zoomed.Pixels());  // the cross-hair is shown

        EXPECT_EQ(PlotPictureCopy(window, false).Pixels(), zoomed.Pixels());
        const RasterCanvas mono = PlotPictureCopy(window, true);
        // The black-and-white setting is global: left on after the copy, it would affect the
        // window's next repaint.
        EXPECT_FALSE(gPlot.blackAndWhite);
        const std::set<std::uint32_t> allowed{ColorBlack.value, ColorWhite.value, ColorSilver.value,
                                              ColorGray.value};
        for (std::uint32_t c : Colours(mono)) EXPECT_EQ(allowed.count(c), 1u) << std::hex << c;
        // The coloured view must hold more than the four allowed values, otherwise the check on
        // the black-and-white copy would prove little.
        EXPECT_GT(Colours(zoomed).size(), allowed.size());
        EndPlotWindow();
        // EndPlotWindow keeps the time curves, so they are freed here.
        FreeAll();
    }
}

TEST_F(PlotSessionTest, PictureNameFollowsThePlot) {
    struct Case {
        ShownPlot mode;
        FreqPlotType plot;
        ResponseType response;
        const char* name;
    };
    // The mode decides which field counts. The time cases all carry PlotBode and still take their
    // name from the response; the frequency cases all carry ResponseStep and follow the plot type.
    for (const Case& c : {Case{ShownPlot::Frequency, PlotBode, ResponseStep, "Bode.png"},
                          Case{ShownPlot::Frequency, PlotBlack, ResponseStep, "Black.png"},
                          Case{ShownPlot::Frequency, PlotNyquist, ResponseStep, "Nyquist.png"},
                          Case{ShownPlot::Frequency, PlotPoleZero, ResponseStep, "PolesZeros.png"},
                          Case{ShownPlot::Time, PlotBode, ResponseImpulse, "Impulsionnelle.png"},
                          Case{ShownPlot::Time, PlotBode, ResponseStep, "Indicielle.png"},
                          Case{ShownPlot::Time, PlotBode, ResponseRamp, "Rampe.png"}}) {
        gPlotWindow.PlotMode = c.mode;
        gFrequencyResults.plotType = c.plot;
        gTimeResults.responseType = c.response;
        EXPECT_EQ(DefaultPictureFileName(), c.name);
    }
}

TEST_F(PlotSessionTest, SavedPictureIsTheColourCopyAndAFailureIsReported) {
    BeginPlotWindow(OkFreqClick(FrequencyRequest{}));
    PlotWindow window;
    Show(window);
    const std::string path = (std::filesystem::temp_directory_path() / "qor_plot_session.png").string();
    // An empty string means success; otherwise the text is the message to show.
    ASSERT_EQ(SavePlotPicture(window, path), "");
    test::PngPicture picture;
    ASSERT_TRUE(test::ReadPng(path, picture));
    // PNG is lossless, so the decoded file must match the copy exactly.
    EXPECT_EQ(picture.pixels, PlotPictureCopy(window, false).Pixels());
    EXPECT_EQ(picture.width, 525);
    EXPECT_EQ(picture.height, 310);
    std::filesystem::remove(path);

    // The folder doesn't exist, so the write fails. The message is returned and also reached the
    // error sink.
    const std::string message = SavePlotPicture(window, "/nonexistent-folder/Bode.png");
    EXPECT_EQ(message, "Pb Ecriture fichier /nonexistent-folder/Bode.png");
    EXPECT_EQ(sink.errors.back(), message);
    // A folder where the picture would go is left alone, and the message says why.
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(SavePlotPicture(window, folder),
              "Pb Ecriture fichier " + folder + " : la destination est un dossier, rien n'est ecrit");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EndPlotWindow();
}

// The extension chooses the format; the vector figures are those of the view shown (the zoom kept).
TEST_F(PlotSessionTest, PicturesAreSavedAsSvgOrPdfByTheirExtension) {
    struct Case {
        const char* name;
        PictureFileKind kind;
    };
    // The extension is compared without regard to case, and a name without one gives PNG. In
    // "dossier.svg/Bode" the dot belongs to the folder and doesn't count.
    for (const Case& c : {Case{"Bode.png", PictureFileKind::Png}, Case{"Bode.SVG", PictureFileKind::Svg},
                          Case{"rapport/Bode.pdf", PictureFileKind::Pdf}, Case{"Bode", PictureFileKind::Png},
                          Case{"dossier.svg/Bode", PictureFileKind::Png}}) {
        EXPECT_EQ(PictureKindOf(c.name), c.kind) << c.name;
    }
    BeginPlotWindow(OkFreqClick(FrequencyRequest{}));
    PlotWindow window;
    Show(window);
    const std::string svgPath = (std::filesystem::temp_directory_path() / "qor_plot_session.svg").string();
    const std::string pdfPath = (std::filesystem::temp_directory_path() / "qor_plot_session.pdf").string();
    ASSERT_EQ(SavePlotPicture(window, svgPath), "");
    ASSERT_EQ(SavePlotPicture(window, pdfPath), "");
    // Binary mode and stream-buffer iterators keep every byte, white space included, so the text
    // can be compared exactly.
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const ControlPlace& place = window.PaintBox1Place();
    // The saved file is the current view drawn at the paint box's own size, not at that of the
    // whole window.
    EXPECT_EQ(read(svgPath), CurrentPlotSvg(place.width, place.height, {}));
    // For the PDF, only the signature at its start is checked.
    EXPECT_EQ(read(pdfPath).substr(0, 5), "%PDF-");
    EXPECT_NE(read(svgPath).find("<svg"), std::string::npos);
    std::filesystem::remove(svgPath);
    std::filesystem::remove(pdfPath);
    EndPlotWindow();
}

// On a screen of two device pixels per pixel the surface is the picture of a paint box twice as
// large, drawn at its scale, and the mouse speaks in its pixels.
TEST_F(PlotSessionTest, ADenseScreenDrawsAtItsPixels) {
    BeginPlotWindow(OkFreqClick(FrequencyRequest{}));
    PlotWindow dense;
    InstallPlotRepaints(dense);
    // Set before rendering, so that the surface is created at twice the size.
    dense.SetPixelRatio(2);
    ASSERT_TRUE(RenderPlotWindow(dense, PictureOptions{}));
    // The place stays in window pixels; only the surface behind it is doubled.
    EXPECT_EQ(dense.PaintBox1Place().width, DefaultPictureWidth);
    EXPECT_EQ(dense.PaintBox1().Width(), 2 * DefaultPictureWidth);
    EXPECT_EQ(dense.PaintBox1().Height(), 2 * DefaultPictureHeight);
    const std::vector<std::uint32_t> densePixels = dense.PaintBox1().Pixels();
    PlotWindow large;
    InstallPlotRepaints(large);
    // The reference picture: ratio left alone, twice the width and height.
    PictureOptions twice;
    twice.width = 2 * DefaultPictureWidth;
    twice.height = 2 * DefaultPictureHeight;
    ASSERT_TRUE(RenderPlotWindow(large, twice));
    EXPECT_EQ(densePixels, large.PaintBox1().Pixels());
    EndPlotWindow();
}

TEST(TickLabelValue, ResiduesOfZeroPrintAsZero) {
    struct Case {
        double v, lo, hi, shown;
    };
    // Smallness is judged against the axis range, not by itself. On -0.4..0.6, 1e-13 becomes 0
    // while 1e-9 stays; on 1e-14..2e-14, the value 1e-14 is as large as the whole range and stays
    // as well.
    for (const Case& c :
         {Case{-1.3878e-16, -1.3878e-16, 1.2, 0.0}, Case{1e-13, -0.4, 0.6, 0.0}, Case{1e-9, -0.4, 0.6, 1e-9},
          Case{-0.2, -0.2, 0.8, -0.2}, Case{1e-14, 1e-14, 2e-14, 1e-14}}) {
        EXPECT_EQ(TickLabelValue(c.v, c.lo, c.hi), c.shown) << c.v << " on " << c.lo << ".." << c.hi;
    }
}

}  // namespace
}  // namespace qor
