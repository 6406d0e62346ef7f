// responses/LocusPlot.cpp — the root locus drawn with the plot engine's frame and labels, its own
// clipped lines, markers, dashes and label placement.
#include "responses/LocusPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/Text.h"
#include "plot/DotFont.h"
#include "plot/PngWriter.h"
#include "responses/FrequencyCurves.h"

namespace qor {
namespace {

constexpr double Pi = std::numbers::pi;

constexpr Rgb GridColor{0xDCE3EC};  // the damping grid
constexpr Rgb GridLabelColor{0x8A9AB0};
constexpr Rgb AxisColor{0xA8A8A8};  // the real and imaginary axes, the unit circle
constexpr Rgb AsymptoteColor{0x808080};
constexpr Rgb FigureColor = ColorNavy;  // breakaway points, crossings, their labels
constexpr Rgb MarkedColor{0x0000FF};    // the poles of a chosen gain

// Sizes at scale 1, the picture's design size; every one is multiplied by the picture's scale.
constexpr int MarkerRadius = 4;
constexpr int DashOn = 6;
constexpr int DashOff = 4;
constexpr int GlyphAdvance = 7;  // the dot font: 5 x 7 cells, 7 pixels apart
constexpr int GlyphHeight = 7;

// The picture's scale (gText.scale, which UseWholeSurface sets from the surface's size), and a
// design length at that scale.
int Scale() {
    return DotScale();
}
int Scaled(int length) {
    return length * Scale();
}
int Advance() {
    return Scaled(GlyphAdvance);
}
int TextHeight() {
    return Scaled(GlyphHeight);
}
// The width of a text in pixels, its last column of dots the last.
int TextWidth(std::size_t characters) {
    return Advance() * static_cast<int>(characters) - Scaled(2);
}

bool Mono() {
    return gPlot.blackAndWhite;
}

Rgb LeaderColor() {
    return Mono() ? ColorBlack : Rgb{0x9090C8};
}

Rgb BranchColor(std::size_t branch) {
    if (Mono()) return ColorBlack;
    return Rgb{CurveColors[static_cast<std::size_t>(CurveColorIndex(static_cast<int>(branch) + 1))]};
}

// A pixel rectangle, edges included.
struct Box {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

bool Overlap(const Box& a, const Box& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Plane to surface pixels, unrounded.
double PixelX(const GraphState& g, double x) {
    return g.left + (x - g.xMin) * g.xScale;
}
double PixelY(const GraphState& g, double y) {
    return g.bottom + (y - g.yMin) * g.yScale;
}

int Round(double v) {
    return static_cast<int>(std::lround(std::clamp(v, -1e8, 1e8)));
}

// Liang-Barsky: the part of the segment inside the frame, false when there is none.
bool ClipToFrame(const GraphState& g, double& x0, double& y0, double& x1, double& y1) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - g.left, g.right - x0, y0 - g.top, g.bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const double ax = x0 + t0 * dx;
    const double ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

// A line between surface points (unrounded), clipped to the frame, both ends drawn.
void FrameLine(Canvas& s, const GraphState& g, double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    if (!ClipToFrame(g, x0, y0, x1, y1)) return;
    const int ax = Round(x0);
    const int ay = Round(y0);
    const int bx = Round(x1);
    const int by = Round(y1);
    s.MoveTo(ax, ay);
    s.LineTo(bx, by);
    if (s.GetPen().width <= 1) {
        s.SetPixel(bx, by, s.GetPen().color);
    } else {
        s.LineTo(bx + 1, by);
    }
}

void PlaneLine(Canvas& s, const GraphState& g, Root a, Root b) {
    FrameLine(s, g, PixelX(g, a.real()), PixelY(g, a.imag()), PixelX(g, b.real()), PixelY(g, b.imag()));
}

// Dashes along a clipped line, DashOn pixels drawn and DashOff left (times the scale), from the
// first end.
void DashedLine(Canvas& s, const GraphState& g, double x0, double y0, double x1, double y1) {
    if (!ClipToFrame(g, x0, y0, x1, y1)) return;
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (!(length > 0.0)) return;
    const double ux = (x1 - x0) / length;
    const double uy = (y1 - y0) / length;
    const int on = Scaled(DashOn);
    for (double d = 0.0; d < length; d += on + Scaled(DashOff)) {
        const double e = std::min(length, d + on);
        FrameLine(s, g, x0 + ux * d, y0 + uy * d, x0 + ux * e, y0 + uy * e);
    }
}

// A solid pen `width` pixels wide at scale 1, times the scale.
void Pen1(Canvas& s, Rgb color, int width = 1) {
    s.SetPen(Pen{color, Scaled(width), PenStyle::Solid, PenMode::Copy});
}

// Fills x in [left, right) and y in [top, bottom) with `color`; the brush is given back.
void Fill(Canvas& s, int left, int top, int right, int bottom, Rgb color) {
    const Brush saved = s.GetBrush();
    s.SetBrush(Brush{color, BrushStyle::Solid});
    s.FillRect(left, top, right, bottom);
    s.SetBrush(saved);
}

// The nice step (1, 2 or 5 times a power of ten) at or above `at`.
double NiceStep(double at) {
    const double decade = std::pow(10.0, std::floor(std::log10(at)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * decade >= at * (1.0 - 1e-12)) return m * decade;
    }
    return 10.0 * decade;
}

// The view: a grid step, the plane bounds as whole steps around `content`, and the frame in
// pixels with the same whole number of pixels per step on both axes.
struct Framing {
    double step = 1.0;
    long long ix0 = 0;  // bounds in steps
    long long ix1 = 1;
    long long iy0 = 0;
    long long iy1 = 1;
    int left = 0;
    int top = 0;
    int pixelsPerStep = 1;
};

// The widest tick label of the steps ix0..ix1, in pixels.
int WidestLabel(long long ix0, long long ix1, double step) {
    std::size_t widest = 1;
    for (long long i = ix0; i <= ix1; ++i) {
        widest =
            std::max(widest, FormatReal(TickLabelValue(static_cast<double>(i) * step, 0.0, step)).size());
    }
    return Advance() * static_cast<int>(widest);
}

// Among the nice steps, the one that shows the content largest while the tick labels of the x
// axis stay apart and the engine draws every grid line (at most 14 steps a side).
bool FrameView(const PlaneBox& content, const Box& area, Framing& out) {
    const int wp = area.right - area.left;
    const int hp = area.bottom - area.top;
    if (wp < Scaled(20) || hp < Scaled(20)) return false;
    double bw = content.xMax - content.xMin;
    double bh = content.yMax - content.yMin;
    const double size = std::max({bw, bh, 1e-300});
    bw = std::max(bw, size * 1e-6);
    bh = std::max(bh, size * 1e-6);
    const double unit = std::min(wp / bw, hp / bh);  // pixels per plane unit before rounding
    double step = NiceStep(std::max(wp, hp) / unit / 14.0);
    bool found = false;
    double bestUnit = 0.0;
    for (int attempt = 0; attempt < 8; ++attempt, step = NiceStep(step * 1.5)) {
        const double x0 = std::floor(content.xMin / step);
        const double x1 = std::ceil(content.xMax / step);
        const double y0 = std::floor(content.yMin / step);
        const double y1 = std::ceil(content.yMax / step);
        if (!(std::fabs(x0) < 1e15 && std::fabs(x1) < 1e15 && std::fabs(y0) < 1e15 && std::fabs(y1) < 1e15)) {
            return false;
        }
        const long long nxMin = std::max(1LL, static_cast<long long>(x1 - x0));
        const long long nyMin = std::max(1LL, static_cast<long long>(y1 - y0));
        const int perStep = static_cast<int>(std::min(wp / nxMin, hp / nyMin));
        if (perStep < Scaled(12)) continue;
        const long long nx = wp / perStep;
        const long long ny = hp / perStep;
        if (nx > 14 || ny > 14) continue;
        Framing f;
        f.step = step;
        f.ix0 = static_cast<long long>(x0) - (nx - nxMin) / 2;
        f.ix1 = f.ix0 + nx;
        f.iy0 = static_cast<long long>(y0) - (ny - nyMin) / 2;
        f.iy1 = f.iy0 + ny;
        if (perStep < WidestLabel(f.ix0, f.ix1, step) + Scaled(6)) continue;
        // A coarser step must show the content clearly larger to be preferred: the finer grid
        // reads better.
        const double shown = perStep / step;
        if (found && !(shown > bestUnit * 1.15)) continue;
        f.pixelsPerStep = perStep;
        f.left = area.left + static_cast<int>((wp - nx * perStep) / 2);
        f.top = area.top + static_cast<int>((hp - ny * perStep) / 2);
        out = f;
        bestUnit = shown;
        found = true;
    }
    return found;
}

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int CeilDiv(int a, int b) {
    return -FloorDiv(-a, b);
}

// A surface that keeps no pixels (a vector document) drawn through this one, which also draws a
// raster `factor` times coarser, so that the labels can be placed by what they would cover: the
// raster is the picture at scale 1 when the factor is the picture's scale.
class ShadowCanvas final : public Canvas {
public:
    ShadowCanvas(Canvas& target, int factor)
        : target_(target),
          factor_(std::max(factor, 1)),
          shadow_(CeilDiv(target.Width(), factor_), CeilDiv(target.Height(), factor_)) {}

    [[nodiscard]] int Width() const override { return target_.Width(); }
    [[nodiscard]] int Height() const override { return target_.Height(); }
    [[nodiscard]] const RasterCanvas& Shadow() const { return shadow_; }
    [[nodiscard]] int Factor() const { return factor_; }

    void SetPixel(int x, int y, Rgb color) override {
        target_.SetPixel(x, y, color);
        shadow_.SetPixel(FloorDiv(x, factor_), FloorDiv(y, factor_), color);
    }
    void LineTo(int x, int y) override {
        target_.SetPen(pen);
        target_.MoveTo(penX, penY);
        target_.LineTo(x, y);
        Pen coarse = pen;
        coarse.width = std::max(1, pen.width / factor_);
        shadow_.SetPen(coarse);
        shadow_.MoveTo(FloorDiv(penX, factor_), FloorDiv(penY, factor_));
        shadow_.LineTo(FloorDiv(x, factor_), FloorDiv(y, factor_));
        penX = x;
        penY = y;
    }
    void FillRect(int left, int top, int right, int bottom) override {
        target_.SetBrush(brush);
        target_.FillRect(left, top, right, bottom);
        shadow_.SetBrush(brush);
        shadow_.FillRect(FloorDiv(left, factor_), FloorDiv(top, factor_), CeilDiv(right, factor_),
                         CeilDiv(bottom, factor_));
    }
    void DrawText(const TextRun& run) override {
        target_.DrawText(run);
        TextRun coarse = run;
        coarse.x = FloorDiv(run.x, factor_);
        coarse.y = FloorDiv(run.y, factor_);
        coarse.scale = std::max(1, run.scale / factor_);
        shadow_.DrawText(coarse);
    }

private:
    Canvas& target_;
    int factor_;
    RasterCanvas shadow_;
};

// What covering the box would hide: 3 for each pixel of a branch or a marker, 1 for one of an
// axis or an asymptote, nothing for the background and the grid. A shadowed surface counts its
// raster's pixels under the box, each for as many as it stands for.
int InkIn(const Canvas& surface, const Box& b) {
    const auto* raster = dynamic_cast<const RasterCanvas*>(&surface);
    Box box = b;
    int weight = 1;
    if (const auto* shadowed = dynamic_cast<const ShadowCanvas*>(&surface)) {
        raster = &shadowed->Shadow();
        const int f = shadowed->Factor();
        box = Box{FloorDiv(b.left, f), FloorDiv(b.top, f), FloorDiv(b.right, f), FloorDiv(b.bottom, f)};
        weight = f * f;
    }
    if (raster == nullptr) return 0;
    int count = 0;
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const Rgb c = raster->Pixel(x, y);
            if (c == ColorWhite || c == GridColor || c == GridLabelColor) continue;
            count += c == AxisColor || c == AsymptoteColor ? 1 : 3;
        }
    }
    return count * weight;
}

// Places texts near their anchors so that none covers another, a marker or the legend, within
// the frame, covering as few drawn pixels as possible.
class LabelPlacer {
public:
    LabelPlacer(Canvas& surface, const GraphState& g) : surface_(surface), graph_(g) {}
    void Reserve(const Box& b) { taken_.push_back(b); }
    // True when the box, `pad` pixels wider all round, meets nothing placed or reserved.
    [[nodiscard]] bool Free(const Box& b, int pad) const {
        const Box padded{b.left - pad, b.top - pad, b.right + pad, b.bottom + pad};
        return std::none_of(taken_.begin(), taken_.end(), [&](const Box& t) { return Overlap(t, padded); });
    }

    // Writes the text at the best place around (x, y), `gap` pixels (at scale 1) away at least;
    // false (and nothing written) when no place is free.
    bool Place(int x, int y, const std::string& text, Rgb color, int gap = 6, bool leader = true) {
        const int s = Scale();
        const int w = TextWidth(text.size());
        const int h = TextHeight();
        gap *= s;
        Box best;
        long bestScore = -1;
        for (int ring = 0; ring < 4; ++ring) {
            const int d = gap + ring * Scaled(7);
            const int e = Scaled(2);
            const std::array<std::array<int, 2>, 8> offsets = {{{d, -d - h},
                                                                {-d - w, -d - h},
                                                                {d, d},
                                                                {-d - w, d},
                                                                {d + e, -h / 2},
                                                                {-d - e - w, -h / 2},
                                                                {-w / 2, -d - e - h},
                                                                {-w / 2, d + e}}};
            for (const auto& o : offsets) {
                const Box b{x + o[0], y + o[1], x + o[0] + w - 1, y + o[1] + h - 1};
                const int margin = Scaled(3);
                if (b.left < graph_.left + margin || b.right > graph_.right - margin ||
                    b.top < graph_.top + margin || b.bottom > graph_.bottom - margin) {
                    continue;
                }
                const Box padded{b.left - e, b.top - e, b.right + e, b.bottom + e};
                if (std::any_of(taken_.begin(), taken_.end(),
                                [&](const Box& t) { return Overlap(t, padded); })) {
                    continue;
                }
                // A place further out costs as much as covering a few pixels of a branch (the
                // pixels counted grow with the square of the scale).
                const long score = InkIn(surface_, padded) + 15L * s * s * ring;
                if (bestScore < 0 || score < bestScore) {
                    bestScore = score;
                    best = b;
                }
            }
            if (bestScore == 0) break;
        }
        if (bestScore < 0) return false;
        Fill(surface_, best.left - s, best.top - s, best.right + 1 + s, best.bottom + 1 + s,
             gPlot.backgroundColor);
        if (leader) {
            // A label set apart from its point is tied to it by a thin line.
            const int nx = std::clamp(x, best.left - s, best.right + s);
            const int ny = std::clamp(y, best.top - s, best.bottom + s);
            if (std::abs(nx - x) + std::abs(ny - y) > gap + Scaled(4)) {
                const double length = std::hypot(nx - x, ny - y);
                const double start = Scaled(4);
                const int sx = x + static_cast<int>(std::lround((nx - x) * start / length));
                const int sy = y + static_cast<int>(std::lround((ny - y) * start / length));
                const Pen saved = surface_.GetPen();
                surface_.SetPen(Pen{LeaderColor(), s, PenStyle::Solid, PenMode::Copy});
                surface_.MoveTo(sx, sy);
                surface_.LineTo(nx, ny);
                surface_.SetPen(saved);
            }
        }
        SetTextColor(color);
        SetTextLayout(TextLeft, TextTop, TextRightward);
        WriteText(surface_, best.left, best.top, text);
        taken_.push_back(Box{best.left - s, best.top - s, best.right + s, best.bottom + s});
        return true;
    }

private:
    Canvas& surface_;
    const GraphState& graph_;
    std::vector<Box> taken_;
};

// The pole marker: two diagonals MarkerRadius pixels each way from (x, y), each row two pixels
// wide from x (all times the scale), one rectangle a row.
void Cross(Canvas& s, int x, int y, Rgb color) {
    const int r = Scaled(MarkerRadius);
    const int w = Scaled(2);
    for (int k = -r; k <= r; ++k) {
        Fill(s, x + k, y + k, x + k + w, y + k + 1, color);
        Fill(s, x + k, y - k, x + k + w, y - k + 1, color);
    }
}

// The zero marker, a ring of radius r (at scale 1) two pixels thick, its inside cleared so that
// a branch arriving there stays readable.
void Ring(Canvas& s, int x, int y, int r, Rgb color) {
    const int scale = Scale();
    if (scale > 1) {
        // Row by row: the pixels whose centre lies within half a pixel of the ring's band.
        const int outer = r * scale;
        const double far = (outer + 0.5) * (outer + 0.5);
        const double near = (outer - 2.0 * scale + 0.5) * (outer - 2.0 * scale + 0.5);
        for (int dy = -outer; dy <= outer; ++dy) {
            const double left = far - static_cast<double>(dy) * dy;
            const int half = static_cast<int>(std::floor(std::sqrt(std::max(0.0, left))));
            const double inside = near - static_cast<double>(dy) * dy;
            const int hole = inside > 0.0 ? static_cast<int>(std::ceil(std::sqrt(inside))) - 1 : -1;
            if (hole >= 0) {
                Fill(s, x - hole, y + dy, x + hole + 1, y + dy + 1, gPlot.backgroundColor);
                Fill(s, x - half, y + dy, x - hole, y + dy + 1, color);
                Fill(s, x + hole + 1, y + dy, x + half + 1, y + dy + 1, color);
            } else {
                Fill(s, x - half, y + dy, x + half + 1, y + dy + 1, color);
            }
        }
        return;
    }
    // Midpoint circles of radii r - 1 and r.
    Fill(s, x - r + 1, y - r + 2, x + r, y + r - 1, gPlot.backgroundColor);
    Fill(s, x - r + 2, y - r + 1, x + r - 1, y + r, gPlot.backgroundColor);
    for (int rr = r - 1; rr <= r; ++rr) {
        int px = rr;
        int py = 0;
        int err = 1 - rr;
        while (px >= py) {
            for (const auto& [dx, dy] : std::array<std::array<int, 2>, 8>{{{px, py},
                                                                           {py, px},
                                                                           {-py, px},
                                                                           {-px, py},
                                                                           {-px, -py},
                                                                           {-py, -px},
                                                                           {py, -px},
                                                                           {px, -py}}}) {
                s.SetPixel(x + dx, y + dy, color);
            }
            ++py;
            if (err < 0) {
                err += 2 * py + 1;
            } else {
                --px;
                err += 2 * (py - px) + 1;
            }
        }
    }
}

// A filled diamond and a filled square of half-width r (at scale 1) about (x, y).
void Diamond(Canvas& s, int x, int y, int r, Rgb color) {
    r *= Scale();
    for (int dy = -r; dy <= r; ++dy) {
        const int half = r - std::abs(dy);
        Fill(s, x - half, y + dy, x + half + 1, y + dy + 1, color);
    }
}

void Square(Canvas& s, int x, int y, int r, Rgb color) {
    r *= Scale();
    Fill(s, x - r, y - r, x + r + 1, y + r + 1, color);
}

bool InsideFrame(const GraphState& g, int x, int y) {
    return g.left <= x && x <= g.right && g.top <= y && y <= g.bottom;
}

std::string GainText(double k) {
    return FormatRealDigits(3, k);
}

// The damping grid: rays from the origin and arcs about it (p), or the iso-damping spirals
// z = e^((-zeta + j·sqrt(1 - zeta²))·t) (z); labels of zeta where the rays leave the frame.
void DrawDampingGrid(Canvas& s, const GraphState& g, bool discrete, double step) {
    Pen1(s, GridColor);
    const double reach =
        4.0 * std::max({std::fabs(g.xMin), std::fabs(g.xMax), std::fabs(g.yMin), std::fabs(g.yMax)});
    for (int tenth = 1; tenth <= 9; ++tenth) {
        const double zeta = tenth / 10.0;
        const double along = std::sqrt(1.0 - zeta * zeta);
        if (!discrete) {
            // From one grid step out: nearer, the rays would merge into a blot round the origin.
            for (const double sign : {1.0, -1.0}) {
                const Root direction{-zeta, sign * along};
                PlaneLine(s, g, step * direction, reach * direction);
            }
        } else {
            const int segments = 90;
            Root previous{1.0, 0.0};
            for (int k = 1; k <= segments; ++k) {
                const double t = Pi * k / segments;
                const Root z = std::exp(Root{-zeta * t / along, t});
                PlaneLine(s, g, previous, z);
                PlaneLine(s, g, std::conj(previous), std::conj(z));
                previous = z;
            }
        }
    }
    if (!discrete) {
        // Iso-pulsation arcs at every grid step, in the left half-plane.
        const double corner =
            std::max(std::hypot(g.xMin, g.yMin),
                     std::max(std::hypot(g.xMin, g.yMax),
                              std::max(std::hypot(g.xMax, g.yMin), std::hypot(g.xMax, g.yMax))));
        const int arcs = std::min(60, static_cast<int>(corner / step));
        for (int k = 1; k <= arcs; ++k) {
            const double r = k * step;
            const int segments = 96;
            Root previous{0.0, r};
            for (int i = 1; i <= segments; ++i) {
                const Root z = std::polar(r, Pi / 2.0 + Pi * i / segments);
                PlaneLine(s, g, previous, z);
                previous = z;
            }
        }
    }
}

// The damping of each ray just inside the frame where the ray leaves it, the round values first;
// one that would touch another label or cover a drawn pixel is left out.
void DrawDampingLabels(Canvas& s, const GraphState& g, LabelPlacer& labels) {
    const double reach =
        4.0 * std::max({std::fabs(g.xMin), std::fabs(g.xMax), std::fabs(g.yMin), std::fabs(g.yMax)});
    struct Exit {
        int tenth;
        Root at;  // surface pixels
    };
    std::vector<Exit> exits;
    for (int tenth = 1; tenth <= 9; ++tenth) {
        const double zeta = tenth / 10.0;
        double x0 = PixelX(g, 0.0);
        double y0 = PixelY(g, 0.0);
        double x1 = PixelX(g, -zeta * reach);
        double y1 = PixelY(g, std::sqrt(1.0 - zeta * zeta) * reach);
        if (ClipToFrame(g, x0, y0, x1, y1)) exits.push_back({tenth, Root{x1, y1}});
    }
    for (const int tenth : {7, 5, 3, 9, 1, 8, 6, 4, 2}) {
        const auto exit =
            std::find_if(exits.begin(), exits.end(), [&](const Exit& e) { return e.tenth == tenth; });
        if (exit == exits.end()) continue;
        const std::string text = FormatRealDigits(2, tenth / 10.0);
        const int w = TextWidth(text.size());
        const int h = TextHeight();
        const int x = Round(exit->at.real());
        const int y = Round(exit->at.imag());
        const int one = Scale();
        const int in = Scaled(4);
        Box b;
        if (y <= g.top + one) {
            b = Box{x - w / 2, g.top + in, x - w / 2 + w - 1, g.top + in + h - 1};
        } else if (x <= g.left + one) {
            b = Box{g.left + in, y - h / 2, g.left + in + w - 1, y - h / 2 + h - 1};
        } else {
            continue;
        }
        if (b.left < g.left + Scaled(3) || b.right > g.right - Scaled(3) || !labels.Free(b, Advance())) {
            continue;
        }
        if (InkIn(s, Box{b.left - one, b.top - one, b.right + one, b.bottom + one}) > 0) {
            continue;
        }
        labels.Reserve(b);
        SetTextColor(GridLabelColor);
        SetTextLayout(TextLeft, TextTop, TextRightward);
        WriteText(s, b.left, b.top, text);
    }
}

// The damping of each iso-damping spiral (z) just right of where it crosses the positive
// imaginary axis, z = j·e^(-zeta·(pi/2)/sqrt(1 - zeta²)), the round values first; one that would
// touch another label or cover a drawn pixel is left out.
void DrawSpiralLabels(Canvas& s, const GraphState& g, LabelPlacer& labels) {
    for (const int tenth : {1, 3, 5, 7, 2, 4, 6, 8, 9}) {
        const double zeta = tenth / 10.0;
        const double r = std::exp(-zeta * (Pi / 2.0) / std::sqrt(1.0 - zeta * zeta));
        const int x = Round(PixelX(g, 0.0)) + Scaled(3);
        const int y = Round(PixelY(g, r));
        const std::string text = FormatRealDigits(2, zeta);
        const int w = TextWidth(text.size());
        const int h = TextHeight();
        const int margin = Scaled(3);
        const int one = Scale();
        const Box b{x, y - h / 2, x + w - 1, y - h / 2 + h - 1};
        if (b.left < g.left + margin || b.right > g.right - margin || b.top < g.top + margin ||
            b.bottom > g.bottom - margin || !labels.Free(b, Scaled(2))) {
            continue;
        }
        if (InkIn(s, Box{b.left - one, b.top - one, b.right + one, b.bottom + one}) > 0) {
            continue;
        }
        labels.Reserve(b);
        SetTextColor(GridLabelColor);
        SetTextLayout(TextLeft, TextTop, TextRightward);
        WriteText(s, b.left, b.top, text);
    }
}

void DrawAxes(Canvas& s, const GraphState& g, bool discrete) {
    Pen1(s, AxisColor);
    if (g.yMin <= 0.0 && 0.0 <= g.yMax) FrameLine(s, g, g.left, PixelY(g, 0.0), g.right, PixelY(g, 0.0));
    if (g.xMin <= 0.0 && 0.0 <= g.xMax) FrameLine(s, g, PixelX(g, 0.0), g.top, PixelX(g, 0.0), g.bottom);
    if (discrete) {
        const int segments = 180;
        for (int k = 0; k < segments; ++k) {
            PlaneLine(s, g, std::polar(1.0, 2.0 * Pi * k / segments),
                      std::polar(1.0, 2.0 * Pi * (k + 1) / segments));
        }
    }
}

// The frame, two pixels wide outside the plot rectangle, and ticks four pixels long inside it
// (times the scale).
void DrawFrame(Canvas& s, const GraphState& g, const Framing& f) {
    const Rgb color = Mono() ? ColorBlack : ColorSilver;
    s.SetPen(Pen{color, 1, PenStyle::Solid, PenMode::Copy});
    for (int k = 0; k < Scaled(2); ++k) {
        s.MoveTo(g.left - k, g.top - k);
        s.LineTo(g.right + k, g.top - k);
        s.LineTo(g.right + k, g.bottom + k);
        s.LineTo(g.left - k, g.bottom + k);
        s.LineTo(g.left - k, g.top - k);
    }
    Pen1(s, color);
    const int tick = Scaled(4);
    for (long long i = 1; i < f.ix1 - f.ix0; ++i) {
        const int x = g.left + static_cast<int>(i) * f.pixelsPerStep;
        s.MoveTo(x, g.bottom);
        s.LineTo(x, g.bottom - tick);
        s.MoveTo(x, g.top);
        s.LineTo(x, g.top + tick);
    }
    for (long long i = 1; i < f.iy1 - f.iy0; ++i) {
        const int y = g.bottom - static_cast<int>(i) * f.pixelsPerStep;
        s.MoveTo(g.left, y);
        s.LineTo(g.left + tick, y);
        s.MoveTo(g.right, y);
        s.LineTo(g.right - tick, y);
    }
}

void DrawAsymptotes(Canvas& s, const GraphState& g, const RootLocusFigures& f) {
    if (!f.centroid) return;
    Pen1(s, Mono() ? ColorBlack : AsymptoteColor);
    const double reach =
        4.0 * (std::fabs(g.xMax - g.xMin) + std::fabs(g.yMax - g.yMin)) + std::fabs(*f.centroid);
    for (const double angle : f.asymptoteAnglesDeg) {
        const Root end = Root{*f.centroid, 0.0} + std::polar(reach, angle * Pi / 180.0);
        DashedLine(s, g, PixelX(g, *f.centroid), PixelY(g, 0.0), PixelX(g, end.real()),
                   PixelY(g, end.imag()));
    }
}

// A polyline clipped to the frame: each joint drawn once, so that a thick pen keeps its width.
class Polyline {
public:
    Polyline(Canvas& s, const GraphState& g) : s_(s), g_(g) {}
    void To(Root z) {
        const double x = PixelX(g_, z.real());
        const double y = PixelY(g_, z.imag());
        if (started_) Segment(lastX_, lastY_, x, y);
        started_ = true;
        lastX_ = x;
        lastY_ = y;
    }
    void End() {
        if (drawing_) LastPoint();  // the one LineTo leaves out
        drawing_ = false;
        started_ = false;
    }

private:
    void Segment(double x0, double y0, double x1, double y1) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
            !ClipToFrame(g_, x0, y0, x1, y1)) {
            End();
            return;
        }
        const int ax = Round(x0);
        const int ay = Round(y0);
        const int bx = Round(x1);
        const int by = Round(y1);
        if (!drawing_ || ax != penX_ || ay != penY_) {
            if (drawing_) LastPoint();
            s_.MoveTo(ax, ay);
        }
        s_.LineTo(bx, by);
        drawing_ = true;
        penX_ = bx;
        penY_ = by;
    }

    // The pen's square at the pen position.
    void LastPoint() {
        const Pen& pen = s_.GetPen();
        if (pen.width <= 1) {
            s_.SetPixel(penX_, penY_, pen.color);
        } else {
            Fill(s_, penX_, penY_, penX_ + pen.width, penY_ + pen.width, pen.color);
        }
    }

    Canvas& s_;
    const GraphState& g_;
    bool started_ = false;
    bool drawing_ = false;
    double lastX_ = 0.0;
    double lastY_ = 0.0;
    int penX_ = 0;
    int penY_ = 0;
};

// On a raster, each branch as thin polylines shifted to the right by 0 .. 2s - 1 pixels and down
// by 1 .. 2s - 1 (s the scale; at scale 1: itself, one pixel to the right and one pixel lower): an
// even stroke of 2s pixels whatever the direction, where a wide pen would shift across the
// segment's major axis, which changes from one short segment to the next, and leave holes. A
// vector surface takes one polyline 2s pixels wide instead.
void DrawBranches(Canvas& s, const GraphState& g, const RootLocusFigures& f) {
    const int thickness = Scaled(2);
    std::vector<std::pair<int, int>> shifts{{0, 0}};
    if (dynamic_cast<const RasterCanvas*>(&s) != nullptr) {
        for (int k = 1; k < thickness; ++k) {
            shifts.emplace_back(k, 0);
            shifts.emplace_back(0, k);
        }
    }
    for (std::size_t b = 0; b < f.branches.size(); ++b) {
        const Rgb color = BranchColor(b);
        s.SetPen(Pen{color, shifts.size() > 1 ? 1 : thickness, PenStyle::Solid, PenMode::Copy});
        for (const auto& [dx, dy] : shifts) {
            GraphState shifted = g;
            shifted.left += dx;
            shifted.right += dx;
            shifted.top += dy;
            shifted.bottom += dy;
            Polyline line(s, shifted);
            for (const LocusPoint& p : f.branches[b]) line.To(p.value);
            line.End();
        }
    }
}

// "x poles  o zeros  -- asymptotes  <> separation (K)  [] limite (Kc)", with each marker drawn.
Box DrawLegend(Canvas& s, const RootLocusFigures& f, const LocusPictureOptions& options) {
    struct Item {
        int symbol;  // 0 cross, 1 ring, 2 dashes, 3 diamond, 4 square, 5 marked
        std::string text;
    };
    std::vector<Item> items{{0, "poles"}};
    if (!f.zeros.empty()) items.push_back({1, "zeros"});
    if (f.centroid) items.push_back({2, "asymptotes"});
    if (!f.breakaway.empty()) items.push_back({3, "separation (K)"});
    if (!f.crossings.empty()) items.push_back({4, "limite (Kc)"});
    if (!options.marked.empty()) {
        items.push_back(
            {5, options.markedGain ? "K = " + GainText(*options.markedGain) : std::string("K choisi")});
    }
    const PaintRect& area = gText.PaintArea;
    const auto itemWidth = [](const Item& item) {
        return Scaled(15) + Advance() * static_cast<int>(item.text.size());
    };
    const int gap = Scaled(10);
    // The items that fit on the line, the first ones first.
    int width = 0;
    std::size_t count = 0;
    for (; count < items.size(); ++count) {
        const int next = width + (count > 0 ? gap : 0) + itemWidth(items[count]);
        if (next > area.right - Scaled(4)) break;
        width = next;
    }
    items.resize(count);
    int x = std::max(Scaled(2), (area.right - width) / 2);
    const int y = area.bottom - Scaled(2) - TextHeight();
    const Box box{x - Scaled(2), y - Scaled(3), x + width + Scaled(2), area.bottom};
    const Rgb figure = Mono() ? ColorBlack : FigureColor;
    for (const Item& item : items) {
        const int cx = x + Scaled(5);
        const int cy = y + Scaled(3);
        switch (item.symbol) {
            case 0: Cross(s, cx - Scale(), cy, ColorBlack); break;
            case 1: Ring(s, cx, cy, MarkerRadius, ColorBlack); break;
            case 2: {
                // Two dashes, the pen's width centred on the row of the text's middle.
                Pen1(s, Mono() ? ColorBlack : AsymptoteColor);
                const int row = cy - (Scale() - 1) / 2;
                s.MoveTo(cx - Scaled(5), row);
                s.LineTo(cx - Scaled(1), row);
                s.MoveTo(cx + Scaled(2), row);
                s.LineTo(cx + Scaled(6), row);
                break;
            }
            case 3: Diamond(s, cx, cy, 3, figure); break;
            case 4: Square(s, cx, cy, 2, figure); break;
            default: Square(s, cx, cy, 3, Mono() ? ColorBlack : MarkedColor); break;
        }
        SetTextColor(Mono() ? ColorBlack : ColorNavy);
        SetTextLayout(TextLeft, TextTop, TextRightward);
        WriteText(s, x + Scaled(15), y, item.text);
        x += itemWidth(item) + gap;
    }
    return box;
}

}  // namespace

Root LocusPixelToPlane(const LocusView& view, int x, int y) {
    const GraphState& g = view.graph;
    return Root{g.xMin + (x - g.left) / g.xScale, g.yMin + (y - g.bottom) / g.yScale};
}

PixelPoint LocusPlaneToPixel(const LocusView& view, Root z) {
    return PixelPoint{Round(PixelX(view.graph, z.real())), Round(PixelY(view.graph, z.imag()))};
}

LocusView DrawRootLocus(Canvas& surface, const RootLocusFigures& figures,
                        const LocusPictureOptions& options) {
    const PlotSettings plotBefore = gPlot;
    const TextSettings textBefore = gText;
    const CurrentPlot currentBefore = gCurrentPlot;
    LocusView view;

    const int width = surface.Width();
    const int height = surface.Height();
    UseWholeSurface(surface);  // the paint area and the picture's scale
    // A surface without pixels is drawn through a raster that the labels' placement reads.
    std::optional<ShadowCanvas> shadowed;
    if (dynamic_cast<const RasterCanvas*>(&surface) == nullptr) shadowed.emplace(surface, Scale());
    Canvas& canvas = shadowed ? static_cast<Canvas&>(*shadowed) : surface;
    {
        const Brush saved = canvas.GetBrush();
        canvas.SetBrush(Brush{gPlot.backgroundColor, BrushStyle::Solid});
        canvas.FillRect(0, 0, width, height);
        canvas.SetBrush(saved);
    }
    const bool discrete = figures.kind == DiscreteKind;
    // Room for the title above, the labels of the y axis on the left and of the x axis and the
    // legend below.
    const Box area{std::min(Scaled(54), width / 5), Scaled(22), width - 1 - std::min(Scaled(14), width / 20),
                   height - 1 - Scaled(30)};
    Framing framing;
    PlaneBox content = options.zoom.value_or(figures.frame);
    if (content.xMin > content.xMax) std::swap(content.xMin, content.xMax);
    if (content.yMin > content.yMax) std::swap(content.yMin, content.yMax);
    if (!std::isfinite(content.xMin) || !std::isfinite(content.xMax) || !std::isfinite(content.yMin) ||
        !std::isfinite(content.yMax)) {
        content = figures.frame;
    }
    if (FrameView(content, area, framing)) {
        const double step = framing.step;
        const int frameRight =
            framing.left + static_cast<int>(framing.ix1 - framing.ix0) * framing.pixelsPerStep;
        const int frameBottom =
            framing.top + static_cast<int>(framing.iy1 - framing.iy0) * framing.pixelsPerStep;
        const double w = width - 1;
        const double h = height - 1;
        const std::string title = std::string("LIEU DES RACINES EN ") + (discrete ? "z" : "p") +
                                  (figures.sign == LocusSign::Positive ? ", K > 0" : ", K < 0");
        SetTitles(title, "", "");
        gPlot.decorations = true;
        gPlot.fillBackground = false;
        gPlot.gridColor = gPlot.backgroundColor;  // the engine's frame and grid are redrawn below
        gPlot.labelColor = Mono() ? ColorBlack : ColorNavy;
        SetTextColor(Mono() ? ColorBlack : ColorNavy);
        const double xMin = static_cast<double>(framing.ix0) * step;
        const double xMax = static_cast<double>(framing.ix1) * step;
        const double yMin = static_cast<double>(framing.iy0) * step;
        const double yMax = static_cast<double>(framing.iy1) * step;
        // One point outside the bounds: the engine draws the frame's labels and no curve.
        double outsideX[1] = {xMin - (xMax - xMin)};
        double outsideY[1] = {yMin - (yMax - yMin)};
        const PlotRequest request{
            .xMin = xMin,
            .xMax = xMax,
            .yMin = yMin,
            .yMax = yMax,
            .relLeft = framing.left / w,
            .relRight = frameRight / w,
            .relBottom = (h - frameBottom) / h,
            .relTop = (h - framing.top) / h,
            .first = 1,
            .last = 1,
            .xGrid = 1,
            .yGrid = 1,
            .xStep = step,
            .yStep = step,
            .xKind = AxisLinear + AxisGridLabels,
            .yKind = AxisLinear + AxisGridLabels,
        };
        NewDessine(canvas, request, outsideX, outsideY, TypeReal64);
        SaveGraphState(view.graph);
        const GraphState& g = view.graph;
        view.drawn = g.right > g.left && g.bottom > g.top && g.xScale > 0.0 && g.yScale < 0.0;
        if (view.drawn) {
            LabelPlacer labels(canvas, g);
            const Box legend = DrawLegend(canvas, figures, options);
            labels.Reserve(legend);
            // Every marker's place first, so that no label lands on one.
            const auto reserveAt = [&](Root z, int r) {
                const PixelPoint p = LocusPlaneToPixel(view, z);
                labels.Reserve(Box{p.x - r, p.y - r, p.x + r, p.y + r});
            };
            for (const RootGroup& p : figures.poles) reserveAt(p.value, Scaled(MarkerRadius + 2));
            for (const RootGroup& z : figures.zeros) reserveAt(z.value, Scaled(MarkerRadius + 2));
            for (const BreakawayPoint& b : figures.breakaway) reserveAt(b.point, Scaled(4));
            for (const LocusCrossing& c : figures.crossings) reserveAt(c.point, Scaled(4));

            DrawDampingGrid(canvas, g, discrete, step);
            DrawAxes(canvas, g, discrete);
            DrawAsymptotes(canvas, g, figures);
            DrawBranches(canvas, g, figures);

            const auto at = [&](Root z) { return LocusPlaneToPixel(view, z); };
            for (const RootGroup& p : figures.poles) {
                const PixelPoint q = at(p.value);
                if (!InsideFrame(g, q.x, q.y)) continue;
                Cross(canvas, q.x - Scale(), q.y, ColorBlack);
            }
            for (const RootGroup& z : figures.zeros) {
                const PixelPoint q = at(z.value);
                if (!InsideFrame(g, q.x, q.y)) continue;
                Ring(canvas, q.x, q.y, MarkerRadius, ColorBlack);
            }
            const Rgb figure = Mono() ? ColorBlack : FigureColor;
            for (const BreakawayPoint& b : figures.breakaway) {
                const PixelPoint q = at(b.point);
                if (InsideFrame(g, q.x, q.y)) Diamond(canvas, q.x, q.y, 3, figure);
            }
            for (const LocusCrossing& c : figures.crossings) {
                const PixelPoint q = at(c.point);
                if (InsideFrame(g, q.x, q.y)) Square(canvas, q.x, q.y, 2, figure);
            }
            for (const Root& m : options.marked) {
                const PixelPoint q = at(m);
                if (InsideFrame(g, q.x, q.y)) Square(canvas, q.x, q.y, 3, Mono() ? ColorBlack : MarkedColor);
            }
            // Multiplicities, then the gains, the lowest first.
            const auto multiplicity = [&](const RootGroup& r) {
                const PixelPoint q = at(r.value);
                if (r.multiplicity > 1 && InsideFrame(g, q.x, q.y)) {
                    labels.Place(q.x, q.y, FormatInt(r.multiplicity), ColorBlack, MarkerRadius + 2, false);
                }
            };
            for (const RootGroup& p : figures.poles) multiplicity(p);
            for (const RootGroup& z : figures.zeros) multiplicity(z);
            struct GainLabel {
                Root point;
                std::string text;
                double gain;
            };
            std::vector<GainLabel> gains;
            for (const BreakawayPoint& b : figures.breakaway) {
                if (b.point.imag() >= 0.0) gains.push_back({b.point, "K = " + GainText(b.gain), b.gain});
            }
            for (const LocusCrossing& c : figures.crossings) {
                if (c.point.imag() >= 0.0) gains.push_back({c.point, "Kc = " + GainText(c.gain), c.gain});
            }
            std::stable_sort(gains.begin(), gains.end(), [](const GainLabel& a, const GainLabel& b) {
                return std::fabs(a.gain) < std::fabs(b.gain);
            });
            for (const GainLabel& l : gains) {
                const PixelPoint q = at(l.point);
                if (InsideFrame(g, q.x, q.y)) labels.Place(q.x, q.y, l.text, figure);
            }
            if (discrete) {
                DrawSpiralLabels(canvas, g, labels);
            } else {
                DrawDampingLabels(canvas, g, labels);
            }
            DrawFrame(canvas, g, framing);
        }
    }

    gPlot = plotBefore;
    gText = textBefore;
    gCurrentPlot = currentBefore;
    return view;
}

std::string ExportLocusPicture(const RootLocusFigures& figures, const LocusPictureOptions& options, int width,
                               int height, const std::string& path, ChunkWriter write) {
    RasterCanvas surface(width, height);
    if (!DrawRootLocus(surface, figures, options).drawn) return std::string(WriteFailureText);
    return WritePngFile(surface, path, write);
}

}  // namespace qor
