// app/PlotSession.cpp — the plot window's showing, copies and PNG file.
#include "app/PlotSession.h"

#include "app/PlotPicture.h"

#include "core/Messages.h"
#include "core/Text.h"
#include "plot/PlotEngine.h"
#include "plot/PngWriter.h"
#include "responses/ResponseBuffers.h"

namespace qor {

namespace {

// Keeps the shared gPlotWindow state around one showing of the plot window, and makes the title,
// file names, copies and saved pictures from it. A BeginPlotWindow must run before the window's
// FormShow, which reads the content indicator and scale items set here. The title and proposed
// name follow PlotMode and the result buffers, so they are asked for before EndPlotWindow clears
// the mode. A save goes from SaveChosenPicture to SavePlotPicture, where the extension picks a
// raster copy or a vector figure.
void Begin(ShownPlot plotMode, PlotContent contentIndicator, bool xScaleEnabled, bool yScaleEnabled) {
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    gPlotWindow.xScaleItemEnabled = xScaleEnabled;
    gPlotWindow.yScaleItemEnabled = yScaleEnabled;
    gPlotWindow.zoomRequest.zoomed = false;
}

}  // namespace

void BeginPlotWindow(const FrequencyOutcome& outcome) {
    Begin(ShownPlot::Frequency, outcome.contentIndicator, outcome.xScaleEnabled, outcome.yScaleEnabled);
}

void BeginPlotWindow(const TimeOutcome& outcome) {
    Begin(ShownPlot::Time, outcome.contentIndicator, outcome.xScaleEnabled, outcome.yScaleEnabled);
}

void EndPlotWindow() {
    // Tested before the mode is cleared below, since PlotMode alone tells whose buffers were
    // shown.
    if (gPlotWindow.PlotMode == ShownPlot::Frequency) FreeAll();
    gPlotWindow.PlotMode = ShownPlot::None;
    // Without these graphs the window's hit test finds nothing, so a late mouse event cannot use
    // the closed plot's rectangles.
    gPlotWindow.firstGraph.reset();
    gPlotWindow.secondGraph.reset();
}

RasterCanvas PlotPictureCopy(const PlotWindow& window, bool blackAndWhite) {
    const RasterCanvas& shown = window.PaintBox1();
    // Sized from the surface, not from its place: at pixel ratio 2, a 525 x 310 place gives a 1050
    // x 620 copy. It stays white when the mode has no repaint.
    RasterCanvas copy(shown.Width(), shown.Height(), ColorWhite);
    // The mode is global to the plot library, so it is put back after the repaint; otherwise the
    // window's next repaint would take the copy's colours.
    const bool wasMono = gPlot.blackAndWhite;
    gPlot.blackAndWhite = blackAndWhite;
    (void)window.PaintInto(copy);
    gPlot.blackAndWhite = wasMono;
    return copy;
}

std::string PlotWindowTitle(const PlotWindow& window) {
    if (gPlotWindow.PlotMode == ShownPlot::Tool) return window.ToolTitle();
    if (gPlotWindow.PlotMode == ShownPlot::Time) {
        switch (gTimeResults.responseType) {
            case ResponseImpulse: return "R\xE9ponse impulsionnelle";
            case ResponseRamp: return "R\xE9ponse \xE0 une rampe";
            default: return "R\xE9ponse indicielle";
        }
    }
    switch (gFrequencyResults.plotType) {
        case PlotBlack: return "Black";
        case PlotNyquist: return "Nyquist";
        default: return "Bode";
    }
}

std::string DefaultPictureFileName() {
    if (gPlotWindow.PlotMode == ShownPlot::Time) {
        switch (gTimeResults.responseType) {
            case ResponseImpulse: return "Impulsionnelle.png";
            case ResponseRamp: return "Rampe.png";
            default: return "Indicielle.png";
        }
    }
    switch (gFrequencyResults.plotType) {
        case PlotBlack: return "Black.png";
        case PlotNyquist: return "Nyquist.png";
        case PlotPoleZero: return "PolesZeros.png";
        default: return "Bode.png";
    }
}

std::string SavePlotPicture(const PlotWindow& window, const std::string& path) {
    std::string failure;
    const PictureFileKind kind = PictureKindOf(path);
    if (kind == PictureFileKind::Png) {
        failure = WritePngFile(PlotPictureCopy(window, false), path);
    } else {
        // The vector figure of the view the window shows (zoom kept), at the paint box's size.
        const ControlPlace& place = window.PaintBox1Place();
        // The empty style means colour and automatic scale. The size is the place's, without the
        // pixel ratio.
        const std::string bytes = kind == PictureFileKind::Svg
                                      ? WindowPictureSvg(window, place.width, place.height, {})
                                      : WindowPicturePdf(window, place.width, place.height, {});
        // Empty bytes mean that no figure was made; the target is then left untouched.
        failure = bytes.empty() ? std::string(WriteFailureText) : ReplaceFileBytes(path, bytes);
    }
    if (failure.empty()) return {};
    // The file's name, then the reason when the target was refused (" : la destination ...").
    std::string message = std::string(WriteFailureText) + " " + Utf8ToCp1252(path);
    // Counts on the failure beginning with WriteFailureText: whatever follows it is the reason,
    // added after the path.
    if (failure.size() > WriteFailureText.size()) message += failure.substr(WriteFailureText.size());
    ShowError(message);
    return message;
}

PictureFileKind PictureKindOf(const std::string& path) {
    // Looking for a slash as well keeps a dot in a folder's name from passing for an extension:
    // "a.svg/plot" stops at the slash and is PNG.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return PictureFileKind::Png;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "svg") return PictureFileKind::Svg;
    if (extension == "pdf") return PictureFileKind::Pdf;
    return PictureFileKind::Png;
}

FileDialogRequest SavePictureRequest(const PlotWindow& window) {
    const std::string name =
        gPlotWindow.PlotMode == ShownPlot::Tool ? window.ToolPictureName() : DefaultPictureFileName();
    return FileDialogRequest{"Enregistrer l'image", window.PictureFolder(), name,
                             "Images PNG (*.png);;Figures SVG (*.svg);;Documents PDF (*.pdf)", "png"};
}

std::string SaveChosenPicture(PlotWindow& window, const std::string& path) {
    // Set before the write, so the next dialog opens in this folder even when the save fails.
    window.SetPictureFolder(FolderOf(path));
    return SavePlotPicture(window, path);
}

}  // namespace qor
