// plot/PlotWindowState.cpp — the one plot window state of the process.
#include "plot/PlotWindowState.h"

namespace qor {

PlotWindowState gPlotWindow;

void ResetPlotWindowState() {
    gPlotWindow = PlotWindowState{};
}

}  // namespace qor
