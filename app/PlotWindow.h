// app/PlotWindow.h — the plot window TFicheGraphiques without its toolkit: placement of the
// paint box, cross-hair and rectangle feedback, coordinate read-out and zoom requests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"

namespace qor {

enum class MouseButton : std::uint8_t { Left, Right, Middle };

// The plot window's client area at its design size (544 x 375 with its frame).
inline constexpr int PlotWindowClientWidth = 536;
inline constexpr int PlotWindowClientHeight = 348;
// The densest screen the paint box follows, in device pixels per pixel.
inline constexpr int MaxPixelRatio = 4;

// Draws the curves of the current PlotMode into the paint box: sets PaintArea from the canvas
// size, reads gPlotWindow.zoomRequest, draws, and stores the hit-test graphs.
using PlotRepaint = std::function<void(Canvas&)>;

// The read-out of the aids at a paint box pixel of the graph under the cursor, which is then the
// library's current plot: UTF-8 text, empty for none.
using PlotReadout = std::function<std::string(int x, int y)>;

// The cursor as a tool's own read-out receives it: in graph `graph` at surface pixel (x, y), or
// in no graph (inGraph false; the other fields then mean nothing). pixelRatio: the window's
// device pixels per pixel, so that a distance on the screen can be told in surface pixels.
struct ToolCursor {
    bool inGraph = false;
    GraphState graph;
    int x = 0;
    int y = 0;
    int pixelRatio = 1;
};

// What a tool's own read-out shows beside the picture: lines, then a table, and the points of
// the picture it marks while the cursor stays where it is.
struct ToolReading {
    std::vector<std::string> lines;              // Windows-1252, one item a line
    std::vector<std::string> columns;            // the table's headers; no table when empty
    std::vector<std::vector<std::string>> rows;  // one item per column
    std::vector<PixelPoint> marks;               // surface pixels
    friend bool operator==(const ToolReading&, const ToolReading&) = default;
};

// The read-out of a tool's view whose X/Y read-out does not say enough (a tool's view only):
// `read` answers for every cursor position, in a graph or in none; `click`, when given, takes a
// left press and release in a graph at most ClickSlop pixels apart (times the pixel ratio),
// which then is no zoom, and returns true when the view must be drawn again.
struct ToolReadout {
    std::function<ToolReading(const ToolCursor&)> read;
    std::function<bool(const ToolCursor&)> click;
};
inline constexpr int ClickSlop = 3;

// A control's place in the client area.
struct ControlPlace {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend constexpr bool operator==(const ControlPlace&, const ControlPlace&) = default;
};

// The read-out in a strip of its own above the paint box, so that it never covers the picture:
// ValeurX at its design place (38, 6), ValeurY on the same row after the widest text ValeurX can
// show, 8 pixels on. The strip ends 2 pixels under the labels.
struct ReadoutPlaces {
    ControlPlace valeurX;
    ControlPlace valeurY;
    ControlPlace aids;  // the aids' read-out (the closed loop, the nearest root), after the two
    int stripHeight = 0;
};
// `labelWidth`: the width of the widest read-out text ("X=-8.888888E-888"), `labelHeight` the
// labels' height, in the font in use.
[[nodiscard]] ReadoutPlaces PlaceReadout(int labelWidth, int labelHeight);

// The window's logic. The widget forwards its events here and blits PaintBox1() at
// PaintBox1Place(); it shows ValeurX()/ValeurY() in its two labels after every event.
// Pixel positions of mouse events are paint box pixels.
class PlotWindow {
public:
    PlotWindow();

    // The routine PaintBox1Paint runs when PlotMode is `plotMode` (ShownPlot::Time,
    // ShownPlot::Frequency or ShownPlot::Tool); an empty function draws nothing.
    void SetRepaint(ShownPlot plotMode, PlotRepaint repaint);
    // Device pixels per pixel of the window (a whole number, 1 to MaxPixelRatio): the paint box
    // surface has that many pixels per pixel of its place, and mouse positions are given in
    // surface pixels. Call FormResize afterwards.
    void SetPixelRatio(int ratio);
    [[nodiscard]] int PixelRatio() const { return pixelRatio; }
    // The file name the picture's save proposes for a tool's view (ShownPlot::Tool).
    void SetToolPictureName(std::string name) { toolPictureName = std::move(name); }
    [[nodiscard]] const std::string& ToolPictureName() const { return toolPictureName; }
    // The window's title for a tool's view.
    void SetToolTitle(std::string title) { toolTitle = std::move(title); }
    [[nodiscard]] const std::string& ToolTitle() const { return toolTitle; }
    // The aids' read-out of the mouse moves when PlotMode is `plotMode`; none by default.
    void SetReadout(ShownPlot plotMode, PlotReadout readout);
    // Client area of the window (initially 0, 0 and the design size); call FormResize afterwards.
    void SetClientArea(int left, int top, int width, int height);

    // The height of the read-out strip the paint box stays under (PlaceReadout); 0 at start.
    void SetReadoutHeight(int height) { readoutHeight = height; }

    // A tool's own read-out, for ShownPlot::Tool (an empty one removes it). While it is there the
    // paint box leaves the side panel's width free on the right of the client area, and the
    // side panel shows ToolText(): what `read` says of the cursor after each showing and each
    // move (except while dragging), the marks of the reading drawn with the cross-hair.
    void SetToolReadout(ToolReadout readout);
    [[nodiscard]] bool HasToolReadout() const;
    [[nodiscard]] const ToolReading& ToolText() const { return toolReading; }
    // The width the side panel takes (0 at start); call FormResize afterwards.
    void SetSidePanelWidth(int width) { sidePanelWidth = std::max(width, 0); }
    // The side panel's place: right of the paint box, as high as it, to the client area's right
    // edge less a margin; nothing (width 0) without a tool's read-out.
    [[nodiscard]] ControlPlace SidePanelPlace() const;

    // Returns true when the window must close at once (content indicator 0 or less). Each
    // showing starts with the read-out at "X=?" and "Y=?", whatever the last plot left there.
    [[nodiscard]] bool FormShow();
    // Unzoomed, no current graph, copy-mode pen, paint box placed again and repainted.
    void FormResize();
    // PaintBox1 := PlaceRect(client, 0.01, 0.99, 0.1, 0.99) when the content indicator is at
    // least 1; the surface takes the new size. When that top is within the read-out strip (a
    // low window), the paint box starts under the strip and keeps its bottom.
    void ResizeChart();
    // Erases the paint box (white) and runs the repaint of the current PlotMode.
    void PaintBox1Paint();

    // The picture as the paint box shows it without the mouse feedback (false, nothing drawn, when
    // the current PlotMode has no repaint), drawn again by the repaint
    // of the current PlotMode on `surface` (same zoom); the hit-test graphs stay those of the
    // paint box.
    [[nodiscard]] bool PaintInto(Canvas& surface) const;

    // Left press in a graph starts a drag there; other buttons do nothing.
    void PaintBox1MouseDown(MouseButton button, int x, int y);
    // Moves the feedback and updates the read-out: "X=" / "Y=" and 7 digits, or "X=?" / "Y=?"
    // outside every graph, the aids' read-out (empty outside every graph) and a tool's read-out.
    // While the left button is held the position is kept on the border of the graph the drag is
    // in.
    void PaintBox1MouseMove(bool leftHeld, int x, int y);
    // Left release after a press in a graph: zoom request (even for a single point) and repaint,
    // or a tool's click (ToolReadout) followed by the read-out at (x, y); right release: full view
    // and repaint; other buttons: nothing.
    void PaintBox1MouseUp(MouseButton button, int x, int y);

    // While dragging, the rectangle from the press position to (x, y); otherwise a cross-hair
    // through (x, y) across the graph's rectangle. Drawn with the current pen.
    void DrawLineOuRect(const GraphState& graph, int x, int y);
    // Saves the pen, then sets it to invert mode, blue, solid, width 1.
    void SaveEtInitPen();
    void RestorePen();

    [[nodiscard]] RasterCanvas& PaintBox1() { return paintBox; }
    [[nodiscard]] const RasterCanvas& PaintBox1() const { return paintBox; }
    [[nodiscard]] const ControlPlace& PaintBox1Place() const { return paintBoxPlace; }
    [[nodiscard]] bool PaintBox1Visible() const { return paintBoxVisible; }
    [[nodiscard]] const std::string& ValeurX() const { return valeurX; }
    [[nodiscard]] const std::string& ValeurY() const { return valeurY; }
    // The third read-out, of the aids under the cursor (the closed loop on the Black chart, the
    // nearest root on the pole-zero map), in UTF-8 since its Greek letters are not in
    // Windows-1252; empty when there is none.
    [[nodiscard]] const std::string& AidReadout() const { return aidReadout; }
    // True when the shown window holds a picture (its content indicator is at least one graph):
    // a resize of the window then draws it again at the new size.
    [[nodiscard]] bool HasContent() const;
    // True while a drag's zoom is shown.
    [[nodiscard]] bool Zoomed() const;
    // Whether the right button's release, about to be handled, opens the pop-up menu: on the full
    // view it does; on a zoomed view it only gives the full view back.
    [[nodiscard]] bool RightReleaseOpensMenu() const { return !Zoomed(); }
    // A resize of the window: the client area takes the new size and, when the window holds a
    // picture, the zoom ends and the full view is drawn at that size (FormResize).
    void Resize(int width, int height);
    // The folder the picture's save dialog opens first; the program starts it at the user's
    // documents.
    [[nodiscard]] const std::string& PictureFolder() const { return pictureFolder; }
    void SetPictureFolder(std::string folder) { pictureFolder = std::move(folder); }
    // Items 0..3 of PopupMenuGraphiques; false for any other index.
    [[nodiscard]] bool PopupItemEnabled(int index) const;
    [[nodiscard]] bool Dragging() const { return dragging; }
    // 1 or 2: the hit-test graph under the cursor; 0: none.
    [[nodiscard]] int CurrentGraph() const { return currentGraph; }

private:
    [[nodiscard]] int HitTest(int x, int y) const;
    // The repaint of the current PlotMode; nothing when it has none.
    [[nodiscard]] const PlotRepaint* CurrentRepaint() const;
    [[nodiscard]] const GraphState* Graph(int index) const;
    void PlaceAgain();
    void ShowFeedback(const GraphState& graph, int x, int y, const std::vector<PixelPoint>& marks);
    void EraseFeedback();
    // The marks of a tool's reading, in the current pen.
    void DrawMarks(const std::vector<PixelPoint>& marks);
    // toolReading := what the tool's read-out says of the cursor (no graph when `graph` is null).
    void ReadTool(const GraphState* graph, int x, int y);
    [[nodiscard]] bool IsToolClick(int x, int y) const;

    PlotRepaint timeRepaint;
    PlotRepaint frequencyRepaint;
    PlotRepaint toolRepaint;
    std::string toolPictureName;
    std::string toolTitle;
    PlotReadout timeReadout;
    PlotReadout frequencyReadout;
    std::string aidReadout;
    ToolReadout toolReadout;
    ToolReading toolReading;
    int sidePanelWidth = 0;
    ControlPlace client{0, 0, PlotWindowClientWidth, PlotWindowClientHeight};
    int readoutHeight = 0;
    ControlPlace paintBoxPlace{82, 11, 244, 206};
    RasterCanvas paintBox{244, 206};
    bool paintBoxVisible = true;
    bool popupEnabled[4] = {true, true, true, true};
    std::string valeurX = "Valeur X";
    std::string valeurY = "ValeurY";
    std::string pictureFolder;
    int pixelRatio = 1;

    int currentGraph = 0;
    int lastX = 0;
    int lastY = 0;
    bool dragging = false;
    int pressX = 0;
    int pressY = 0;
    Pen savedPen{};
    // The feedback now on the surface, at (lastX, lastY) of the current graph, with the tool's
    // marks; a repaint removes it, so only feedback still shown is erased.
    bool feedbackShown = false;
    std::vector<PixelPoint> shownMarks;
};

}  // namespace qor
