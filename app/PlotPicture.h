// app/PlotPicture.h — the plot window's picture of the last curves command, off screen:
// its repaints, its client area for a given paint box size, the zoom, and the PNG file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Files.h"
#include "app/PlotWindow.h"
#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

namespace qor {

// The paint box of the plot window at its design size (client area 536 x 348).
inline constexpr int DefaultPictureWidth = 525;
inline constexpr int DefaultPictureHeight = 310;
// Sides a picture may have, in pixels (the window never makes its paint box narrower than 5).
inline constexpr int MinPictureSide = 5;
inline constexpr int MaxPictureSide = 4096;

struct PictureOptions {
    int width = DefaultPictureWidth;  // of the paint box, pixels
    int height = DefaultPictureHeight;
    // When present, the zoomed view the window shows after a drag giving these values: X and Y
    // in the data units of graph `subPlot` (Bode: X in ln(rad/s), sub-plot 1 the magnitude, 2
    // the phase; other plots: their axes, the sub-plot unused).
    std::optional<ZoomRequest> zoom;
};

// The window's two repaints: ShownPlot::Frequency runs RepaintFrequencyPlot over gFrequencyResults
// (its plot type, number of points and curves), ShownPlot::Time runs DrawTimePlot over gTimeResults.
void InstallPlotRepaints(PlotWindow& window);

// A client area at 0, 0 in which ResizeChart gives the paint box exactly width x height
// (5..4096 each).
[[nodiscard]] ControlPlace ClientAreaForPaintBox(int width, int height);

// Shows the window as the main window does (gPlotWindow's PlotMode, content indicator and scale
// items as the command left them) with its paint box at the options' size, then, for a zoom,
// sets gPlotWindow.zoomRequest and repaints as a drag does. False when the window closes at
// once (content indicator 0 or less): nothing was drawn.
[[nodiscard]] bool RenderPlotWindow(PlotWindow& window, const PictureOptions& options);

// After a successful frequency (time) command: ShownPlot::Frequency (ShownPlot::Time), the outcome's
// content indicator and scale items, the window rendered as above and its paint box encoded as a
// PNG in memory, which then replaces the file (WritePngFile); then ShownPlot::None, as when the
// window closes.
// Returns the message, empty on success; "Pb Ecriture fichier" when nothing was drawn.
[[nodiscard]] std::string ExportFrequencyPicture(const FrequencyOutcome& outcome,
                                                 const PictureOptions& options, const std::string& path,
                                                 ChunkWriter write = WriteChunk);
[[nodiscard]] std::string ExportTimePicture(const TimeOutcome& outcome, const PictureOptions& options,
                                            const std::string& path, ChunkWriter write = WriteChunk);

// "WxH" (or "WXH"): two decimal integers of 5..4096 without blanks or signs. Empty on success;
// otherwise the message, which quotes the text.
[[nodiscard]] std::string ReadPictureSize(std::string_view text, int& width, int& height);

// "X0,X1,Y0,Y1" or "X0,X1,Y0,Y1,SUBPLOT": four numbers as ReadReal reads them and a sub-plot 1
// or 2 (1 when left out). Each pair is put in increasing order, as the window does for a drag
// from right to left. On success `zoom` is a zoomed request and the result is empty; otherwise
// the message, which quotes the text, and `zoom` is unchanged.
[[nodiscard]] std::string ReadZoomRequest(std::string_view text, ZoomRequest& zoom);

// The options of the texts of --size and --zoom; an empty text keeps the default (525 x 310, no
// zoom). Empty on success; otherwise the message of the first text that does not read.
[[nodiscard]] std::string ReadPictureOptions(std::string_view sizeText, std::string_view zoomText,
                                             PictureOptions& options);

}  // namespace qor
