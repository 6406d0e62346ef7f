// app/ToolPlot.h — a tool window's view shown in the plot window (ShownPlot::Tool): the window's
// read-out, zoom, copies and PNG over a repaint the tool installs, and the same picture off screen.
#pragma once

#include <string>

#include "app/PlotPicture.h"
#include "app/PlotWindow.h"
#include "core/Files.h"
#include "plot/PlotWindowState.h"

namespace qor {

// What a tool hands to the plot window: the repaint of its view (it draws into the canvas from
// gPlotWindow.zoomRequest and stores the hit-test graphs, as the curves' repaints do), the
// graphs it holds, and the file name the picture's save proposes.
struct ToolPlot {
    PlotRepaint repaint;
    PlotContent content = PlotContent::OneGraph;
    std::string pictureName;
    std::string title;  // the plot window's title while it shows the view
    // The view's own read-out beside the picture, when the X/Y read-out does not say enough.
    ToolReadout readout;
};

// Before the plot window is shown over a tool's view: PlotMode ShownPlot::Tool, the view's
// content indicator, both scale items disabled, no zoom; the repaint, the picture name, the title
// and the read-out installed in `window`.
void BeginToolPlot(PlotWindow& window, const ToolPlot& plot);

// When the window has closed: EndPlotWindow (PlotMode ShownPlot::None, no hit-test graphs) and
// the tool's repaint and read-out removed from `window`, which no longer holds what it drew from.
void EndToolPlot(PlotWindow& window);

// The view as the window shows it at the options' size (and zoom), encoded as PNG in memory and
// written as every picture is (WritePngFile); gPlotWindow is then as after EndToolPlot. Returns
// the message, empty on success; "Pb Ecriture fichier" when the view holds nothing.
[[nodiscard]] std::string ExportToolPicture(const ToolPlot& plot, const PictureOptions& options,
                                            const std::string& path, ChunkWriter write = WriteChunk);

// The view as the window shows it, encoded in each format asked for (RenderWindowPictures), PNG,
// SVG and PDF alike; gPlotWindow is then as after EndToolPlot.
[[nodiscard]] std::string RenderToolPictures(const ToolPlot& plot, const PictureOptions& options,
                                             PictureFormats formats, PictureBytes& bytes);

}  // namespace qor
