// responses/PlotSession.cpp — the plot window's showing, copies and PNG file.
#include "responses/PlotSession.h"

#include "core/Messages.h"
#include "core/Text.h"
#include "plot/PlotEngine.h"
#include "plot/PngWriter.h"
#include "responses/ResponseBuffers.h"

namespace qor {

namespace {

// Opens and closes a plot session on the shared gPlotWindow, repaints its picture on a separate
// canvas and writes that copy as PNG. Both BeginPlotWindow overloads go through Begin, which sets
// the mode and clears any earlier zoom; the mode then decides what EndPlotWindow releases and
// which file name is proposed.
void Begin(std::int32_t plotMode, std::int32_t contentIndicator, bool xScaleEnabled, bool yScaleEnabled) {
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    gPlotWindow.xScaleItemEnabled = xScaleEnabled;
    gPlotWindow.yScaleItemEnabled = yScaleEnabled;
    gPlotWindow.zoomRequest.zoomed = false;
}

}  // namespace

void BeginPlotWindow(const FrequencyOutcome& outcome) {
    Begin(PlotModeFrequency, outcome.contentIndicator, outcome.xScaleEnabled, outcome.yScaleEnabled);
}

void BeginPlotWindow(const TimeOutcome& outcome) {
    Begin(PlotModeTime, outcome.contentIndicator, outcome.xScaleEnabled, outcome.yScaleEnabled);
}

void EndPlotWindow() {
    // Tested before the mode is reset below, since the mode decides whether the buffers go. A time
    // session leaves them in place.
    if (gPlotWindow.PlotMode == PlotModeFrequency) FreeAll();
    gPlotWindow.PlotMode = PlotModeNone;
    gPlotWindow.firstGraph.reset();
    gPlotWindow.secondGraph.reset();
}

RasterCanvas PlotPictureCopy(const PlotWindow& window, bool blackAndWhite) {
    const RasterCanvas& shown = window.PaintBox1();
    RasterCanvas copy(shown.Width(), shown.Height(), ColorWhite);
    // PaintInto takes no colour argument, so the mode travels through the global gPlot: it is
    // switched for this one repaint and put back, or the window's next painting would keep the
    // copy's colours.
    const bool wasMono = gPlot.blackAndWhite;
    gPlot.blackAndWhite = blackAndWhite;
    window.PaintInto(copy);
    gPlot.blackAndWhite = wasMono;
    return copy;
}

std::string DefaultPictureFileName() {
    if (gPlotWindow.PlotMode == PlotModeTime) {
        switch (gTimeResults.responseType) {
            case ResponseImpulse: return "Impulsionnelle.png";
            case ResponseRamp: return "Rampe.png";
            default: return "Indicielle.png";
        }
    }
    switch (gFrequencyResults.plotType) {
        case PlotBlack: return "Black.png";
        case PlotNyquist: return "Nyquist.png";
        default: return "Bode.png";
    }
}

std::string SavePlotPicture(const PlotWindow& window, const std::string& path) {
    const std::string failure = WritePngFile(PlotPictureCopy(window, false), path);
    if (failure.empty()) return {};
    // The file's name, then the reason when the target was refused (" : la destination ...").
    std::string message = std::string(WriteFailureText) + " " + Utf8ToCp1252(path);
    // Cuts as many leading characters as WriteFailureText has, so that the general text is not
    // repeated after the path.
    if (failure.size() > WriteFailureText.size()) message += failure.substr(WriteFailureText.size());
    ShowError(message);
    return message;
}

}  // namespace qor
