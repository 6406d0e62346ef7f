// plot/PlotWindowState.h — what the plot window shares with the repaint routines: which plot it
// shows, whether it holds something, the zoom a drag asked for and the graphs the mouse can
// point at.
#pragma once

#include <cstdint>
#include <optional>

#include "plot/PlotEngine.h"

namespace qor {

// What the repaint routines draw when zoomed: the interval dragged in the data units of
// hit-test graph `subPlot` (1 or 2), low <= high on both axes.
struct ZoomRequest {
    bool zoomed = false;
    std::int32_t subPlot = 1;
    double xLow = 0.0;
    double xHigh = 0.0;
    double yLow = 0.0;
    double yHigh = 0.0;
};

// The plot the window shows (PlotMode).
enum class ShownPlot : std::int32_t {
    None = 1,
    Time = 2,
    Frequency = 3,
    Tool = 4,  // the view of a tool window (app/ToolPlot.h), drawn by the repaint it installs
};

// The content indicator: what the shown window holds. Below OneGraph the window closes at once.
enum class PlotContent : std::int32_t {
    Nothing = 0,
    OneGraph = 1,
    TwoGraphs = 2,  // Bode: magnitude and phase
};

// State shared by the main window, the plot window and the repaint routines.
struct PlotWindowState {
    ShownPlot PlotMode = ShownPlot::None;  // set by the curves commands' showing of the window
    PlotContent contentIndicator = PlotContent::Nothing;
    bool xScaleItemEnabled = true;  // pop-up item 3 when the window is shown
    bool yScaleItemEnabled = true;  // pop-up item 2 when the window is shown
    ZoomRequest zoomRequest{};
    // The plots the mouse can point at, tested in this order; each repaint saves its graphs
    // here (Bode: magnitude first, phase second; one graph: first only).
    std::optional<GraphState> firstGraph;
    std::optional<GraphState> secondGraph;
};
extern PlotWindowState gPlotWindow;
void ResetPlotWindowState();

}  // namespace qor
