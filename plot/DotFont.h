// plot/DotFont.h — the built-in 5x7 dot font, the text settings and the paint area.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "plot/Canvas.h"

namespace qor {

// A pixel rectangle, all four edges included.
struct PaintRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend constexpr bool operator==(const PaintRect&, const PaintRect&) = default;
};

// Horizontal alignment: where the reference point is along the text.
inline constexpr std::int32_t TextLeft = 0;
inline constexpr std::int32_t TextRight = 1;
inline constexpr std::int32_t TextCentre = 4;
// Vertical alignment (TextCentre = 4 also means the middle).
inline constexpr std::int32_t TextBottom = 2;
inline constexpr std::int32_t TextTop = 3;
// Direction: left to right; right to left upside down; downwards turned a quarter clockwise;
// upwards turned a quarter counter-clockwise. Any other code writes left to right.
inline constexpr std::int32_t TextRightward = 0;
inline constexpr std::int32_t TextLeftward = 1;
inline constexpr std::int32_t TextDownward = 2;
inline constexpr std::int32_t TextUpward = 3;

// The process-wide text settings. `PaintArea` is normally 0, 0, width - 1, height - 1 of the
// surface; the repaint routines assign it before drawing, glyphs are clipped against it and the
// plot engine places its rectangles inside it. `scale` is the whole factor of the picture being
// drawn (the repaint routines assign it too, see PictureScale): each dot of the font is a
// scale x scale square, every distance of a layout is `scale` times longer, and the plot engine's
// lines are `scale` times wider; values below 1 count as 1.
struct TextSettings {
    PaintRect PaintArea{};
    Rgb color = ColorBlue;
    std::int32_t hAlign = TextLeft;
    std::int32_t vAlign = TextBottom;
    std::int32_t direction = TextRightward;
    std::int32_t scale = 1;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};
extern TextSettings gText;
void ResetTextSettings();

// gText.scale, at least 1.
[[nodiscard]] int DotScale();

// Glyphs of characters 32..127, one byte per column from left to right; bit 6 is the top row
// and bit 0 the bottom row. Character 64 is drawn as a small raised circle (the degree sign),
// 126 is an arrow pointing right, 127 an arrow pointing left.
inline constexpr int GlyphCount = 96;
extern const std::array<std::array<std::uint8_t, 5>, GlyphCount> GlyphTable;

// Index into GlyphTable of a Windows-1252 character: code - 32, or 32 (the degree-sign glyph)
// for every code outside 32..127, so "°", "é" and "ø" each draw one degree sign.
[[nodiscard]] int GlyphIndex(char character);

void SetTextColor(Rgb color);
void SetTextLayout(std::int32_t horizontal, std::int32_t vertical, std::int32_t direction);

// Draws one 5x7 glyph whose cell starts at (x, y). The whole glyph is skipped when x < 0,
// y < 0, x > PaintArea.right - 4 or y > PaintArea.bottom - 6, whatever the direction.
void DrawGlyph(Canvas& surface, int x, int y, Rgb color, std::int32_t direction, char character);

// Draws at most 255 characters with the text colour and layout, (x, y) being the reference
// point. Each glyph advances 7 pixels; glyphs that would leave the paint area are skipped whole
// (the test of DrawGlyph, on a cell 5 x scale by 7 x scale). The glyphs that stay are one run
// (their cells follow each other), drawn by the surface's DrawText. At scale s the text is the
// one of scale 1 magnified s times, each dot an s x s square, each offset of the layout and the
// advance s times longer, and kept on its side of the reference point: left (top) aligned text
// starts on the reference column (row), right (bottom) aligned text ends on it, and centred text,
// moved back by (s - 1) / 2 pixels, straddles it.
void WriteText(Canvas& surface, int x, int y, std::string_view text);

// Nudges (x, y) by a pixel or three (times the scale) according to the layout, then writes
// FormatReal(value) (current RealDigits).
void WriteNumber(Canvas& surface, int x, int y, double value);

}  // namespace qor
