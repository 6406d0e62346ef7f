// app/PlotWindow.cpp — events of the plot window: placement, feedback, read-out and zoom.
#include "app/PlotWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/Text.h"

namespace qor {

namespace {

// Turns the plot window's events into a placed and painted surface, cursor feedback, read-out
// texts and zoom requests. Showing or resizing places the paint box, then runs the repaint of the
// current PlotMode, which stores the hit-test graphs in gPlotWindow; mouse events are resolved
// against those graphs. Feedback is drawn on the picture itself in invert mode, so it must be
// erased while currentGraph, lastX, lastY and dragging still have the values it was drawn with. A
// zoom is passed to the repaint through gPlotWindow.zoomRequest.
constexpr int ReadoutDigits = 7;

int ClampInto(int v, int low, int high) {
    if (v < low) v = low;
    if (v > high) v = high;
    return v;
}

// The borders belong to the graph, so a drag position clamped onto an edge still hits it.
bool Contains(const GraphState& g, int x, int y) {
    return g.left <= x && x <= g.right && g.top <= y && y <= g.bottom;
}

constexpr int ReadoutLeft = 38;
constexpr int ReadoutTop = 6;
constexpr int ReadoutGap = 8;
constexpr int ReadoutBottomMargin = 2;
// The side panel's distance from the paint box and from the client area's right edge.
constexpr int SidePanelGap = 6;
// A mark of a tool's reading: a square this many pixels from its centre (times the pixel ratio).
constexpr int MarkRadius = 5;

}  // namespace

// Lays the three read-outs out from left to right. With labels of 100 x 13, ValeurX is at 38,
// ValeurY at 38 + 100 + 8 = 146, the aids at 254, and the strip is 6 + 13 + 2 = 21 high.
ReadoutPlaces PlaceReadout(int labelWidth, int labelHeight) {
    ReadoutPlaces r;
    r.valeurX = ControlPlace{ReadoutLeft, ReadoutTop, labelWidth, labelHeight};
    r.valeurY = ControlPlace{ReadoutLeft + labelWidth + ReadoutGap, ReadoutTop, labelWidth, labelHeight};
    r.aids = ControlPlace{r.valeurY.left + labelWidth + ReadoutGap, ReadoutTop, 0, labelHeight};
    r.stripHeight = ReadoutTop + labelHeight + ReadoutBottomMargin;
    return r;
}

PlotWindow::PlotWindow() = default;

void PlotWindow::SetRepaint(ShownPlot plotMode, PlotRepaint repaint) {
    if (plotMode == ShownPlot::Frequency) {
        frequencyRepaint = std::move(repaint);
    } else if (plotMode == ShownPlot::Time) {
        timeRepaint = std::move(repaint);
    } else if (plotMode == ShownPlot::Tool) {
        toolRepaint = std::move(repaint);
    }
}

void PlotWindow::SetReadout(ShownPlot plotMode, PlotReadout readout) {
    if (plotMode == ShownPlot::Frequency) {
        frequencyReadout = std::move(readout);
    } else if (plotMode == ShownPlot::Time) {
        timeReadout = std::move(readout);
    }
}

void PlotWindow::SetClientArea(int left, int top, int width, int height) {
    client = ControlPlace{left, top, width, height};
}

void PlotWindow::SetPixelRatio(int ratio) {
    pixelRatio = std::clamp(ratio, 1, MaxPixelRatio);
}

void PlotWindow::SetToolReadout(ToolReadout readout) {
    toolReadout = std::move(readout);
    // Drops the previous tool's text and marks. Marks already drawn are kept apart in shownMarks,
    // so they can still be erased.
    toolReading = ToolReading{};
}

// A read-out may stay installed while curves are shown; it counts only in Tool mode.
bool PlotWindow::HasToolReadout() const {
    return gPlotWindow.PlotMode == ShownPlot::Tool && static_cast<bool>(toolReadout.read);
}

// Derived from paintBoxPlace, so it is up to date only after ResizeChart. The width is held at 0
// when the client area is too narrow.
ControlPlace PlotWindow::SidePanelPlace() const {
    if (!HasToolReadout()) return ControlPlace{};
    const int left = paintBoxPlace.left + paintBoxPlace.width + SidePanelGap;
    const int right = client.left + client.width - SidePanelGap;
    return ControlPlace{left, paintBoxPlace.top, std::max(right - left, 0), paintBoxPlace.height};
}

void PlotWindow::ReadTool(const GraphState* graph, int x, int y) {
    if (!HasToolReadout()) return;
    ToolCursor cursor;
    cursor.inGraph = graph != nullptr;
    if (graph != nullptr) cursor.graph = *graph;
    cursor.x = x;
    cursor.y = y;
    cursor.pixelRatio = pixelRatio;
    toolReading = toolReadout.read(cursor);
}

// Compares only the press and release positions, on each axis separately: at pixel ratio 2, up to
// 6 surface pixels each way. A drag that comes back to its start therefore counts as a click.
bool PlotWindow::IsToolClick(int x, int y) const {
    const int slop = ClickSlop * pixelRatio;
    return HasToolReadout() && toolReadout.click && std::abs(x - pressX) <= slop &&
           std::abs(y - pressY) <= slop;
}

bool PlotWindow::HasContent() const {
    return gPlotWindow.contentIndicator >= PlotContent::OneGraph;
}

bool PlotWindow::Zoomed() const {
    return gPlotWindow.zoomRequest.zoomed;
}

void PlotWindow::Resize(int width, int height) {
    SetClientArea(0, 0, width, height);
    if (HasContent()) FormResize();
}

bool PlotWindow::PopupItemEnabled(int index) const {
    return index >= 0 && index < 4 && popupEnabled[index];
}

// Accepts any index and gives null for all but 1 and 2, so callers can pass currentGraph when it
// is 0. The pointer leads into gPlotWindow, whose graphs a repaint may replace; do not keep it
// across one.
const GraphState* PlotWindow::Graph(int index) const {
    const std::optional<GraphState>& graph = index == 1 ? gPlotWindow.firstGraph : gPlotWindow.secondGraph;
    if ((index != 1 && index != 2) || !graph.has_value()) return nullptr;
    return &*graph;
}

int PlotWindow::HitTest(int x, int y) const {
    // Graph 1 wins where the two rectangles share a pixel.
    for (const int index : {1, 2}) {
        const GraphState* graph = Graph(index);
        if (graph != nullptr && Contains(*graph, x, y)) return index;
    }
    return 0;
}

void PlotWindow::ResizeChart() {
    // A tool's read-out panel keeps its width on the right.
    const int chartWidth = client.width - (HasToolReadout() ? sidePanelWidth : 0);
    PlacedRect r = PlaceRect(client.left, client.top, chartWidth, client.height, 0.01, 0.99, 0.1, 0.99);
    // Moves the top under the strip and keeps the bottom: top 15, height 100 and a strip ending at
    // 21 give top 21, height 94. The height never goes under 5, even if the bottom must then move
    // down.
    if (const int stripBottom = client.top + readoutHeight; r.top < stripBottom) {
        const int bottom = r.top + r.height;
        r.top = stripBottom;
        r.height = std::max(bottom - r.top, 5);
    }
    if (gPlotWindow.contentIndicator >= PlotContent::OneGraph) {
        paintBoxPlace = ControlPlace{r.left, r.top, r.width, r.height};
        // On a dense screen the surface has the screen's pixels: the picture's text and lines
        // then scale with it, as on a larger window.
        const int width = r.width * pixelRatio;
        const int height = r.height * pixelRatio;
        if (paintBox.Width() != width || paintBox.Height() != height) {
            paintBox.Resize(width, height);
            // The recorded feedback belongs to the former surface; inverting it again on the new
            // one would draw it instead of removing it.
            feedbackShown = false;
        }
    }
}

bool PlotWindow::FormShow() {
    currentGraph = 0;
    if (gPlotWindow.contentIndicator < PlotContent::OneGraph) return true;
    valeurX = "X=?";
    valeurY = "Y=?";
    paintBoxVisible = true;
    // Items 2 and 3 are the Y scale and the X scale, in that order.
    popupEnabled[2] = gPlotWindow.yScaleItemEnabled;
    popupEnabled[3] = gPlotWindow.xScaleItemEnabled;
    FormResize();
    // Comes after the placement and repaint, so the tool answers for the view now shown, with the
    // cursor in no graph.
    ReadTool(nullptr, 0, 0);
    return false;
}

// Leaves the surface unpainted: each caller follows with PaintBox1Paint, which also wipes any
// feedback left.
void PlotWindow::PlaceAgain() {
    gPlotWindow.zoomRequest.zoomed = false;
    currentGraph = 0;
    paintBox.SetPenMode(PenMode::Copy);
    ResizeChart();
}

void PlotWindow::FormResize() {
    PlaceAgain();
    PaintBox1Paint();  // the repaint the toolkit makes after a resize
}

const PlotRepaint* PlotWindow::CurrentRepaint() const {
    const PlotRepaint* repaint = nullptr;
    switch (gPlotWindow.PlotMode) {
        case ShownPlot::Frequency: repaint = &frequencyRepaint; break;
        case ShownPlot::Time: repaint = &timeRepaint; break;
        case ShownPlot::Tool: repaint = &toolRepaint; break;
        case ShownPlot::None: break;
    }
    // An empty function is treated like a missing one, since calling an empty std::function
    // throws.
    return repaint != nullptr && *repaint ? repaint : nullptr;
}

void PlotWindow::PaintBox1Paint() {
    paintBox.Clear(ColorWhite);
    // Clearing has already removed the feedback; erasing it later would invert clean pixels and
    // leave a figure behind.
    feedbackShown = false;
    shownMarks.clear();
    if (const PlotRepaint* repaint = CurrentRepaint()) (*repaint)(paintBox);
}

bool PlotWindow::PaintInto(Canvas& surface) const {
    const PlotRepaint* repaint = CurrentRepaint();
    if (repaint == nullptr) return false;
    // The repaint stores hit-test graphs measured on `surface`, which may have another size. The
    // paint box's own are put back so that mouse positions keep matching what the window shows.
    const std::optional<GraphState> first = gPlotWindow.firstGraph;
    const std::optional<GraphState> second = gPlotWindow.secondGraph;
    (*repaint)(surface);
    gPlotWindow.firstGraph = first;
    gPlotWindow.secondGraph = second;
    return true;
}

// There is one saved pen, so calls must alternate with RestorePen; a second save in a row would
// keep the invert pen as the one to restore.
void PlotWindow::SaveEtInitPen() {
    savedPen = paintBox.GetPen();
    paintBox.SetPen(Pen{ColorBlue, 1, PenStyle::Solid, PenMode::Invert});
}

void PlotWindow::RestorePen() {
    paintBox.SetPen(savedPen);
}

// The figure depends on `dragging`, so feedback must be erased before that flag changes, or a
// different figure would be inverted.
void PlotWindow::DrawLineOuRect(const GraphState& graph, int x, int y) {
    if (dragging) {
        paintBox.MoveTo(pressX, pressY);
        paintBox.LineTo(x, pressY);
        paintBox.LineTo(x, y);
        paintBox.LineTo(pressX, y);
        paintBox.LineTo(pressX, pressY);
    } else {
        paintBox.MoveTo(x, graph.bottom);
        paintBox.LineTo(x, graph.top);
        paintBox.MoveTo(graph.left, y);
        paintBox.LineTo(graph.right, y);
    }
}

void PlotWindow::DrawMarks(const std::vector<PixelPoint>& marks) {
    // Scaled like the surface, so a mark keeps its size on the screen: at ratio 2 it reaches 10
    // surface pixels from its centre.
    const int r = MarkRadius * pixelRatio;
    for (const PixelPoint& m : marks) {
        paintBox.MoveTo(m.x - r, m.y - r);
        paintBox.LineTo(m.x + r, m.y - r);
        paintBox.LineTo(m.x + r, m.y + r);
        paintBox.LineTo(m.x - r, m.y + r);
        paintBox.LineTo(m.x - r, m.y - r);
    }
}

// Records the marks but not the position: the caller sets lastX, lastY and currentGraph first, as
// EraseFeedback draws from them.
void PlotWindow::ShowFeedback(const GraphState& graph, int x, int y, const std::vector<PixelPoint>& marks) {
    SaveEtInitPen();
    DrawLineOuRect(graph, x, y);
    DrawMarks(marks);
    RestorePen();
    shownMarks = marks;
    feedbackShown = true;
}

// Drawing the same figures again in invert mode gives the picture back.
void PlotWindow::EraseFeedback() {
    const GraphState* graph = Graph(currentGraph);
    if (feedbackShown && graph != nullptr) {
        SaveEtInitPen();
        DrawLineOuRect(*graph, lastX, lastY);
        DrawMarks(shownMarks);
        RestorePen();
    }
    feedbackShown = false;
    shownMarks.clear();
}

void PlotWindow::PaintBox1MouseMove(bool leftHeld, int x, int y) {
    if (const GraphState* graph = Graph(currentGraph)) {
        // Must precede any change to currentGraph or the last position, which say where the old
        // figure is.
        EraseFeedback();
        if (leftHeld) {
            // Keeps a drag in its graph: with a right edge at 400, a cursor at 450 becomes 400,
            // which HitTest below still finds in the same graph.
            x = ClampInto(x, graph->left, graph->right);
            y = ClampInto(y, graph->top, graph->bottom);
        }
    }
    currentGraph = HitTest(x, y);
    const GraphState* graph = Graph(currentGraph);
    // During a drag the tool's last reading stays, and its marks are left out of the feedback.
    if (!leftHeld) ReadTool(graph, x, y);
    if (graph == nullptr) {
        valeurX = "X=?";
        valeurY = "Y=?";
        aidReadout.clear();
        return;
    }
    lastX = x;
    lastY = y;
    ShowFeedback(*graph, x, y, leftHeld || !HasToolReadout() ? std::vector<PixelPoint>{} : toolReading.marks);
    // Makes this graph the library's current plot, which PixelToData and the aids' read-out below
    // rely on.
    RestoreGraphState(*graph);

    DataPoint p = PixelToData(x, y);
    // These axes hold the natural logarithm of X; a position of 2.302585 is shown as about 10.
    if (graph->xKind == AxisExp || graph->xKind == AxisExp + AxisGridLabels) p.x = std::exp(p.x);
    valeurX = "X=" + FormatRealDigits(ReadoutDigits, p.x);
    valeurY = "Y=" + FormatRealDigits(ReadoutDigits, p.y);
    const ShownPlot mode = gPlotWindow.PlotMode;
    const PlotReadout* readout = mode == ShownPlot::Frequency ? &frequencyReadout
                                 : mode == ShownPlot::Time    ? &timeReadout
                                                              : nullptr;
    aidReadout = readout != nullptr && *readout ? (*readout)(x, y) : std::string();
}

void PlotWindow::PaintBox1MouseDown(MouseButton button, int x, int y) {
    if (button != MouseButton::Left) return;
    if (const int hit = HitTest(x, y); hit != 0) {
        EraseFeedback();  // the cross-hair, drawn while not yet dragging
        currentGraph = hit;
        dragging = true;
        lastX = x;
        lastY = y;
    }
    // Kept even for a press outside the graphs, where `dragging` is not set and the release makes
    // no zoom.
    pressX = x;
    pressY = y;
}

void PlotWindow::PaintBox1MouseUp(MouseButton button, int x, int y) {
    if (button == MouseButton::Left) {
        const GraphState* graph = Graph(currentGraph);
        if (dragging && graph != nullptr && IsToolClick(x, y)) {
            // A tool's click, not a zoom: the tool answers, then the read-out at the cursor.
            ToolCursor cursor;
            cursor.inGraph = true;
            cursor.graph = *graph;
            cursor.x = x;
            cursor.y = y;
            cursor.pixelRatio = pixelRatio;
            // Erased while `dragging` is still true, because the figure on the surface is the
            // drag's rectangle.
            EraseFeedback();
            dragging = false;
            if (toolReadout.click(cursor)) PaintBox1Paint();
            // Looks the graph up again, as the click may have redrawn the view, then shows the
            // cross-hair and reading at the cursor.
            PaintBox1MouseMove(false, x, y);
            return;
        }
        if (dragging && graph != nullptr) {
            // A copy, so the limits do not depend on the shared graph state.
            const GraphState g = *graph;
            RestoreGraphState(g);
            x = ClampInto(x, g.left, g.right);
            y = ClampInto(y, g.top, g.bottom);
            DataPoint low = PixelToData(pressX, pressY);
            DataPoint high = PixelToData(x, y);
            // Each axis is sorted by itself, whatever the drag's direction: a press at 5 and a
            // release at 2 give 2 to 5. X stays in the axis's own units, without the exponential
            // used for the read-out.
            if (low.x > high.x) std::swap(low.x, high.x);
            if (low.y > high.y) std::swap(low.y, high.y);
            // Before currentGraph becomes 0 below, since the erase finds its graph through it.
            EraseFeedback();
            paintBox.SetPen(Pen{ColorBlue, 1, PenStyle::Solid, PenMode::Copy});
            ZoomRequest& zoom = gPlotWindow.zoomRequest;
            zoom.subPlot = currentGraph == 1 ? 1 : 2;
            zoom.xLow = low.x;
            zoom.xHigh = high.x;
            zoom.yLow = low.y;
            zoom.yHigh = high.y;
            currentGraph = 0;
            // Set before the repaint, which reads the request to draw the zoomed view.
            zoom.zoomed = true;
            PaintBox1Paint();
        }
        dragging = false;
    } else if (button == MouseButton::Right) {
        // Also abandons a left drag in progress; its rectangle needs no erasing because the
        // repaint clears the surface.
        PlaceAgain();
        dragging = false;
        gPlotWindow.zoomRequest.zoomed = false;
        PaintBox1Paint();
    }
}

}  // namespace qor
