// tests/responses/PlotResponsesTest.h — fixture and glyph check of the frequency and time drawings.
#pragma once

#include <gtest/gtest.h>

#include "plot/DotFont.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "tests/plot/PlotTestSupport.h"
#include "tests/responses/ResponsesTest.h"

namespace qor::test {

inline constexpr Rgb Green{0x008000};
inline constexpr Rgb Purple{0x800080};
inline constexpr Rgb Aqua{0x00FFFF};

// Clean results (QorTest resets the text and plot settings and the plot window's state).
class PlotResponsesTest : public ResponsesTest {
protected:
    // The repaints set the titles and the paint area of what they draw.
    void TearDown() override {
        ResetPlotSettings();
        ResetTextSettings();
        ResponsesTest::TearDown();
    }
};

// The glyph of `c` drawn left to right with its cell at (x, y): every lit dot in `color`, no
// dark dot of the cell in it.
inline ::testing::AssertionResult GlyphAt(const RasterCanvas& s, int x, int y, char c, Rgb color) {
    const auto& columns = GlyphTable[static_cast<std::size_t>(GlyphIndex(c))];
    for (int col = 0; col < 5; ++col) {
        for (int bit = 0; bit < 7; ++bit) {
            const bool lit = (columns[static_cast<std::size_t>(col)] >> bit) & 1;
            const Rgb seen = s.Pixel(x + col, y + 6 - bit);
            if (lit != (seen == color)) {
                return ::testing::AssertionFailure()
                       << "glyph '" << c << "' at (" << x << ", " << y << "): dot (" << x + col << ", "
                       << y + 6 - bit << ") is " << std::hex << seen.value;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Pixels of `color` in column x between rows y0 and y1.
inline int ColumnCount(const RasterCanvas& s, int x, int y0, int y1, Rgb color) {
    return CountColor(s, color, x, y0, x, y1);
}

}  // namespace qor::test
