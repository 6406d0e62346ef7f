// app/ToolPlot.cpp — a tool's view in the plot window and in a PNG file.
#include "app/ToolPlot.h"

#include "app/PlotSession.h"
#include "plot/PngWriter.h"

namespace qor {

// Lends the plot window to a tool's view, on screen or for picture files. BeginToolPlot sets the
// shared plot state and installs the view's callbacks; EndToolPlot undoes this. The two export
// functions put a local window between that pair.
void BeginToolPlot(PlotWindow& window, const ToolPlot& plot) {
    gPlotWindow.PlotMode = ShownPlot::Tool;
    gPlotWindow.contentIndicator = plot.content;
    gPlotWindow.xScaleItemEnabled = false;
    gPlotWindow.yScaleItemEnabled = false;
    gPlotWindow.zoomRequest.zoomed = false;
    window.SetRepaint(ShownPlot::Tool, plot.repaint);
    window.SetToolPictureName(plot.pictureName);
    window.SetToolTitle(plot.title);
    window.SetToolReadout(plot.readout);
}

void EndToolPlot(PlotWindow& window) {
    EndPlotWindow();
    // The repaint may hold the tool's data, so an empty one releases it.
    window.SetRepaint(ShownPlot::Tool, {});
    window.SetToolReadout({});
}

std::string ExportToolPicture(const ToolPlot& plot, const PictureOptions& options, const std::string& path,
                              ChunkWriter write) {
    PlotWindow window;
    BeginToolPlot(window, plot);
    const bool shown = RenderPlotWindow(window, options);
    // The canvas is read only after a successful render, and before EndToolPlot resets the state.
    std::string message =
        shown ? WritePngFile(window.PaintBox1(), path, write) : std::string(WriteFailureText);
    EndToolPlot(window);
    return message;
}

std::string RenderToolPictures(const ToolPlot& plot, const PictureOptions& options, PictureFormats formats,
                               PictureBytes& bytes) {
    PlotWindow window;
    BeginToolPlot(window, plot);
    // The message is kept so that EndToolPlot runs on failure too.
    std::string message = RenderWindowPictures(window, options, formats, bytes);
    EndToolPlot(window);
    return message;
}

}  // namespace qor
