// Fuzz target: the commands with fuzzed parameters, one step a line, fields separated by '|'
// (';' separates the lines of a memo field):
//   S lines                                  the entry panel's "Executer les instructions"
//   F type|w0|w1|points|size|zoom|lines|aids the frequency command, then its plot window; aids
//                                            a sum of 1 margins, 2 chart, 4 criterion,
//                                            8 asymptotes, 16 their phase in slopes
//   T type|duration|size|zoom|lines|aids     the time command, then its plot window; aids 1
//                                            the step characteristics, 3 with the 2 % band
//   M d|m|u|h x y [l|r|m]                    a mouse event in the plot window now shown
//                                            (press, move, release, move with the left held)
//   R width height                           the window's client area resized
//   E                                        the paint box encoded as a PNG in memory
//   V scale [b]                              the picture as SVG and PDF documents of the paint
//                                            box's size, at that scale (0 from the size), in
//                                            black and white with b
//   C name|choice|period                     the conversion dialog (choice: an item number or
//                                            a text)
//   P design lines|result lines              the pole placement command
// An empty field keeps the panel's default; the plot window stays shown until the next line
// that is not M, R, E or V, as it is modal. Nothing may crash, reach FatalError or leak a counted
// byte.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Memory.h"
#include "app/ConversionDialog.h"
#include "app/PolePlacementWindow.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "fuzz/FuzzSupport.h"
#include "app/PlotWindow.h"
#include "plot/PngWriter.h"
#include "responses/FrequencyCurves.h"
#include "app/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace {

using namespace qor;

// Kept small so that one input runs in milliseconds; sizes of 5..4096 all take the same paths.
constexpr int LargestFuzzedSide = 800;
constexpr std::size_t MostSteps = 40;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t stop = text.find(separator, start);
        parts.push_back(text.substr(start, stop == std::string_view::npos ? stop : stop - start));
        if (stop == std::string_view::npos) return parts;
        start = stop + 1;
    }
}

std::string_view Field(const std::vector<std::string_view>& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : std::string_view();
}

std::vector<std::string> MemoLines(std::string_view field) {
    std::vector<std::string> lines;
    for (const std::string_view line : Split(field, ';')) lines.emplace_back(line);
    return lines;
}

int Integer(std::string_view text, int fallback) {
    int value = fallback;
    (void)std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The plot window the last curves command showed, while it is open.
struct ShownWindow {
    PlotWindow window;
};
std::unique_ptr<ShownWindow> shown;

void CloseWindow() {
    shown.reset();
    gPlotWindow.PlotMode = ShownPlot::None;
}

// Shows the window as qor-cli's --png does, with the size and zoom texts when they read.
void ShowWindow(ShownPlot plotMode, PlotContent contentIndicator, bool xScale, bool yScale,
                std::string_view sizeText, std::string_view zoomText) {
    PictureOptions options;
    if (!ReadPictureOptions(sizeText, zoomText, options).empty()) options = PictureOptions{};
    if (options.width > LargestFuzzedSide) options.width = LargestFuzzedSide;
    if (options.height > LargestFuzzedSide) options.height = LargestFuzzedSide;
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    gPlotWindow.xScaleItemEnabled = xScale;
    gPlotWindow.yScaleItemEnabled = yScale;
    shown = std::make_unique<ShownWindow>();
    InstallPlotRepaints(shown->window);
    if (!RenderPlotWindow(shown->window, options)) CloseWindow();
}

void Frequency(const std::vector<std::string_view>& f) {
    FrequencyRequest request;
    request.typeIndex = Integer(Field(f, 0), 0);
    if (!Field(f, 1).empty()) request.w0Text = Field(f, 1);
    if (!Field(f, 2).empty()) request.w1Text = Field(f, 2);
    if (!Field(f, 3).empty()) request.pointsText = Field(f, 3);
    if (f.size() > 6) request.lines = MemoLines(f[6]);
    const int aids = Integer(Field(f, 7), 0);
    request.aids = FrequencyAidFlags{(aids & 1) != 0, (aids & 2) != 0, (aids & 4) != 0, (aids & 8) != 0,
                                     (aids & 16) != 0};
    const FrequencyOutcome outcome = OkFreqClick(request);
    if (outcome.message.empty()) {
        ShowWindow(ShownPlot::Frequency, outcome.contentIndicator, outcome.xScaleEnabled,
                   outcome.yScaleEnabled, Field(f, 4), Field(f, 5));
    }
}

void Time(const std::vector<std::string_view>& f) {
    TimeRequest request;
    request.typeIndex = Integer(Field(f, 0), 1);
    if (!Field(f, 1).empty()) request.durationText = Field(f, 1);
    if (f.size() > 4) request.lines = MemoLines(f[4]);
    const int aids = Integer(Field(f, 5), 0);
    request.aids = StepAidFlags{(aids & 1) != 0, (aids & 2) != 0};
    const TimeOutcome outcome = OKTempClick(request);
    if (outcome.message.empty()) {
        ShowWindow(ShownPlot::Time, outcome.contentIndicator, outcome.xScaleEnabled, outcome.yScaleEnabled,
                   Field(f, 2), Field(f, 3));
    }
}

void Mouse(std::string_view args) {
    if (!shown) return;
    const std::vector<std::string_view> words = Split(args, ' ');
    const std::string_view kind = Field(words, 0);
    const int x = Integer(Field(words, 1), 0);
    const int y = Integer(Field(words, 2), 0);
    const std::string_view b = Field(words, 3);
    const MouseButton button = b == "r"   ? MouseButton::Right
                               : b == "m" ? MouseButton::Middle
                                          : MouseButton::Left;
    PlotWindow& window = shown->window;
    if (kind == "d") window.PaintBox1MouseDown(button, x, y);
    if (kind == "m") window.PaintBox1MouseMove(false, x, y);
    if (kind == "h") window.PaintBox1MouseMove(true, x, y);
    if (kind == "u") window.PaintBox1MouseUp(button, x, y);
}

void Resize(std::string_view args) {
    if (!shown) return;
    const std::vector<std::string_view> words = Split(args, ' ');
    const int width = Integer(Field(words, 0), 536);
    const int height = Integer(Field(words, 1), 348);
    if (width < 0 || height < 0 || width > LargestFuzzedSide || height > LargestFuzzedSide) return;
    shown->window.SetClientArea(0, 0, width, height);
    shown->window.FormResize();
}

void Encode() {
    if (!shown) return;
    const RasterCanvas& surface = shown->window.PaintBox1();
    const std::string bytes = EncodePng(surface);
    const bool encoded = !bytes.empty();
    if (encoded != (surface.Width() > 0 && surface.Height() > 0)) Broken("PNG encoding");
    if (encoded && bytes.compare(1, 3, "PNG") != 0) Broken("PNG signature");
}

void EncodeVector(std::string_view args) {
    if (!shown) return;
    const std::vector<std::string_view> words = Split(args, ' ');
    const int scale = Integer(Field(words, 0), 0);
    if (scale < 0 || scale > 8) return;
    const PictureStyle style{.scale = scale, .blackAndWhite = Field(words, 1) == "b"};
    const RasterCanvas& surface = shown->window.PaintBox1();
    const std::string svg = CurrentPlotSvg(surface.Width(), surface.Height(), style);
    if (svg.rfind("<?xml", 0) != 0 || svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n") != 0) {
        Broken("SVG document");
    }
    if (CurrentPlotPdf(surface.Width(), surface.Height(), style).rfind("%PDF-", 0) != 0)
        Broken("PDF document");
}

void Convert(const std::vector<std::string_view>& f) {
    ConversionDialog dialog;
    if (!OpenConversionDialog(Field(f, 0), dialog).empty()) return;
    if (!ConversionFormShow(dialog).empty()) return;
    const std::string_view choice = Field(f, 1);
    const int item = Integer(choice, 0);
    if (item >= 1 && item <= static_cast<int>(dialog.choices.size())) {
        dialog.choiceText = dialog.choices[static_cast<std::size_t>(item - 1)];
    } else if (!choice.empty()) {
        dialog.choiceText = choice;
    }
    if (!Field(f, 2).empty()) dialog.periodText = Field(f, 2);
    (void)ButtAppliqueTransformClick(dialog);
}

void Place(const std::vector<std::string_view>& f) {
    PlacementScripts scripts;
    if (!Field(f, 0).empty()) scripts.MemoPlacementDePoles = MemoLines(f[0]);
    if (!Field(f, 1).empty()) scripts.MemoResultats = MemoLines(f[1]);
    (void)DeterminerCRRfSSfparplacementdepoles1Click(scripts);
}

void Step(std::string_view line) {
    if (line.empty()) return;
    const char verb = line[0];
    const std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
    if (verb != 'M' && verb != 'R' && verb != 'E' && verb != 'V') CloseWindow();
    const std::vector<std::string_view> fields = Split(rest, '|');
    switch (verb) {
        case 'S': (void)OKSaisieClick(MemoLines(rest)); break;
        case 'F': Frequency(fields); break;
        case 'T': Time(fields); break;
        case 'M': Mouse(rest); break;
        case 'R': Resize(rest); break;
        case 'E': Encode(); break;
        case 'V': EncodeVector(rest); break;
        case 'C': Convert(fields); break;
        case 'P': Place(fields); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    InitTransferTable();
    ResetFrequencyResults();
    ResetTimeResults();
    ResetPlotWindowState();
    const std::int64_t bytesAtStart = AllocatedBytes;

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = Split(input, '\n');
    for (std::size_t i = 0; i < lines.size() && i < MostSteps; ++i) Step(lines[i]);
    CloseWindow();

    FreeAll();
    InitTransferTable();
    if (AllocatedBytes != bytesAtStart) Broken("counted bytes not given back");
    return 0;
}
