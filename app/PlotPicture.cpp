// app/PlotPicture.cpp — off-screen showing of the plot window and its PNG export.
#include "app/PlotPicture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Text.h"
#include "plot/PngWriter.h"
#include "responses/FrequencyPlot.h"
#include "responses/TimePlot.h"

namespace qor {

namespace {

// Where ResizeChart puts the paint box, relative to the client area.
constexpr double PaintBoxLeft = 0.01;
constexpr double PaintBoxRight = 0.99;
constexpr double PaintBoxTop = 0.1;
constexpr double PaintBoxBottom = 0.99;

// The smallest client extent whose paint box extent is `wanted`; each client pixel adds at most
// one paint box pixel, so one exists for every wanted extent of 5 or more.
int ClientExtent(int wanted, double relLow, double relHigh, bool horizontal) {
    const int guess = static_cast<int>(wanted / (relHigh - relLow));
    for (int client = std::max(1, guess - 3); client <= guess + 3; ++client) {
        const PlacedRect r = horizontal ? PlaceRect(0, 0, client, 100, relLow, relHigh, 0.0, 1.0)
                                        : PlaceRect(0, 0, 100, client, 0.0, 1.0, relLow, relHigh);
        if ((horizontal ? r.width : r.height) == wanted) return client;
    }
    return guess;
}

std::string ShowAndWrite(ShownPlot plotMode, PlotContent contentIndicator, bool xScaleEnabled,
                         bool yScaleEnabled, const PictureOptions& options, const std::string& path,
                         ChunkWriter write) {
    gPlotWindow.PlotMode = plotMode;
    gPlotWindow.contentIndicator = contentIndicator;
    gPlotWindow.xScaleItemEnabled = xScaleEnabled;
    gPlotWindow.yScaleItemEnabled = yScaleEnabled;
    PlotWindow window;
    InstallPlotRepaints(window);
    const bool shown = RenderPlotWindow(window, options);
    gPlotWindow.PlotMode = ShownPlot::None;
    if (!shown) return std::string(WriteFailureText);
    return WritePngFile(window.PaintBox1(), path, write);
}

bool ReadSide(std::string_view text, int& side) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && end == text.data() + text.size() && side >= MinPictureSide &&
           side <= MaxPictureSide;
}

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

void InstallPlotRepaints(PlotWindow& window) {
    window.SetRepaint(ShownPlot::Frequency, [](Canvas& paintBox) {
        const FrequencyResults& r = gFrequencyResults;
        RepaintFrequencyPlot(paintBox, r.plotType, r.pointCount, gPlotWindow.zoomRequest.zoomed,
                             r.curveCount);
    });
    window.SetRepaint(ShownPlot::Time, [](Canvas& paintBox) {
        const TimeResults& r = gTimeResults;
        (void)DrawTimePlot(paintBox, r.curves, r.counts, gPlotWindow.zoomRequest.zoomed, r.kinds,
                           r.curveCount);
    });
}

ControlPlace ClientAreaForPaintBox(int width, int height) {
    return ControlPlace{0, 0, ClientExtent(width, PaintBoxLeft, PaintBoxRight, true),
                        ClientExtent(height, PaintBoxTop, PaintBoxBottom, false)};
}

bool RenderPlotWindow(PlotWindow& window, const PictureOptions& options) {
    const ControlPlace client = ClientAreaForPaintBox(options.width, options.height);
    window.SetClientArea(client.left, client.top, client.width, client.height);
    if (window.FormShow()) return false;
    if (options.zoom.has_value()) {
        gPlotWindow.zoomRequest = *options.zoom;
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
    std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) cross = text.find('X');
    int w = 0;
    int h = 0;
    if (cross == std::string_view::npos || !ReadSide(text.substr(0, cross), w) ||
        !ReadSide(text.substr(cross + 1), h)) {
        return "Taille incorrecte \"" + CutText(text) +
               "\" : attendu LARGEURxHAUTEUR en pixels, de 5 a 4096 chacune (par exemple 525x310)";
    }
    width = w;
    height = h;
    return {};
}

std::string ReadZoomRequest(std::string_view text, ZoomRequest& zoom) {
    const std::vector<std::string_view> fields = SplitFields(text, ',');
    double values[4] = {};
    std::int32_t subPlot = 1;
    bool ok = fields.size() == 4 || fields.size() == 5;
    for (std::size_t i = 0; ok && i < 4; ++i) ok = ReadReal(fields[i], values[i]);
    if (ok && fields.size() == 5) ok = ReadInteger(fields[4], subPlot) && (subPlot == 1 || subPlot == 2);
    if (!ok) {
        return "Zoom incorrect \"" + CutText(text) +
               "\" : attendu X0,X1,Y0,Y1 ou X0,X1,Y0,Y1,SOUSGRAPHE (nombres, SOUSGRAPHE 1 ou 2)";
    }
    if (values[0] > values[1]) std::swap(values[0], values[1]);
    if (values[2] > values[3]) std::swap(values[2], values[3]);
    zoom = ZoomRequest{true, subPlot, values[0], values[1], values[2], values[3]};
    return {};
}

std::string ReadPictureOptions(std::string_view sizeText, std::string_view zoomText,
                               PictureOptions& options) {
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
