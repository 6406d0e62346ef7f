// tests/plot/PlotTestSupport.h — fixture and pixel helpers shared by the plotting tests.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "plot/Canvas.h"
#include "plot/DotFont.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "tests/support/TestSupport.h"

namespace qor {

inline void PrintTo(const Rgb& color, std::ostream* os) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#000000";
    for (int i = 0; i < 6; ++i) text[6 - i] = digits[(color.value >> (4 * i)) & 0xF];
    *os << text;
}

inline void PrintTo(const PixelPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace test {

// The fixture of the plotting suites (QorTest resets the text and plot settings, the current
// plot and the plot window's state).
class PlotTest : public QorTest {};

struct Px {
    int x;
    int y;
    friend bool operator==(const Px&, const Px&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Px& p) {
        return os << "(" << p.x << ", " << p.y << ")";
    }
};

// Every pixel that differs from `background`, in row-major order.
inline std::vector<Px> InkedPixels(const RasterCanvas& c, Rgb background = ColorWhite) {
    std::vector<Px> inked;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            if (c.Pixel(x, y) != background) inked.push_back({x, y});
        }
    }
    return inked;
}

// Pixels of exactly `color` inside the rectangle [x0, x1] x [y0, y1].
inline int CountColor(const RasterCanvas& c, Rgb color, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) count += c.Pixel(x, y) == color ? 1 : 0;
    }
    return count;
}

// The rectangle as text, '#' for pixels that differ from `background`, one line per row.
inline std::string Picture(const RasterCanvas& c, int x0, int y0, int width, int height,
                           Rgb background = ColorWhite) {
    std::string text;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) text += c.Pixel(x, y) == background ? '.' : '#';
        text += '\n';
    }
    return text;
}

// Sorted list of pixels, for comparing sets.
inline std::vector<Px> Sorted(std::vector<Px> pixels) {
    std::sort(pixels.begin(), pixels.end(),
              [](const Px& a, const Px& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return pixels;
}

}  // namespace test
}  // namespace qor
