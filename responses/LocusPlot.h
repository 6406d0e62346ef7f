// responses/LocusPlot.h — the picture of a root locus: branches, poles and zeros, asymptotes,
// the labelled breakaway points and crossings, over a light damping grid, with equal scales.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "algebra/RootLocus.h"
#include "core/Files.h"
#include "plot/Canvas.h"
#include "plot/PlotEngine.h"

namespace qor {

// The plot window's paint box at its design size, the size a picture takes by default.
inline constexpr int DefaultLocusWidth = 525;
inline constexpr int DefaultLocusHeight = 310;

struct LocusPictureOptions {
    // When present, the plane rectangle to show (real parts xMin..xMax, imaginary parts
    // yMin..yMax, either way round), widened to the picture's proportions; otherwise, or when a
    // bound is not finite, the figures' frame.
    std::optional<PlaneBox> zoom;
    // Closed-loop poles to mark (those of a chosen gain), with that gain for the legend.
    std::vector<Root> marked;
    std::optional<double> markedGain;
};

// Where the plane lies in a picture: the frame in surface pixels and its data bounds, one
// plane unit the same number of pixels on both axes (GraphState's scales, yScale negative).
struct LocusView {
    GraphState graph;
    bool drawn = false;  // false when the surface is too small to hold a frame
};

// Draws the locus over the whole surface: title "LIEU DES RACINES EN p" (or "EN z") with the
// sign of K, the plane's axes and its tick labels, as a light grid the iso-damping rays
// (zeta = 0.1 .. 0.9) and iso-pulsation arcs (p) or the unit circle and the iso-damping spirals
// (z), the asymptotes dashed from their centre, each branch in the colour of its curve number
// (CurveColors; all black in black-and-white mode), poles ×, zeros ○ (a multiplicity above 1
// written beside), breakaway points and crossings marked and labelled "K = 4.06" and "Kc = 70"
// (3 digits; one label per conjugate pair), the marked poles as filled squares, and a legend on
// the bottom line. Labels are placed where they cover no other label, marker or legend and as
// little of the branches as can be. The default view frames every figure. Text, markers, pen
// widths, dashes and the layout's distances are those of the design size (DefaultLocusWidth x
// DefaultLocusHeight) times the picture's scale, which UseWholeSurface chooses from the size or
// gPlot.pictureScale, as for the curves; a vector surface takes each branch as one polyline.
// The process-wide plot and text settings and the current plot are given back as they were.
LocusView DrawRootLocus(Canvas& surface, const RootLocusFigures& figures, const LocusPictureOptions& options);

// The plane point of a surface pixel, and the pixel (rounded, not clamped) of a plane point.
[[nodiscard]] Root LocusPixelToPlane(const LocusView& view, int x, int y);
[[nodiscard]] PixelPoint LocusPlaneToPixel(const LocusView& view, Root z);

// The picture at width x height drawn on a raster surface and written as a PNG file, replacing
// `path` safely (WritePngFile). Returns the message, empty on success.
[[nodiscard]] std::string ExportLocusPicture(const RootLocusFigures& figures,
                                             const LocusPictureOptions& options, int width, int height,
                                             const std::string& path, ChunkWriter write = WriteChunk);

}  // namespace qor
