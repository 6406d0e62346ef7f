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

// How a picture of the current plot is drawn, beyond its size.
struct PictureStyle {
    // The whole factor of its text and line widths: 0 for AutomaticPictureScale of the picture's
    // size (what the window shows at that size), 1..MaxPictureScale to impose one.
    int scale = 0;
    // The library's black-and-white mode: curves, text and legend black, curves 2..4 dashed,
    // dotted and dash-dotted, the legend with samples of the lines.
    bool blackAndWhite = false;
};

struct PictureOptions {
    int width = DefaultPictureWidth;  // of the paint box, pixels
    int height = DefaultPictureHeight;
    PictureStyle style;
    // When present, the zoomed view the window shows after a drag giving these values: X and Y
    // in the data units of graph `subPlot` (Bode: X in ln(rad/s), sub-plot 1 the magnitude, 2
    // the phase; other plots: their axes, the sub-plot unused).
    std::optional<ZoomRequest> zoom;
};

// The window's two repaints: ShownPlot::Frequency runs RepaintFrequencyPlot over gFrequencyResults
// (its plot type, number of points and curves), ShownPlot::Time runs DrawTimePlot over gTimeResults
// (with their aids); and the frequency plots' read-out of the aids, FrequencyAidReadout.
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
// content indicator and scale items, the window rendered as above and its picture (in the options'
// style: at their default, the paint box itself) encoded as a PNG in memory, which then replaces
// the file (WritePngFile); then ShownPlot::None, as when the window closes.
// Returns the message, empty on success; "Pb Ecriture fichier" when nothing was drawn.
[[nodiscard]] std::string ExportFrequencyPicture(const FrequencyOutcome& outcome,
                                                 const PictureOptions& options, const std::string& path,
                                                 ChunkWriter write = WriteChunk);
[[nodiscard]] std::string ExportTimePicture(const TimeOutcome& outcome, const PictureOptions& options,
                                            const std::string& path, ChunkWriter write = WriteChunk);

// The picture of the current plot drawn on the whole `surface`, as the window's repaint of
// gPlotWindow.PlotMode draws it (the frequency or the time results, the window's zoom), with the
// style's scale and colours: what the window, a copy and the files of any format show alike.
// gPlot.pictureScale and blackAndWhite and the window's hit-test graphs are given back as they were.
// False, nothing drawn, when PlotMode is neither ShownPlot::Frequency nor ShownPlot::Time.
bool DrawCurrentPlot(Canvas& surface, const PictureStyle& style);

// The picture `window` shows (the repaint of gPlotWindow.PlotMode, the curves' or a tool's, at
// the window's zoom) drawn on the whole `surface` with the style's scale and colours;
// gPlot.pictureScale and blackAndWhite and the hit-test graphs are given back as they were. False,
// nothing drawn, when the window has no repaint for PlotMode.
bool DrawWindowPicture(const PlotWindow& window, Canvas& surface, const PictureStyle& style);

// How much finer than its pixels a vector picture is drawn: its curves keep their points to a
// quarter of a pixel.
inline constexpr int VectorGridFactor = 4;

// That picture as the bytes of a PNG of width x height pixels, of an SVG document, of a PDF. The
// vector ones are the picture of width x height at scale s drawn on a grid VectorGridFactor times
// finer at VectorGridFactor x s, so that they show the same figure with finer curves; their size
// is width / s x height / s pixels (EncodeSvg, EncodePdf), the size of the figure at scale 1.
// Empty when nothing was drawn or the encoding failed.
[[nodiscard]] std::string CurrentPlotSvg(int width, int height, const PictureStyle& style);
[[nodiscard]] std::string CurrentPlotPdf(int width, int height, const PictureStyle& style);
[[nodiscard]] std::string CurrentPlotPng(int width, int height, const PictureStyle& style);
// The same encodings of the picture `window` shows (DrawWindowPicture).
[[nodiscard]] std::string WindowPictureSvg(const PlotWindow& window, int width, int height,
                                           const PictureStyle& style);
[[nodiscard]] std::string WindowPicturePdf(const PlotWindow& window, int width, int height,
                                           const PictureStyle& style);
[[nodiscard]] std::string WindowPicturePng(const PlotWindow& window, int width, int height,
                                           const PictureStyle& style);

// The files of one command, each an encoding of the same picture.
struct PictureFormats {
    bool png = false;
    bool svg = false;
    bool pdf = false;
};
struct PictureBytes {
    std::string png;
    std::string svg;
    std::string pdf;
};

// After a successful frequency (time) command, as ExportFrequencyPicture (ExportTimePicture)
// shows the window: the picture of the options' size, zoom and style in each format asked for,
// into `bytes`; then ShownPlot::None. Returns the message, empty on success; "Pb Ecriture fichier"
// when nothing was drawn or an encoding failed.
[[nodiscard]] std::string RenderFrequencyPictures(const FrequencyOutcome& outcome,
                                                  const PictureOptions& options, PictureFormats formats,
                                                  PictureBytes& bytes);
[[nodiscard]] std::string RenderTimePictures(const TimeOutcome& outcome, const PictureOptions& options,
                                             PictureFormats formats, PictureBytes& bytes);
// The window, its repaints installed and gPlotWindow set as a showing sets it, rendered at the
// options' size (RenderPlotWindow) and its picture encoded in each format asked for. Returns the
// message, empty on success; "Pb Ecriture fichier" when nothing was drawn or an encoding failed.
[[nodiscard]] std::string RenderWindowPictures(PlotWindow& window, const PictureOptions& options,
                                               PictureFormats formats, PictureBytes& bytes);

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
