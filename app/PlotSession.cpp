// app/PlotSession.cpp — the plot window's showing, copies and PNG file.
#include "app/PlotSession.h"

#include "core/Messages.h"
#include "core/Text.h"
#include "plot/PlotEngine.h"
#include "plot/PngWriter.h"
#include "responses/ResponseBuffers.h"

namespace qor {

namespace {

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
    if (gPlotWindow.PlotMode == ShownPlot::Frequency) FreeAll();
    gPlotWindow.PlotMode = ShownPlot::None;
    gPlotWindow.firstGraph.reset();
    gPlotWindow.secondGraph.reset();
}

RasterCanvas PlotPictureCopy(const PlotWindow& window, bool blackAndWhite) {
    const RasterCanvas& shown = window.PaintBox1();
    RasterCanvas copy(shown.Width(), shown.Height(), ColorWhite);
    const bool wasMono = gPlot.blackAndWhite;
    gPlot.blackAndWhite = blackAndWhite;
    window.PaintInto(copy);
    gPlot.blackAndWhite = wasMono;
    return copy;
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
    const std::string failure = WritePngFile(PlotPictureCopy(window, false), path);
    if (failure.empty()) return {};
    // The file's name, then the reason when the target was refused (" : la destination ...").
    std::string message = std::string(WriteFailureText) + " " + Utf8ToCp1252(path);
    if (failure.size() > WriteFailureText.size()) message += failure.substr(WriteFailureText.size());
    ShowError(message);
    return message;
}

FileDialogRequest SavePictureRequest(const PlotWindow& window) {
    return FileDialogRequest{"Enregistrer l'image", window.PictureFolder(), DefaultPictureFileName(),
                             "Images PNG (*.png)", "png"};
}

std::string SaveChosenPicture(PlotWindow& window, const std::string& path) {
    window.SetPictureFolder(FolderOf(path));
    return SavePlotPicture(window, path);
}

}  // namespace qor
