// plot/Canvas.cpp — pixel, line and fill operations of the raster surface.
#include "plot/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace qor {

namespace {

// Keeps the top byte of every stored pixel at 0. It matters most for inversion, where the
// complement of 0x0000FF would otherwise be 0xFFFFFF00 instead of 0xFFFF00.
constexpr std::uint32_t ColorMask = 0xFFFFFF;

}  // namespace

RasterCanvas::RasterCanvas(int w, int h, Rgb background) {
    Resize(w, h, background);
}

void RasterCanvas::Resize(int newWidth, int newHeight, Rgb background) {
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    // The product is formed in size_t because it could overflow an int. Every pixel now holds the
    // same colour, so uniformColor takes it and the dirty rectangle becomes empty.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                  background.value & ColorMask);
    uniformColor = background.value & ColorMask;
    dirtyLeft = dirtyTop = dirtyRight = dirtyBottom = 0;
}

// Takes long long so that callers can add margins to any int coordinate without overflow; after
// clipping, the values fit an int again. The dirty area is one bounding box: touching pixels (2,
// 2) and (10, 5) marks columns 2..10 of rows 2..5. Marking too much only costs a skipped shortcut,
// while marking too little would let FillRect leave wrong pixels behind.
void RasterCanvas::Touch(long long x0, long long y0, long long x1, long long y1) {
    x0 = std::max(x0, 0LL);
    y0 = std::max(y0, 0LL);
    x1 = std::min<long long>(x1, width);
    y1 = std::min<long long>(y1, height);
    if (x0 >= x1 || y0 >= y1) return;
    // An empty rectangle is replaced, not extended: a union with its zero corners would stretch
    // the dirty area to the top-left pixel.
    if (dirtyLeft >= dirtyRight || dirtyTop >= dirtyBottom) {
        dirtyLeft = static_cast<int>(x0);
        dirtyTop = static_cast<int>(y0);
        dirtyRight = static_cast<int>(x1);
        dirtyBottom = static_cast<int>(y1);
        return;
    }
    dirtyLeft = std::min(dirtyLeft, static_cast<int>(x0));
    dirtyTop = std::min(dirtyTop, static_cast<int>(y0));
    dirtyRight = std::max(dirtyRight, static_cast<int>(x1));
    dirtyBottom = std::max(dirtyBottom, static_cast<int>(y1));
}

void RasterCanvas::Clear(Rgb background) {
    std::fill(pixels.begin(), pixels.end(), background.value & ColorMask);
    uniformColor = background.value & ColorMask;
    dirtyLeft = dirtyTop = dirtyRight = dirtyBottom = 0;
}

void RasterCanvas::SetPixel(int x, int y, Rgb color) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // The right and bottom bounds are exclusive, hence the added 1, done in long long.
    Touch(x, y, x + 1LL, y + 1LL);
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
        color.value & ColorMask;
}

Rgb RasterCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return ColorBlack;
    return Rgb{
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]};
}

void RasterCanvas::FillRect(int left, int top, int right, int bottom) {
    if (brush.style == BrushStyle::Clear) return;
    const int x0 = std::max(left, 0);
    const int x1 = std::min(right, width);
    const int y0 = std::max(top, 0);
    const int y1 = std::min(bottom, height);
    // Also catches inverted rectangles and those wholly outside the surface.
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t value = brush.color.value & ColorMask;
    // A rectangle nothing has touched since the surface was cleared to this colour (the frame
    // of a drawing on a freshly erased surface) already holds it.
    const bool untouched = x1 <= dirtyLeft || x0 >= dirtyRight || y1 <= dirtyTop || y0 >= dirtyBottom ||
                           dirtyLeft >= dirtyRight || dirtyTop >= dirtyBottom;
    // Both conditions are needed: an untouched area still has to be filled when the brush differs
    // from the uniform colour.
    if (untouched && value == uniformColor) return;
    Touch(x0, y0, x1, y1);
    for (int y = y0; y < y1; ++y) {
        auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        std::fill(row + x0, row + x1, value);
    }
}

void RasterCanvas::LineTo(int x, int y) {
    const int x0 = penX;
    const int y0 = penY;
    // The pen moves before anything is drawn, so it ends at (x, y) even when the line is empty or
    // wholly clipped.
    penX = x;
    penY = y;
    const int lines = std::max(pen.width, 1);
    // The major axis is not known yet, so room for the side-by-side lines is added on both axes,
    // with one pixel of margin around. A line from (2, 3) to (10, 3) of width 1 marks columns
    // 1..11 and rows 2..4.
    Touch(std::min(x0, x) - 1LL, std::min(y0, y) - 1LL, std::max(x0, x) + 1LL + lines,
          std::max(y0, y) + 1LL + lines);
    const long long adx = std::llabs(static_cast<long long>(x) - x0);
    const long long ady = std::llabs(static_cast<long long>(y) - y0);
    // The w lines of a wide pen take the same steps, shifted along the minor axis: one walk draws
    // them all.
    if (pen.style == PenStyle::Solid) {
        DrawThinLine(x0, y0, x, y, lines);
        return;
    }
    DrawPatternedLine(x0, y0, x, y, lines, PatternMask(pen.style, lines), patternPosition);
    // Advances by the full length of the line, clipped steps included, so the dashes of a polyline
    // do not depend on how much of it is visible.
    patternPosition += std::max(adx, ady);
}

namespace {

// The pixel loop of one line, one copy per major axis and pen mode.
template <bool MajorIsX, bool Invert>
void WalkLine(std::uint32_t* pixels, long long stride, long long major, int majorStep, long long minor,
              int minorStep, long long minorSize, long long steps, long long remainder, long long twoMinor,
              long long twoMajor, std::uint32_t value) {
    // The major coordinate needs no test because PlaceLine has already cut the steps to the
    // surface; the minor one can still lie outside and is tested at each step.
    for (long long i = 0; i < steps; ++i) {
        if (minor >= 0 && minor < minorSize) {
            std::uint32_t& pixel = MajorIsX ? pixels[minor * stride + major] : pixels[major * stride + minor];
            pixel = Invert ? (~pixel & ColorMask) : value;
        }
        major += majorStep;
        remainder += twoMinor;
        // One subtraction is enough, since twoMinor never exceeds twoMajor and the remainder was
        // below twoMajor before the addition.
        if (remainder >= twoMajor) {
            remainder -= twoMajor;
            minor += minorStep;
        }
    }
}

// The same loop for `lines` lines side by side: at each step the pixels minor..minor + lines - 1.
template <bool MajorIsX, bool Invert>
void WalkWideLine(std::uint32_t* pixels, long long stride, long long major, int majorStep, long long minor,
                  int minorStep, long long minorSize, long long steps, long long remainder,
                  long long twoMinor, long long twoMajor, std::uint32_t value, int lines) {
    const long long minorStride = MajorIsX ? stride : 1;
    for (long long i = 0; i < steps; ++i) {
        // Clips the band across the line: with minor = -2 and four lines, only the pixels 0 and 1
        // are drawn.
        const long long from = std::max(minor, 0LL);
        const long long to = std::min(minor + lines, minorSize);
        std::uint32_t* pixel = MajorIsX ? pixels + from * stride + major : pixels + major * stride + from;
        for (long long m = from; m < to; ++m, pixel += minorStride)
            *pixel = Invert ? (~*pixel & ColorMask) : value;
        major += majorStep;
        remainder += twoMinor;
        if (remainder >= twoMajor) {
            remainder -= twoMajor;
            minor += minorStep;
        }
    }
}

// The steps of one line that lie on the surface: the first is step `first` of the line, at
// (major, minor) with `remainder`; see DrawThinLine.
struct LineSteps {
    bool majorIsX = true;
    long long major = 0;
    long long minor = 0;
    int majorStep = 1;
    int minorStep = 1;
    long long minorSize = 0;
    long long first = 0;
    long long steps = 0;
    long long remainder = 0;
    long long twoMinor = 0;
    long long twoMajor = 0;
};

// False when no step of the line lies on a width x height surface.
bool PlaceLine(int x0, int y0, int x1, int y1, int width, int height, LineSteps& s) {
    // Differences are taken in long long because two int coordinates can lie further apart than an
    // int can hold.
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const long long adx = std::llabs(dx);
    const long long ady = std::llabs(dy);
    if (adx == 0 && ady == 0) return false;

    // Walk the major axis; after i steps the minor distance from the start is
    // floor((2 i dMinor + dMajor) / (2 dMajor)), the pixel nearest the ideal line, kept
    // incrementally through `remainder`.
    s.majorIsX = adx >= ady;
    const long long major0 = s.majorIsX ? x0 : y0;
    const long long minor0 = s.majorIsX ? y0 : x0;
    const long long dMajor = s.majorIsX ? adx : ady;
    const long long dMinor = s.majorIsX ? ady : adx;
    s.majorStep = (s.majorIsX ? dx : dy) > 0 ? 1 : -1;
    // For a line parallel to the major axis this gives -1, which has no effect: twoMinor is 0, so
    // the remainder never reaches twoMajor.
    s.minorStep = (s.majorIsX ? dy : dx) > 0 ? 1 : -1;
    const long long majorSize = s.majorIsX ? width : height;
    s.minorSize = s.majorIsX ? height : width;

    // Only the steps whose major coordinate lies on the surface are walked, so a line with
    // far-away ends costs no more than one across the surface.
    long long iBegin = 0;
    long long iEnd = dMajor;
    // The steps kept are iBegin up to but not including iEnd. From x = -5 to 20 on a width of 10,
    // they are 5..14, giving x = 0..9. From x = 12 down to 0, they are 3..11, giving x = 9..1,
    // with the end pixel left out as usual.
    if (s.majorStep > 0) {
        iBegin = std::max(iBegin, -major0);
        iEnd = std::min(iEnd, majorSize - major0);
    } else {
        iBegin = std::max(iBegin, major0 - majorSize + 1);
        iEnd = std::min(iEnd, major0 + 1);
    }
    if (iBegin >= iEnd) return false;

    s.twoMajor = 2 * dMajor;
    s.twoMinor = 2 * dMinor;
    long long minorOffset = 0;
    // Starting at half of twoMajor rounds to the nearest pixel. From (0, 0) to (5, 2), the
    // remainder starts at 5, gains 4 per step and wraps at 10, so x = 0..4 gets y = 0, 0, 1, 1, 2.
    s.remainder = dMajor;
    if (iBegin > 0) {
        // Jumps to the state the walk would have after iBegin steps, so a clipped line covers the
        // same pixels as the whole one. In the (5, 2) example, two steps give 13, hence offset 1
        // and remainder 3. The product can exceed 64 bits for ends at opposite extremes of int, so
        // it is formed in 128.
        const __int128 start = static_cast<__int128>(2) * iBegin * dMinor + dMajor;
        minorOffset = static_cast<long long>(start / s.twoMajor);
        s.remainder = static_cast<long long>(start % s.twoMajor);
    }
    s.major = major0 + s.majorStep * iBegin;
    s.minor = minor0 + s.minorStep * minorOffset;
    s.first = iBegin;
    s.steps = iEnd - iBegin;
    return true;
}

}  // namespace

std::span<const int> DashPattern(PenStyle style) {
    // The arrays are static because the returned span only points to them.
    static constexpr int Dash[] = {6, 3};
    static constexpr int Dot[] = {1, 2};
    static constexpr int DashDot[] = {6, 2, 1, 2};
    switch (style) {
        case PenStyle::Dash: return Dash;
        case PenStyle::Dot: return Dot;
        case PenStyle::DashDot: return DashDot;
        default: return {};
    }
}

std::vector<bool> RasterCanvas::PatternMask(PenStyle style, int width) {
    std::vector<bool> mask;
    bool drawn = true;
    for (const int length : DashPattern(style)) {
        // Dot at width 2 gives two flags set and four clear. Each pattern has an even number of
        // lengths, so a period ends with a gap and the next one starts drawn.
        mask.insert(mask.end(), static_cast<std::size_t>(length) * static_cast<std::size_t>(width), drawn);
        drawn = !drawn;
    }
    // A style without a pattern still gets one flag, so the mask length used as a divisor in
    // DrawPatternedLine is never 0.
    if (mask.empty()) mask.push_back(true);
    return mask;
}

void RasterCanvas::DrawThinLine(int x0, int y0, int x1, int y1, int lines) {
    LineSteps s;
    if (!PlaceLine(x0, y0, x1, y1, width, height, s)) return;
    std::uint32_t* data = pixels.data();
    const std::uint32_t value = pen.color.value & ColorMask;
    const long long stride = width;
    // Pen mode and major axis are settled here, once per line, by choosing a template instance, so
    // the pixel loops do not test them again.
    const bool invert = pen.mode == PenMode::Invert;
    if (lines > 1) {
        if (s.majorIsX) {
            (invert ? WalkWideLine<true, true>
                    : WalkWideLine<true, false>)(data, stride, s.major, s.majorStep, s.minor, s.minorStep,
                                                 s.minorSize, s.steps, s.remainder, s.twoMinor, s.twoMajor,
                                                 value, lines);
        } else {
            (invert ? WalkWideLine<false, true>
                    : WalkWideLine<false, false>)(data, stride, s.major, s.majorStep, s.minor, s.minorStep,
                                                  s.minorSize, s.steps, s.remainder, s.twoMinor, s.twoMajor,
                                                  value, lines);
        }
        return;
    }
    if (s.majorIsX) {
        (invert ? WalkLine<true, true> : WalkLine<true, false>)(data, stride, s.major, s.majorStep, s.minor,
                                                                s.minorStep, s.minorSize, s.steps,
                                                                s.remainder, s.twoMinor, s.twoMajor, value);
    } else {
        (invert ? WalkLine<false, true> : WalkLine<false, false>)(data, stride, s.major, s.majorStep, s.minor,
                                                                  s.minorStep, s.minorSize, s.steps,
                                                                  s.remainder, s.twoMinor, s.twoMajor, value);
    }
}

void RasterCanvas::DrawPatternedLine(int x0, int y0, int x1, int y1, int lines, const std::vector<bool>& mask,
                                     long long start) {
    LineSteps s;
    if (!PlaceLine(x0, y0, x1, y1, width, height, s)) return;
    const auto period = static_cast<long long>(mask.size());
    // Steps cut off before the surface still count in the pattern. With a dash mask of 9 flags,
    // start 7 and first 5, drawing begins at position 3, inside the dash.
    long long position = (start + s.first) % period;
    const bool invert = pen.mode == PenMode::Invert;
    const std::uint32_t value = pen.color.value & ColorMask;
    const auto stride = static_cast<long long>(width);
    for (long long i = 0; i < s.steps; ++i) {
        if (mask[static_cast<std::size_t>(position)]) {
            const long long to = std::min(s.minor + lines, s.minorSize);
            for (long long m = std::max(s.minor, 0LL); m < to; ++m) {
                const long long index = s.majorIsX ? m * stride + s.major : s.major * stride + m;
                std::uint32_t& pixel = pixels[static_cast<std::size_t>(index)];
                pixel = invert ? (~pixel & ColorMask) : value;
            }
        }
        // The position and the coordinates advance on gap steps too; only the drawing is skipped.
        if (++position == period) position = 0;
        s.major += s.majorStep;
        s.remainder += s.twoMinor;
        if (s.remainder >= s.twoMajor) {
            s.remainder -= s.twoMajor;
            s.minor += s.minorStep;
        }
    }
}

}  // namespace qor
