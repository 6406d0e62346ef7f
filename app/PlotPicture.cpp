// app/PlotPicture.cpp — off-screen showing of the plot window and its PNG export.
#include "app/PlotPicture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Text.h"
#include "plot/PdfWriter.h"
#include "plot/PngWriter.h"
#include "plot/VectorCanvas.h"
#include "responses/FrequencyPlot.h"
#include "responses/TimePlot.h"

namespace qor {

namespace {

// Where ResizeChart puts the paint box, relative to the client area.
constexpr double PaintBoxLeft = 0.01;
// Right minus left makes the paint box about 98 % of the client width, and bottom minus top about
// 89 % of its height. ClientExtent inverts these proportions.
constexpr double PaintBoxRight = 0.99;
constexpr double PaintBoxTop = 0.1;
constexpr double PaintBoxBottom = 0.99;

// The smallest client extent whose paint box extent is `wanted`; each client pixel adds at most
// one paint box pixel, so one exists for every wanted extent of 5 or more.
int ClientExtent(int wanted, double relLow, double relHigh, bool horizontal) {
    // Dividing by the fraction gives only an estimate, because placing the box rounds to whole
    // pixels. For a width of 525, 525 / 0.98 gives 535, and the loop tries 532 to 538 through
    // PlaceRect itself until one yields exactly 525.
    const int guess = static_cast<int>(wanted / (relHigh - relLow));
    for (int client = std::max(1, guess - 3); client <= guess + 3; ++client) {
        // Only the extent along the chosen axis is compared; the other axis gets a dummy 100
        // pixels filled completely.
        const PlacedRect r = horizontal ? PlaceRect(0, 0, client, 100, relLow, relHigh, 0.0, 1.0)
                                        : PlaceRect(0, 0, 100, client, 0.0, 1.0, relLow, relHigh);
        if ((horizontal ? r.width : r.height) == wanted) return client;
    }
    return guess;
}

// The results are read from the globals at each paint, so an installed repaint needs no
// reinstalling when a new command replaces the curves.
void RepaintFrequency(Canvas& paintBox) {
    const FrequencyResults& r = gFrequencyResults;
    RepaintFrequencyPlot(paintBox, r.plotType, r.pointCount, gPlotWindow.zoomRequest.zoomed, r.curveCount);
}

void RepaintTime(Canvas& paintBox) {
    const TimeResults& r = gTimeResults;
    (void)DrawTimePlot(paintBox, r.curves, r.counts, gPlotWindow.zoomRequest.zoomed, r.kinds, r.curveCount,
                       &r.aids);
}

// Shows the window after a command as the main window does, and encodes its picture in each format.
std::string ShowAndRender(ShownPlot plotMode, PlotContent contentIndicator, bool xScaleEnabled,
                          bool yScaleEnabled, const PictureOptions& options, PictureFormats formats,
                          PictureBytes& bytes) {
    // The shared plot state has to be set before rendering, because painting picks its repaint and
    // its content from it. PlotMode goes back to None once the pictures are encoded; the content
    // indicator and the scale items keep the values set here.
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    gPlotWindow.xScaleItemEnabled = xScaleEnabled;
    gPlotWindow.yScaleItemEnabled = yScaleEnabled;
    PlotWindow window;
    InstallPlotRepaints(window);
    std::string message = RenderWindowPictures(window, options, formats, bytes);
    gPlotWindow.PlotMode = ShownPlot::None;
    return message;
}

// A picture of the curves commands can be drawn: one of them is shown.
bool DrawableCurves() {
    return gPlotWindow.PlotMode == ShownPlot::Frequency || gPlotWindow.PlotMode == ShownPlot::Time;
}

// The PNG is encoded in memory first, and the file is touched only once that succeeded. A failed
// rendering and an empty path both give the general write failure text.
std::string ShowAndWrite(ShownPlot plotMode, PlotContent contentIndicator, bool xScaleEnabled,
                         bool yScaleEnabled, const PictureOptions& options, const std::string& path,
                         ChunkWriter write) {
    PictureBytes bytes;
    const std::string message = ShowAndRender(plotMode, contentIndicator, xScaleEnabled, yScaleEnabled,
                                              options, PictureFormats{.png = true}, bytes);
    if (!message.empty() || path.empty()) return std::string(WriteFailureText);
    return ReplaceFileBytes(path, bytes.png, write);
}

// The whole text must be a decimal number within the bounds: "525" passes, while "", "-5", "+5"
// and "525px" are refused, as is a number too large for an int. The side may already be written
// when the range check fails, so callers pass a local.
bool ReadSide(std::string_view text, int& side) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && end == text.data() + text.size() && side >= MinPictureSide &&
           side <= MaxPictureSide;
}

// One separator more always means one field more, and empty fields are kept: "1,2,,4" gives four
// fields and an empty text gives one empty field. The fields are views into the text, which must
// outlive them.
std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = text.find(separator, start);
        fields.push_back(text.substr(start, stop == std::string_view::npos ? stop : stop - start));
        if (stop == std::string_view::npos) return fields;
        start = stop + 1;
    }
}

}  // namespace

// Both curve plots get a repaint, but a readout is installed for the frequency plot only.
void InstallPlotRepaints(PlotWindow& window) {
    window.SetRepaint(ShownPlot::Frequency, RepaintFrequency);
    window.SetRepaint(ShownPlot::Time, RepaintTime);
    window.SetReadout(ShownPlot::Frequency, FrequencyAidReadout);
}

bool DrawWindowPicture(const PlotWindow& window, Canvas& surface, const PictureStyle& style) {
    // Scale and black-and-white live in the shared gPlot that the drawing code reads. They are
    // swapped in for this one painting and put back whether or not it drew, so a picture's style
    // does not carry over to the next painting.
    const std::int32_t scaleBefore = gPlot.pictureScale;
    const bool monoBefore = gPlot.blackAndWhite;
    gPlot.pictureScale = style.scale;
    gPlot.blackAndWhite = style.blackAndWhite;
    const bool drawn = window.PaintInto(surface);
    gPlot.pictureScale = scaleBefore;
    gPlot.blackAndWhite = monoBefore;
    return drawn;
}

namespace {

// The window holding the curves commands' repaints, for the pictures drawn without a window.
const PlotWindow& CurvesWindow() {
    // Built once, on the first call, and never changed afterwards. One window can serve every
    // picture because its repaints read the current results and not a copy.
    static const PlotWindow window = [] {
        PlotWindow w;
        InstallPlotRepaints(w);
        return w;
    }();
    return window;
}

// The picture on the finer grid of the vector formats; its scale, 0 when nothing was drawn.
int DrawVectorPicture(const PlotWindow& window, VectorCanvas& picture, int width, int height,
                      const PictureStyle& style) {
    PictureStyle finer = style;
    // The canvas is VectorGridFactor times larger in each direction, so the scale worked out for
    // the requested size is multiplied by the same factor. Text and lines thus keep their
    // proportions on the finer grid.
    finer.scale = VectorGridFactor * PictureScale(width, height, style.scale);
    return DrawWindowPicture(window, picture, finer) ? finer.scale : 0;
}

}  // namespace

bool DrawCurrentPlot(Canvas& surface, const PictureStyle& style) {
    // Without a frequency or time plot shown there is nothing to draw, and the surface is left
    // untouched.
    const ShownPlot mode = gPlotWindow.PlotMode;
    if (mode != ShownPlot::Frequency && mode != ShownPlot::Time) return false;
    return DrawWindowPicture(CurvesWindow(), surface, style);
}

// An empty string is the failure signal, which RenderWindowPictures tests to stop its chain of
// formats. The scale used for drawing also goes to the encoder, so that both work on the same
// grid.
std::string WindowPictureSvg(const PlotWindow& window, int width, int height, const PictureStyle& style) {
    VectorCanvas picture(VectorGridFactor * width, VectorGridFactor * height);
    const int scale = DrawVectorPicture(window, picture, width, height, style);
    return scale == 0 ? std::string() : EncodeSvg(picture, scale);
}

std::string WindowPicturePdf(const PlotWindow& window, int width, int height, const PictureStyle& style) {
    VectorCanvas picture(VectorGridFactor * width, VectorGridFactor * height);
    const int scale = DrawVectorPicture(window, picture, width, height, style);
    return scale == 0 ? std::string() : EncodePdf(picture, scale);
}

// The raster canvas has exactly the requested size; no finer grid is used as for the vector
// formats.
std::string WindowPicturePng(const PlotWindow& window, int width, int height, const PictureStyle& style) {
    RasterCanvas picture(width, height);
    if (!DrawWindowPicture(window, picture, style)) return {};
    return EncodePng(picture);
}

std::string CurrentPlotSvg(int width, int height, const PictureStyle& style) {
    // The mode is checked before drawing, so the result is empty when no curves are shown, as
    // after ShowAndRender has set PlotMode back to None.
    return DrawableCurves() ? WindowPictureSvg(CurvesWindow(), width, height, style) : std::string();
}

std::string CurrentPlotPdf(int width, int height, const PictureStyle& style) {
    return DrawableCurves() ? WindowPicturePdf(CurvesWindow(), width, height, style) : std::string();
}

std::string CurrentPlotPng(int width, int height, const PictureStyle& style) {
    return DrawableCurves() ? WindowPicturePng(CurvesWindow(), width, height, style) : std::string();
}

std::string RenderWindowPictures(PlotWindow& window, const PictureOptions& options, PictureFormats formats,
                                 PictureBytes& bytes) {
    // The window is laid out and painted first, whatever the formats. Each format then runs only
    // if everything before it succeeded: a failed SVG skips the PDF, while a PNG already encoded
    // stays in the bytes.
    bool drawn = RenderPlotWindow(window, options);
    if (drawn && formats.png) {
        // The paint box itself when it is what was asked for, so that the file is what the window shows.
        const PictureStyle& style = options.style;
        // A scale of 0 in colour asks for nothing beyond what the paint box already holds. Any
        // other style needs a fresh painting on a canvas of its own.
        const bool asShown = style.scale == 0 && !style.blackAndWhite;
        bytes.png = asShown ? EncodePng(window.PaintBox1())
                            : WindowPicturePng(window, options.width, options.height, style);
        drawn = !bytes.png.empty();
    }
    if (drawn && formats.svg) {
        bytes.svg = WindowPictureSvg(window, options.width, options.height, options.style);
        drawn = !bytes.svg.empty();
    }
    if (drawn && formats.pdf) {
        bytes.pdf = WindowPicturePdf(window, options.width, options.height, options.style);
        drawn = !bytes.pdf.empty();
    }
    return drawn ? std::string() : std::string(WriteFailureText);
}

std::string RenderFrequencyPictures(const FrequencyOutcome& outcome, const PictureOptions& options,
                                    PictureFormats formats, PictureBytes& bytes) {
    return ShowAndRender(ShownPlot::Frequency, outcome.contentIndicator, outcome.xScaleEnabled,
                         outcome.yScaleEnabled, options, formats, bytes);
}

std::string RenderTimePictures(const TimeOutcome& outcome, const PictureOptions& options,
                               PictureFormats formats, PictureBytes& bytes) {
    return ShowAndRender(ShownPlot::Time, outcome.contentIndicator, outcome.xScaleEnabled,
                         outcome.yScaleEnabled, options, formats, bytes);
}

ControlPlace ClientAreaForPaintBox(int width, int height) {
    // The requested size is that of the paint box, so the client area around it has to be larger.
    // For 525x310 the searches start from 535 and 348.
    return ControlPlace{0, 0, ClientExtent(width, PaintBoxLeft, PaintBoxRight, true),
                        ClientExtent(height, PaintBoxTop, PaintBoxBottom, false)};
}

bool RenderPlotWindow(PlotWindow& window, const PictureOptions& options) {
    const ControlPlace client = ClientAreaForPaintBox(options.width, options.height);
    window.SetClientArea(client.left, client.top, client.width, client.height);
    // FormShow returning true means that the window cannot be rendered, and the zoom is then not
    // applied.
    if (window.FormShow()) return false;
    if (options.zoom.has_value()) {
        gPlotWindow.zoomRequest = *options.zoom;
        // The flag is forced, so giving a zoom is enough to have it applied, whatever its own flag
        // says. The window was already painted without it, hence the second painting.
        gPlotWindow.zoomRequest.zoomed = true;
        window.PaintBox1Paint();
    }
    return true;
}

std::string ExportFrequencyPicture(const FrequencyOutcome& outcome, const PictureOptions& options,
                                   const std::string& path, ChunkWriter write) {
    return ShowAndWrite(ShownPlot::Frequency, outcome.contentIndicator, outcome.xScaleEnabled,
                        outcome.yScaleEnabled, options, path, write);
}

std::string ExportTimePicture(const TimeOutcome& outcome, const PictureOptions& options,
                              const std::string& path, ChunkWriter write) {
    return ShowAndWrite(ShownPlot::Time, outcome.contentIndicator, outcome.xScaleEnabled,
                        outcome.yScaleEnabled, options, path, write);
}

std::string ReadPictureSize(std::string_view text, int& width, int& height) {
    // The text is cut at the first "x", or at the first "X" if there is none. In "525x310x2" the
    // second part is "310x2", which ReadSide refuses.
    std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) cross = text.find('X');
    int w = 0;
    int h = 0;
    if (cross == std::string_view::npos || !ReadSide(text.substr(0, cross), w) ||
        !ReadSide(text.substr(cross + 1), h)) {
        return "Taille incorrecte \"" + CutText(text) +
               "\" : attendu LARGEURxHAUTEUR en pixels, de 5 a 4096 chacune (par exemple 525x310)";
    }
    // Both sides are stored only once both are valid, so a refused text leaves the caller's size
    // as it was.
    width = w;
    height = h;
    return {};
}

std::string ReadZoomRequest(std::string_view text, ZoomRequest& zoom) {
    const std::vector<std::string_view> fields = SplitFields(text, ',');
    double values[4] = {};
    std::int32_t subPlot = 1;
    // The field count is checked first because it guards the indexing below: with a wrong count
    // the loop does not run. Reading stops at the first field that is not a number, and without a
    // fifth field the subplot is 1.
    bool ok = fields.size() == 4 || fields.size() == 5;
    for (std::size_t i = 0; ok && i < 4; ++i) ok = ReadReal(fields[i], values[i]);
    if (ok && fields.size() == 5) ok = ReadInteger(fields[4], subPlot) && (subPlot == 1 || subPlot == 2);
    if (!ok) {
        return "Zoom incorrect \"" + CutText(text) +
               "\" : attendu X0,X1,Y0,Y1 ou X0,X1,Y0,Y1,SOUSGRAPHE (nombres, SOUSGRAPHE 1 ou 2)";
    }
    // Bounds may be given in either order: "10,1,-20,20,2" becomes X from 1 to 10 and Y from -20
    // to 20 on subplot 2. The caller's zoom is replaced only here, after every check.
    if (values[0] > values[1]) std::swap(values[0], values[1]);
    if (values[2] > values[3]) std::swap(values[2], values[3]);
    zoom = ZoomRequest{true, subPlot, values[0], values[1], values[2], values[3]};
    return {};
}

std::string ReadPictureOptions(std::string_view sizeText, std::string_view zoomText,
                               PictureOptions& options) {
    // An empty text means that the option was not given and keeps the value already in the
    // options. The size is stored before the zoom is read, so it stays changed even when the zoom
    // is then refused.
    if (!sizeText.empty()) {
        if (std::string message = ReadPictureSize(sizeText, options.width, options.height);
            !message.empty()) {
            return message;
        }
    }
    if (!zoomText.empty()) {
        ZoomRequest zoom;
        if (std::string message = ReadZoomRequest(zoomText, zoom); !message.empty()) return message;
        options.zoom = zoom;
    }
    return {};
}

}  // namespace qor
