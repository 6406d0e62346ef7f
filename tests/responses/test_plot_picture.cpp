// The plot window's picture off screen: the client area for a paint box size, the --size and
// --zoom texts, qor-cli freq/time --png, --svg and --pdf against the window itself, and outputs
// named "-".
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/CurveOutput.h"
#include "tests/support/CliRunner.h"
#include "core/Text.h"
#include "app/PlotPicture.h"
#include "app/PlotSession.h"
#include "app/PlotWindow.h"
#include "responses/ResponseBuffers.h"
#include "tests/plot/PngTestSupport.h"
#include "tests/responses/PlotResponsesTest.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

using test::CliRun;
using test::RunTool;

// Commands run by RunTool leave their effects in the same gPlotWindow and AllocatedBytes that the
// tests read, so a command and a window can be compared inside one test. For that reason the tests
// free the curves they computed themselves with FreeAll once they are done with them or before
// running the next command.
class PlotPictureTest : public test::PlotResponsesTest {
protected:
    // A file of the temporary directory for this test alone (ctest runs tests side by side).
    std::string Path(const char* name) const {
        // current_test_info() is null when no test is running, so Path may be called only from a
        // test body, SetUp or TearDown. In SizeAndCsvWithPng, "b.png" becomes
        // qor_SizeAndCsvWithPng_b.png.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        return (std::filesystem::temp_directory_path() / ("qor_" + test + "_" + name)).string();
    }
    void TearDown() override {
        // remove() returns false for a file that does not exist instead of throwing, so a test
        // need not create all of these names. A test that uses another name has to delete that
        // file itself.
        for (const char* name : {"a.png", "b.png", "c.csv", "d.svg", "e.pdf"})
            std::filesystem::remove(Path(name));
        PlotResponsesTest::TearDown();
    }
    // The picture a file holds, or a failure.
    static test::PngPicture Picture(const std::string& path) {
        // The function returns a value, which rules out the ASSERT macros here. After an
        // unreadable file the test is marked failed but goes on with whatever the picture holds.
        test::PngPicture picture;
        EXPECT_TRUE(test::ReadPng(path, picture)) << path;
        return picture;
    }
    // The plot window shown at its design size after a successful command, as the main window
    // shows it.
    void ShowWindow(PlotWindow& window, ShownPlot plotMode, PlotContent contentIndicator) {
        // The mode and content are set before FormShow, so the window opens on the plot the caller
        // asked for. The curves must already be computed by then. An ASSERT failing in this helper
        // leaves the helper only, not the calling test.
        gPlotWindow.PlotMode = plotMode;
        gPlotWindow.contentIndicator = contentIndicator;
        InstallPlotRepaints(window);
        window.SetClientArea(0, 0, 536, 348);
        ASSERT_FALSE(window.FormShow());
        ASSERT_EQ(window.PaintBox1().Width(), 525);
    }
};

TEST_F(PlotPictureTest, ClientAreaGivesTheExactPaintBox) {
    EXPECT_EQ(ClientAreaForPaintBox(525, 310), (ControlPlace{0, 0, 536, 348}));  // design size
    // Sides are taken in steps of 7 from the smallest one, using the same value for width and
    // height, so both directions are checked against the rounding to whole pixels.
    for (int side = MinPictureSide; side <= MaxPictureSide; side += 7) {
        const ControlPlace c = ClientAreaForPaintBox(side, side);
        // These fractions give the box 98% of the client width and 89% of its height. At the
        // design size that is 536 * 0.98 = 525.28 and 348 * 0.89 = 309.72 for a box of 525 by 310,
        // so the client area must be chosen with the rounding in mind.
        const PlacedRect r = PlaceRect(0, 0, c.width, c.height, 0.01, 0.99, 0.1, 0.99);
        ASSERT_EQ(r.width, side);
        ASSERT_EQ(r.height, side);
    }
}

TEST_F(PlotPictureTest, SizeAndZoomTexts) {
    int w = 0;
    int h = 0;
    // An empty return value means success; otherwise the value is the full message for the user.
    // The second text below covers the capital X and both limits, 5 and 4096, in one go.
    EXPECT_EQ(ReadPictureSize("1050x620", w, h), "");
    EXPECT_EQ(w, 1050);
    EXPECT_EQ(h, 620);
    EXPECT_EQ(ReadPictureSize("5X4096", w, h), "");
    EXPECT_EQ(h, 4096);
    // 4 and 4097 lie just outside the limits. Signs, blanks, decimals and a third number are
    // refused rather than skipped, and 99999999999 does not fit a 32-bit int.
    for (const char* bad : {"", "525", "x310", "525x", "4x310", "525x4097", "+525x310", " 525x310",
                            "525x310 ", "525x310x2", "5.5x10", "axb", "99999999999x5"}) {
        SCOPED_TRACE(bad);
        // The 7 is a marker: finding it again after the call shows that a refused text leaves the
        // caller's width as it was.
        w = h = 7;
        EXPECT_EQ(ReadPictureSize(bad, w, h),
                  "Taille incorrecte \"" + std::string(bad) +
                      "\" : attendu LARGEURxHAUTEUR en pixels, de 5 a 4096 chacune (par exemple "
                      "525x310)");
        EXPECT_EQ(w, 7);
    }

    ZoomRequest zoom;
    // The X pair 2,-1 is stored as -1 to 2 and the Y pair 4e1,.5 as 0.5 to 40. Without a fifth
    // number the zoom applies to sub-plot 1.
    EXPECT_EQ(ReadZoomRequest("2,-1,4e1,.5", zoom), "");  // pairs put in increasing order
    EXPECT_TRUE(zoom.zoomed);
    EXPECT_EQ(zoom.subPlot, 1);
    EXPECT_EQ(zoom.xLow, -1);
    EXPECT_EQ(zoom.xHigh, 2);
    EXPECT_EQ(zoom.yLow, 0.5);
    EXPECT_EQ(zoom.yHigh, 40);
    EXPECT_EQ(ReadZoomRequest("-4.6,4.6,-180,0,2", zoom), "");
    EXPECT_EQ(zoom.subPlot, 2);
    // The refused texts include sub-plots 0 and 3, a trailing comma, a sixth number and 1e999,
    // which overflows a double.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,3", "1,2,3,4,0", "1,2,3,4,", "a,2,3,4", "1;2;3;4",
                            "1,2,3,4,1,1", "1,2,3,1e999"}) {
        SCOPED_TRACE(bad);
        // The successful reads above left zoomed set, so a fresh request is needed for the last
        // check to prove that a refused text does not set it.
        zoom = ZoomRequest{};
        EXPECT_EQ(ReadZoomRequest(bad, zoom),
                  "Zoom incorrect \"" + std::string(bad) +
                      "\" : attendu X0,X1,Y0,Y1 ou X0,X1,Y0,Y1,SOUSGRAPHE (nombres, SOUSGRAPHE 1 ou "
                      "2)");
        EXPECT_FALSE(zoom.zoomed);
    }
}

TEST_F(PlotPictureTest, FreqPngIsWhatThePlotWindowShows) {
    const std::string png = Path("a.png");
    const CliRun r = RunTool({"freq", "--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // no CSV without --csv
    EXPECT_EQ(r.err, "");
    // The command has released its curves by now, which is why the test computes them again before
    // it opens a window.
    EXPECT_EQ(AllocatedBytes, bytesAtStart);
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::None);  // as after the window closed
    const test::PngPicture picture = Picture(png);
    ASSERT_EQ(picture.width, 525);
    ASSERT_EQ(picture.height, 310);

    ASSERT_EQ(OkFreqClick(FrequencyRequest{}).message, "");  // the panel's defaults
    PlotWindow window;
    ShowWindow(window, ShownPlot::Frequency, PlotContent::TwoGraphs);
    // The whole pixel vector is compared, so one differing pixel fails the test. The glyph checks
    // that follow make sure the legend is really drawn, which two equally empty pictures would not
    // show.
    EXPECT_EQ(picture.pixels, window.PaintBox1().Pixels());
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 234, 300, 'C', ColorBlack));  // legend "C1; C2; "
    // Legend characters are 7 pixels apart: the 2 is the sixth character of "C1; C2; ", hence 234
    // + 5 * 7 = 269.
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 269, 300, '2', test::Green));

    // A drag in the magnitude graph, then the same request as --zoom text: the same picture.
    window.PaintBox1MouseDown(MouseButton::Left, 150, 200);
    // Releasing the button completes the drag and leaves its bounds in gPlotWindow.zoomRequest,
    // from which the option text is built.
    window.PaintBox1MouseUp(MouseButton::Left, 300, 260);
    const ZoomRequest& zoom = gPlotWindow.zoomRequest;
    ASSERT_TRUE(zoom.zoomed);
    // The bounds must read back as the same doubles, because a rounded bound could shift the curve
    // by a pixel. No sub-plot number is added, since leaving it out selects sub-plot 1, the
    // magnitude graph dragged in here.
    const std::string text = FormatRoundTrip(zoom.xLow) + "," + FormatRoundTrip(zoom.xHigh) + "," +
                             FormatRoundTrip(zoom.yLow) + "," + FormatRoundTrip(zoom.yHigh);
    // The pixels are copied before the curves are freed and the next command reuses the shared
    // plot state.
    const std::vector<std::uint32_t> zoomed = window.PaintBox1().Pixels();
    FreeAll();
    const CliRun z = RunTool({"freq", "--png", png, "--zoom", text});
    ASSERT_EQ(z.status, 0) << z.err;
    EXPECT_EQ(Picture(png).pixels, zoomed);
}

TEST_F(PlotPictureTest, TimePngIsWhatThePlotWindowShows) {
    const std::string png = Path("a.png");
    const CliRun r = RunTool({"time", "--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const test::PngPicture picture = Picture(png);

    ASSERT_EQ(OKTempClick(TimeRequest{}).message, "");
    PlotWindow window;
    ShowWindow(window, ShownPlot::Time, PlotContent::OneGraph);
    EXPECT_EQ(picture.pixels, window.PaintBox1().Pixels());
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 248, 303, 'C', ColorBlack));  // "Courbe n\xF8 1; "
    // The first label has 13 characters of 7 pixels each, so the second one starts at 248 + 91 =
    // 339, in its own colour.
    EXPECT_TRUE(test::GlyphAt(window.PaintBox1(), 339, 303, 'C', test::Green));
    EXPECT_FALSE(gPlotWindow.secondGraph.has_value());
    FreeAll();
}

TEST_F(PlotPictureTest, SizeAndCsvWithPng) {
    const std::string png = Path("b.png");
    const std::string csv = Path("c.csv");
    const CliRun r = RunTool(
        {"freq", "--points", "3", "--png", png, "--size", "300x200", "--csv", csv, "--type", "nyquist"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const test::PngPicture picture = Picture(png);
    EXPECT_EQ(picture.width, 300);
    EXPECT_EQ(picture.height, 200);
    EXPECT_TRUE(std::filesystem::exists(csv));
    EXPECT_GT(std::filesystem::file_size(csv), 40u);

    const CliRun t = RunTool({"time", "--png", png, "--size", "640x480", "--zoom", "0,0.5,0,0.5"});
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(Picture(png).width, 640);
    // The command leaves its graph in gPlotWindow, so the upper X bound of 0.5 given with --zoom
    // can be read back after it has ended.
    ASSERT_TRUE(gPlotWindow.firstGraph.has_value());  // the zoomed graph the window kept
    EXPECT_NEAR(gPlotWindow.firstGraph->xMax, 0.5, 1e-12);
    EXPECT_EQ(AllocatedBytes, bytesAtStart);
}

TEST_F(PlotPictureTest, BadTextsAreUsageErrorsAndUnwritableFilesFail) {
    const std::string png = Path("a.png");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is searched for inside the error text, so a case may hold only its distinctive
    // beginning. In "0x10" the x acts as the separator: the text means 0 by 10, and 0 is below the
    // smallest side.
    const Case cases[] = {
        {{"freq", "--png", png, "--size", "525"}, "Taille incorrecte \"525\""},
        {{"time", "--png", png, "--size", "0x10"}, "Taille incorrecte \"0x10\""},
        {{"freq", "--png", png, "--zoom", "1,2,3"}, "Zoom incorrect \"1,2,3\""},
        {{"time", "--png", png, "--zoom", "1,2,3,4,3"}, "Zoom incorrect \"1,2,3,4,3\""},
        {{"freq", "--size", "300x200"}, "--size et --zoom ne servent qu'avec --png, --svg ou --pdf"},
        {{"time", "--zoom", "0,1,0,1"}, "--size et --zoom ne servent qu'avec --png"},
        {{"time", "--scale", "2"}, "--scale et --mono ne servent qu'avec --png, --svg ou --pdf"},
        {{"freq", "--mono"}, "--scale et --mono ne servent qu'avec --png, --svg ou --pdf"},
        {{"freq", "--svg", png, "--scale", "0"}, "Facteur incorrect \"0\" : attendu un entier de 1 a 16"},
        {{"time", "--pdf", png, "--scale", "17"}, "Facteur incorrect \"17\""},
        {{"time", "--png", png, "--scale", "1.5"}, "Facteur incorrect \"1.5\""},
        {{"freq", "--csv", "-", "--svg", "-"},
         "--csv et --svg vont toutes deux sur la sortie standard (-) ; une seule sortie peut y aller"},
        {{"time", "--png", "-", "--pdf", "-"}, "--png et --pdf vont toutes deux sur la sortie standard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun r = RunTool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("Erreur d'utilisation : ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The cases that name a file use this one path, even for --svg and --pdf, so a single check
    // shows that a usage error is found before anything is written.
    EXPECT_FALSE(std::filesystem::exists(png));

    // A file that cannot be written gives status 1, against 2 for a usage error, and the curves
    // must be released on this path too.
    for (const char* verb : {"freq", "time"}) {
        const CliRun r = RunTool({verb, "--png", "/nonexistent-dir/x.png"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Ecriture impossible du fichier /nonexistent-dir/x.png\n");
        EXPECT_EQ(AllocatedBytes, bytesAtStart);
    }
}

// Declared ahead of its definition because the next two tests already use it.
std::string FileText(const std::string& path);

TEST_F(PlotPictureTest, SvgAndPdfAreTheWindowsPicture) {
    const std::string png = Path("a.png");
    const std::string svg = Path("d.svg");
    const std::string pdf = Path("e.pdf");
    const CliRun r = RunTool({"freq", "--svg", svg, "--pdf", pdf, "--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");  // no CSV without --csv
    EXPECT_EQ(gPlotWindow.PlotMode, ShownPlot::None);
    EXPECT_EQ(AllocatedBytes, bytesAtStart);

    ASSERT_EQ(OkFreqClick(FrequencyRequest{}).message, "");
    PlotWindow window;
    ShowWindow(window, ShownPlot::Frequency, PlotContent::TwoGraphs);
    EXPECT_EQ(Picture(png).pixels, window.PaintBox1().Pixels());
    // CurrentPlotSvg draws from the shared plot state, so it must run while the window's mode and
    // curves are still in place.
    EXPECT_EQ(FileText(svg), CurrentPlotSvg(525, 310, PictureStyle{}));
    const std::string document = FileText(pdf);
    EXPECT_EQ(document.rfind("%PDF-", 0), 0u);
    // The page is measured in points of 1/72 inch, with 96 pixels to the inch: 525 * 0.75 = 393.75
    // and 310 * 0.75 = 232.5.
    EXPECT_NE(document.find("/MediaBox [ 0 0 393.75 232.5 ]"), std::string::npos);

    // --mono is the window's black-and-white copy; --scale draws the picture at that factor.
    const RasterCanvas mono = PlotPictureCopy(window, true);
    // Both reference pictures are drawn before the mode is reset and the curves are freed, as
    // DrawCurrentPlot needs a current plot. The commands below then start with no plot shown.
    RasterCanvas doubled(525, 310);
    ASSERT_TRUE(DrawCurrentPlot(doubled, PictureStyle{.scale = 2}));
    gPlotWindow.PlotMode = ShownPlot::None;
    FreeAll();
    ASSERT_EQ(RunTool({"freq", "--png", png, "--mono"}).status, 0);
    EXPECT_EQ(Picture(png).pixels, mono.Pixels());
    ASSERT_EQ(RunTool({"freq", "--png", png, "--scale", "2"}).status, 0);
    EXPECT_EQ(Picture(png).pixels, doubled.Pixels());
}

TEST_F(PlotPictureTest, DashIsTheStandardOutput) {
    const std::string png = Path("a.png");
    const std::string svg = Path("d.svg");
    // Without an output option, time writes its CSV to the standard output, which gives the
    // reference text for the "-" cases.
    const std::string csvText = RunTool({"time"}).out;
    ASSERT_EQ(csvText.rfind("curve,t,y\n", 0), 0u);
    ASSERT_EQ(RunTool({"freq", "--png", png, "--svg", svg}).status, 0);
    const std::string pngBytes = FileText(png);
    const std::string svgBytes = FileText(svg);
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"time", "--csv", "-"}, csvText},
        {{"time", "--csv", "-", "--png", png}, csvText},  // the CSV beside a picture
        {{"freq", "--svg", "-"}, svgBytes},
        {{"freq", "--png", "-"}, pngBytes},  // the output is not a terminal
        {{"freq", "--png", "-", "--svg", svg}, pngBytes},
    };
    for (const bool terminal : {false, true}) {
        for (const Case& c : cases) {
            // PNG bytes are refused on a terminal, so those two cases run only in the first pass;
            // CSV and SVG are text and must come out the same in both.
            if (terminal && c.out == pngBytes) continue;
            SCOPED_TRACE(testing::Message()
                         << c.args[1] << " " << c.args[2] << (terminal ? " on a terminal" : ""));
            std::istringstream in;
            std::ostringstream out;
            std::ostringstream err;
            EXPECT_EQ(RunCli(c.args, in, out, err, terminal), 0) << err.str();
            EXPECT_EQ(out.str(), c.out);
            EXPECT_EQ(err.str(), "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists("-"));  // no file of that name in the working folder
    EXPECT_EQ(FileText(svg), svgBytes);

    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // The terminal argument is left out here, and the PDF is written as for a redirected output.
    ASSERT_EQ(RunCli(std::vector<std::string>{"time", "--pdf", "-"}, in, out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind("%PDF-", 0), 0u);
    // A binary picture is not written on a terminal, whatever else was asked.
    for (const auto& [format, kind] : {std::pair{"--png", "PNG"}, std::pair{"--pdf", "PDF"}}) {
        SCOPED_TRACE(format);
        std::ostringstream screen;
        std::ostringstream message;
        EXPECT_EQ(
            RunCli(std::vector<std::string>{"freq", "--svg", svg, format, "-"}, in, screen, message, true),
            ExitUsage);
        EXPECT_EQ(screen.str(), "");
        EXPECT_EQ(message.str(),
                  std::string("Erreur d'utilisation : image ") + kind +
                      " non ecrite sur le terminal ; redirigez la sortie standard (> FICHIER ou | "
                      "commande) ou donnez un nom de fichier\n");
    }
}

// Replaces the normal chunk writer to imitate a disk that fills up: a chunk of 100 bytes leaves 50
// in the file before the failure is reported. The count from fwrite does not matter, since the
// result is false anyway.
bool WriteHalfThenFail(std::FILE* file, std::string_view chunk) {
    (void)std::fwrite(chunk.data(), 1, chunk.size() / 2, file);
    return false;
}

// Binary mode keeps the bytes as they are on disk, which the picture comparisons need. A file that
// cannot be opened gives an empty string, not an error.
std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(PlotPictureTest, CsvAndPngFailingMidwayLeaveTheFormerFiles) {
    const std::string png = Path("a.png");
    const std::string csv = Path("c.csv");
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the export starts.
    std::ofstream(png, std::ios::binary) << "former png";
    std::ofstream(csv, std::ios::binary) << "former csv";
    const FrequencyOutcome outcome = OkFreqClick(FrequencyRequest{});
    ASSERT_EQ(outcome.message, "");
    const PictureOptions picture;
    // The lambda holds references to outcome and picture, so both must outlive the
    // WriteCurveOutputs calls below.
    const PictureExport exportPicture = [&](PictureFormats formats, PictureBytes& bytes) {
        return RenderFrequencyPictures(outcome, picture, formats, bytes);
    };
    const auto writeCsv = [](std::ostream& out) { out << std::string(100'000, 'c'); };
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CliIo io{in, out, err};
    CurveOutputOptions options;
    options.png = png;
    options.csv = csv;
    // Both outputs are requested, yet the error names the PNG alone. The PNG path is then cleared,
    // which switches that output off and lets the CSV failure be seen by itself.
    EXPECT_EQ(WriteCurveOutputs(options, exportPicture, writeCsv, io, WriteHalfThenFail), ExitRefused);
    EXPECT_EQ(err.str(), "Ecriture impossible du fichier " + png + "\n");
    options.png.clear();
    err.str("");
    EXPECT_EQ(WriteCurveOutputs(options, exportPicture, writeCsv, io, WriteHalfThenFail), ExitRefused);
    EXPECT_EQ(err.str(), "Ecriture impossible du fichier " + csv + "\n");
    EXPECT_EQ(FileText(png), "former png");
    EXPECT_EQ(FileText(csv), "former csv");
    // Path("") yields just the part of the name that belongs to this test, so temporary files of
    // tests running alongside are not counted.
    const std::string prefix = std::filesystem::path(Path("")).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        // Fails for a name that has both this test's prefix and ".~", that is, for a partly
        // written file left behind by one of the two failures.
        EXPECT_NE(name.rfind(prefix, 0) == 0 && name.find(".~") != std::string::npos, true) << name;
    }

    options.png = png;
    // The same call with the default writer replaces both files, which shows that the failures
    // above came from the writer and not from the options.
    EXPECT_EQ(WriteCurveOutputs(options, exportPicture, writeCsv, io), ExitOk);
    EXPECT_EQ(Picture(png).width, DefaultPictureWidth);
    EXPECT_EQ(FileText(csv), std::string(100'000, 'c'));
    FreeAll();
}

TEST_F(PlotPictureTest, CsvAndPngTargetsFollowTheRulesOfASave) {
    namespace fs = std::filesystem;
    const std::string fifo = Path("fifo");
    const std::string csv = Path("c.csv");
    const std::string link = Path("b.png");  // removed by TearDown, the link only
    // mkfifo fails if the name already exists, for instance after an interrupted run.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* option : {"--csv", "--png"}) {
        SCOPED_TRACE(option);
        // Opening a FIFO for writing normally blocks until a reader appears, and there is none
        // here, so the command has to recognise the pipe before it opens it.
        const CliRun r = RunTool({"time", option, fifo});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Ecriture impossible du fichier " + fifo +
                             " : la destination est un tube nomme (FIFO), rien n'est ecrit\n");
        EXPECT_TRUE(fs::is_fifo(fifo));
    }
    // TearDown does not know this name, so the pipe is removed here.
    fs::remove(fifo);

    std::ofstream(csv, std::ios::binary) << "former";
    // Owner-only access differs from what a new file usually gets, so the check at the end can
    // tell whether the file's own permissions were kept.
    fs::permissions(csv, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(csv, link);
    const CliRun r = RunTool({"time", "--csv", link});
    ASSERT_EQ(r.status, 0) << r.err;
    // The save must go through the link: the link remains a link, while the file it points to
    // receives the new CSV and keeps its permissions.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileText(csv).rfind("curve,t,y\n", 0), 0u);
    EXPECT_EQ(fs::status(csv).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace qor
