// responses/FrequencyPlot.h — the Bode, Black and Nyquist drawings of the frequency results.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Memory.h"
#include "plot/Canvas.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "responses/FrequencyCurves.h"

namespace qor {

// Colour of curve j (1-based) and of its legend item: CurveColors[CurveColorIndex(j)], or black
// when the plotting library is in black-and-white mode.
[[nodiscard]] Rgb CurveColor(int curve);

// Pen style of curve j (1-based), the frequency and time drawings alike: solid in colour; in
// black-and-white mode, where every curve is black, curves 1, 2, 3 and 4 solid, dashed, dotted and
// dash-dotted (then again from 5 on), and their legend items carry a sample of the line.
[[nodiscard]] PenStyle CurvePenStyle(int curve);

// The sample of a curve's line that a legend item shows in black-and-white mode: 4 glyph
// advances long, its last 4 x scale pixels left empty before the item's text, at the middle row of
// the text whose cell top is `cellTop`. Returns the x where the item's text starts.
int DrawLegendSample(Canvas& surface, int x, int cellTop, int curve);

// The graphs a frequency drawing leaves for mouse hit-testing: Bode, the magnitude graph first
// and the phase graph second; Black and Nyquist, the one graph first and none second; nothing
// at all when no curve was drawn.
struct FrequencyGraphs {
    std::optional<GraphState> first;
    std::optional<GraphState> second;
};

// Draws the curves 1..curveCount of the results (pulsations in rad/s, re[CurveSlot(c)] and
// im[CurveSlot(c)], indexes 0..pointCount-1) into the whole surface (UseWholeSurface: PaintArea
// and the picture's scale; the distances below are those of scale 1).
// - Bode: magnitude in dB in the lower band (relative 0.1..0.9 x 0.05..0.45), phase in degrees
//   in the upper band (0.1..0.9 x 0.55..0.95), both against ln(pulsation) labelled in rad/s,
//   with the decade grid of DecadeGrid. Zoomed, only the indexes from the last pulsation
//   <= e^xLow to the first pulsation >= e^xHigh are drawn (one point at or beyond each edge) and
//   their phase chain restarts at -90 degrees; sub-plot 1 fixes the gain range to yLow..yHigh,
//   sub-plot 2 the phase range.
// - Black (gain against phase) and Nyquist (the "LinLog" plane): one graph over 0.1..0.9 x
//   0.1..0.9; zoomed, both ranges are fixed to the request.
// Free ranges are the union of the curves' bounds; the gain and phase grids use GainGridStep
// and PhaseGridStep, the Nyquist grid automatic steps. With more than one curve a legend
// "C1; C2; ..." in the curves' colours sits on the bottom line of the surface, centred on its
// middle. Colours: titles and labels navy, grid silver (black in black-and-white mode), each
// curve its CurveColor and CurvePenStyle, each legend item in black and white after its sample. Only points that exist are read: pointCount is cut to the length of
// the vectors, and nothing is drawn when a vector is absent or there is no curve.
// With `stored`, the gains, angles and logarithms of the Bode and Black drawings are read from
// it, derived first when it holds fewer points or curves than are drawn; it must belong to
// these vectors.
// With `aids` holding an aid of its flags and the figures of the curves, the aids of the plot
// type are drawn too (AidPlot.h): their lines under the curves, their marks and labels over
// them, the free ranges widened to what they mark; without, the drawing is as it was. The plot
// type PlotPoleZero draws DrawPoleZeroPlot of the aids' figures instead of the curves.
[[nodiscard]] FrequencyGraphs DrawFrequencyPlot(Canvas& surface, FreqPlotType plotType,
                                                const Vector<double>& pulsations,
                                                const std::array<Vector<double>, MaxCurves>& re,
                                                const std::array<Vector<double>, MaxCurves>& im,
                                                std::int32_t pointCount, std::int32_t curveCount,
                                                const ZoomRequest& zoom, StoredPoints* stored = nullptr,
                                                const FrequencyAids* aids = nullptr);

// The plot window's repaint when PlotMode is ShownPlot::Frequency: DrawFrequencyPlot of
// gFrequencyResults (with its stored points, so that repaints derive them once per command, and
// its aids),
// zoomed by gPlotWindow.zoomRequest when `zoomed` is true, then the graphs it left become the plot
// window's hit-test graphs (both absent when nothing was drawn).
void RepaintFrequencyPlot(Canvas& paintBox, FreqPlotType plotType, std::int32_t pointCount, bool zoomed,
                          std::int32_t curveCount);

// The read-out of the aids under the cursor, at pixel (x, y) of the current plot (the plot
// window makes the graph under the cursor current first), in UTF-8 (its Greek letters are not
// in Windows-1252): on the Black plot with the chart, the closed loop T = L/(1 + L) at the point
// of the curves nearest the cursor, "BF : M = -2.35 dB, φ = -45.2°" with 4 digits
// (" (C2)" after it with several curves); on the pole-zero map, NearestRootText; empty otherwise.
[[nodiscard]] std::string FrequencyAidReadout(int x, int y);

// The pulsation grid of the Bode plot just drawn (the current plot, X in ln(rad/s)): vertical
// lines at 1, 2, ..., 9 x 10^k rad/s when the plot spans fewer than about 5 decades, at the
// decades only otherwise. With `labelled`, a decade line more than 7 x RealDigits + 6 pixels (times
// the scale) from both sides of the frame carries its pulsation below the frame.
void DecadeGrid(Canvas& surface, bool labelled);

// One line of that grid at pulsation v (rad/s), at the x that DataToPixel gives ln v (so a
// pulsation left of the frame lands on its left edge, one right of it draws no line): when
// labelled, FormatReal(v) centred 3 pixels (times the scale) under the frame in the current text
// colour; then a vertical line in the grid colour, as wide as the scale, from the frame's bottom to its top. The pen is given back.
void DecadeLine(Canvas& surface, bool labelled, double v);

}  // namespace qor
