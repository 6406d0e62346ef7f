// plot/DotFont.cpp — glyph table and the three text routines of the dot font.
#include "plot/DotFont.h"

#include <algorithm>

#include "core/Text.h"

namespace qor {

// Lays out text in a 5x7 dot font and draws it on a Canvas, using process-wide settings that must
// be in place before the call. WriteNumber nudges the reference point and passes the formatted
// value to WriteText, which turns alignment, direction and scale into a start position, drops the
// glyphs outside the paint area and hands the rest to Canvas::DrawText as one run. DrawText works
// from the run alone, without reading the settings or clipping. It shares the dot drawing with
// DrawGlyph, which places a single glyph at scale 1.
TextSettings gText;

// The paint area goes back to 0, 0, 0, 0 as well, where no glyph fits, so it must be assigned
// again before text shows.
void ResetTextSettings() {
    gText = TextSettings{};
}

int DotScale() {
    return std::max(gText.scale, 1);
}

// Entries are in order of character code from 32, as GlyphIndex expects, so none can be inserted
// or moved. Entry 32 also stands in for characters outside the table.
const std::array<std::array<std::uint8_t, 5>, GlyphCount> GlyphTable{{
    {{0x00, 0x00, 0x00, 0x00, 0x00}},  // 32 blank
    {{0x00, 0x00, 0x79, 0x00, 0x00}},  // 33 '!'
    {{0x00, 0x70, 0x00, 0x70, 0x00}},  // 34 '"'
    {{0x14, 0x7F, 0x14, 0x7F, 0x14}},  // 35 '#'
    {{0x12, 0x2A, 0x7F, 0x2A, 0x24}},  // 36 '$'
    {{0x62, 0x64, 0x08, 0x13, 0x23}},  // 37 '%'
    {{0x36, 0x49, 0x55, 0x22, 0x05}},  // 38 '&'
    {{0x00, 0x00, 0x50, 0x60, 0x00}},  // 39 '''
    {{0x00, 0x00, 0x1C, 0x22, 0x41}},  // 40 '('
    {{0x00, 0x00, 0x41, 0x22, 0x1C}},  // 41 ')'
    {{0x14, 0x08, 0x3E, 0x08, 0x14}},  // 42 '*'
    {{0x08, 0x08, 0x3E, 0x08, 0x08}},  // 43 '+'
    {{0x00, 0x00, 0x05, 0x06, 0x00}},  // 44 ','
    {{0x10, 0x10, 0x10, 0x10, 0x10}},  // 45 '-'
    {{0x00, 0x00, 0x06, 0x06, 0x00}},  // 46 '.'
    {{0x04, 0x08, 0x10, 0x20, 0x40}},  // 47 '/'
    {{0x3E, 0x45, 0x49, 0x51, 0x3E}},  // 48 '0'
    {{0x00, 0x21, 0x7F, 0x01, 0x00}},  // 49 '1'
    {{0x21, 0x43, 0x45, 0x49, 0x31}},  // 50 '2'
    {{0x42, 0x41, 0x51, 0x69, 0x46}},  // 51 '3'
    {{0x0C, 0x14, 0x24, 0x7F, 0x04}},  // 52 '4'
    {{0x72, 0x51, 0x51, 0x51, 0x4E}},  // 53 '5'
    {{0x1E, 0x29, 0x49, 0x49, 0x06}},  // 54 '6'
    {{0x40, 0x47, 0x48, 0x50, 0x60}},  // 55 '7'
    {{0x36, 0x49, 0x49, 0x49, 0x36}},  // 56 '8'
    {{0x30, 0x49, 0x49, 0x4A, 0x3C}},  // 57 '9'
    {{0x00, 0x00, 0x36, 0x36, 0x00}},  // 58 ':'
    {{0x00, 0x00, 0x35, 0x36, 0x00}},  // 59 ';'
    {{0x08, 0x14, 0x22, 0x41, 0x00}},  // 60 '<'
    {{0x18, 0x18, 0x18, 0x18, 0x18}},  // 61 '='
    {{0x00, 0x41, 0x22, 0x14, 0x08}},  // 62 '>'
    {{0x20, 0x40, 0x45, 0x48, 0x30}},  // 63 '?'
    {{0x00, 0x30, 0x48, 0x48, 0x30}},  // 64 degree sign
    {{0x3F, 0x44, 0x44, 0x44, 0x3F}},  // 65 'A'
    {{0x7F, 0x49, 0x49, 0x49, 0x36}},  // 66 'B'
    {{0x3E, 0x41, 0x41, 0x41, 0x22}},  // 67 'C'
    {{0x7F, 0x41, 0x41, 0x22, 0x1C}},  // 68 'D'
    {{0x7F, 0x49, 0x49, 0x49, 0x49}},  // 69 'E'
    {{0x7F, 0x48, 0x48, 0x48, 0x40}},  // 70 'F'
    {{0x3E, 0x41, 0x49, 0x49, 0x2F}},  // 71 'G'
    {{0x7F, 0x08, 0x08, 0x08, 0x7F}},  // 72 'H'
    {{0x00, 0x41, 0x7F, 0x41, 0x00}},  // 73 'I'
    {{0x02, 0x01, 0x41, 0x7E, 0x40}},  // 74 'J'
    {{0x7F, 0x08, 0x14, 0x22, 0x41}},  // 75 'K'
    {{0x7F, 0x01, 0x01, 0x01, 0x01}},  // 76 'L'
    {{0x7F, 0x20, 0x18, 0x20, 0x7F}},  // 77 'M'
    {{0x7F, 0x10, 0x08, 0x04, 0x7F}},  // 78 'N'
    {{0x3E, 0x41, 0x41, 0x41, 0x3E}},  // 79 'O'
    {{0x7F, 0x48, 0x48, 0x48, 0x30}},  // 80 'P'
    {{0x3E, 0x41, 0x45, 0x42, 0x3D}},  // 81 'Q'
    {{0x7F, 0x48, 0x4C, 0x4A, 0x31}},  // 82 'R'
    {{0x31, 0x49, 0x49, 0x49, 0x46}},  // 83 'S'
    {{0x40, 0x40, 0x7F, 0x40, 0x40}},  // 84 'T'
    {{0x7D, 0x01, 0x01, 0x01, 0x7D}},  // 85 'U'
    {{0x7C, 0x02, 0x01, 0x02, 0x7C}},  // 86 'V'
    {{0x7E, 0x01, 0x0E, 0x01, 0x7E}},  // 87 'W'
    {{0x63, 0x14, 0x08, 0x14, 0x63}},  // 88 'X'
    {{0x70, 0x08, 0x07, 0x08, 0x70}},  // 89 'Y'
    {{0x43, 0x45, 0x49, 0x51, 0x61}},  // 90 'Z'
    {{0x7F, 0x41, 0x41, 0x00, 0x00}},  // 91 '['
    {{0x40, 0x20, 0x10, 0x08, 0x04}},  // 92 backslash
    {{0x41, 0x41, 0x7F, 0x00, 0x00}},  // 93 ']'
    {{0x10, 0x20, 0x40, 0x20, 0x10}},  // 94 '^'
    {{0x01, 0x01, 0x01, 0x01, 0x01}},  // 95 '_'
    {{0x00, 0x40, 0x20, 0x10, 0x00}},  // 96 '`'
    {{0x02, 0x15, 0x15, 0x15, 0x0F}},  // 97 'a'
    {{0x7F, 0x09, 0x11, 0x11, 0x0E}},  // 98 'b'
    {{0x0E, 0x11, 0x11, 0x11, 0x02}},  // 99 'c'
    {{0x0E, 0x11, 0x11, 0x09, 0x7F}},  // 100 'd'
    {{0x0E, 0x15, 0x15, 0x15, 0x0C}},  // 101 'e'
    {{0x08, 0x3F, 0x48, 0x40, 0x20}},  // 102 'f'
    {{0x18, 0x25, 0x25, 0x25, 0x3E}},  // 103 'g'
    {{0x7F, 0x08, 0x10, 0x10, 0x0F}},  // 104 'h'
    {{0x00, 0x00, 0x11, 0x5F, 0x01}},  // 105 'i'
    {{0x02, 0x01, 0x21, 0x7E, 0x00}},  // 106 'j'
    {{0x7F, 0x04, 0x0A, 0x11, 0x00}},  // 107 'k'
    {{0x00, 0x00, 0x41, 0x7F, 0x01}},  // 108 'l'
    {{0x1F, 0x10, 0x0C, 0x10, 0x0F}},  // 109 'm'
    {{0x1F, 0x08, 0x10, 0x10, 0x0F}},  // 110 'n'
    {{0x0E, 0x11, 0x11, 0x11, 0x0E}},  // 111 'o'
    {{0x1F, 0x14, 0x14, 0x14, 0x08}},  // 112 'p'
    {{0x08, 0x14, 0x14, 0x0C, 0x1F}},  // 113 'q'
    {{0x1F, 0x08, 0x10, 0x10, 0x08}},  // 114 'r'
    {{0x09, 0x15, 0x15, 0x15, 0x02}},  // 115 's'
    {{0x20, 0x7E, 0x21, 0x01, 0x02}},  // 116 't'
    {{0x1E, 0x01, 0x01, 0x02, 0x1F}},  // 117 'u'
    {{0x1C, 0x02, 0x01, 0x02, 0x1C}},  // 118 'v'
    {{0x1E, 0x01, 0x06, 0x01, 0x1E}},  // 119 'w'
    {{0x11, 0x0A, 0x04, 0x0A, 0x11}},  // 120 'x'
    {{0x18, 0x05, 0x05, 0x05, 0x1E}},  // 121 'y'
    {{0x11, 0x13, 0x15, 0x19, 0x11}},  // 122 'z'
    {{0x00, 0x08, 0x36, 0x41, 0x00}},  // 123 '{'
    {{0x00, 0x00, 0x7F, 0x00, 0x00}},  // 124 '|'
    {{0x00, 0x41, 0x36, 0x08, 0x00}},  // 125 '}'
    {{0x08, 0x08, 0x2A, 0x1C, 0x08}},  // 126 arrow right
    {{0x04, 0x0E, 0x15, 0x04, 0x04}},  // 127 arrow left
}};

// The result is a valid table index for any char, so callers need no check. 'A' (65) gives 33; a
// line feed (10) gives -22 and code 233 gives 201, and both become 32.
int GlyphIndex(char character) {
    const int index = static_cast<unsigned char>(character) - 32;
    return index < 0 || index >= GlyphCount ? 32 : index;
}

void SetTextColor(Rgb color) {
    gText.color = color;
}

// Codes are stored unchecked. WriteText treats an unknown horizontal code as left and an unknown
// direction as rightward.
void SetTextLayout(std::int32_t horizontal, std::int32_t vertical, std::int32_t direction) {
    gText.hAlign = horizontal;
    gText.vAlign = vertical;
    gText.direction = direction;
}

namespace {

// The dots of one glyph whose cell starts at (x, y): pixels of `color` at scale 1, otherwise
// scale x scale squares filled with the surface's brush (which the caller sets to that colour).
void DrawGlyphDots(Canvas& surface, int x, int y, Rgb color, std::int32_t direction, char character,
                   int scale) {
    const auto& columns = GlyphTable[static_cast<std::size_t>(GlyphIndex(character))];
    for (int c = 0; c < 5; ++c) {
        const unsigned bits = columns[static_cast<std::size_t>(c)];
        for (int b = 0; b < 7; ++b) {
            if ((bits & (1u << b)) == 0) continue;
            // The glyph is turned by remapping its column c and row r inside the cell. The top
            // left dot (c = 0, b = 6) lands at (0, 0) rightward, (4, 6) leftward, (6, 0) downward
            // and (0, 4) upward; the vertical directions thus fill a cell 7 wide and 5 high.
            const int r = 6 - b;  // row from the top
            const int dx = direction == TextLeftward   ? 4 - c
                           : direction == TextDownward ? b
                           : direction == TextUpward   ? r
                                                       : c;
            const int dy = direction == TextLeftward   ? b
                           : direction == TextDownward ? c
                           : direction == TextUpward   ? 4 - c
                                                       : r;
            if (scale == 1) {
                // This branch does not use the brush, so DrawGlyph can draw without setting one.
                surface.SetPixel(x + dx, y + dy, color);
            } else {
                surface.FillRect(x + dx * scale, y + dy * scale, x + (dx + 1) * scale, y + (dy + 1) * scale);
            }
        }
    }
}

// The test of DrawGlyph for a cell of 5 x 7 dots of scale x scale pixels.
bool GlyphFits(int x, int y, int scale) {
    // The area's right and bottom edges are included, hence the - 1. At scale 2 with right = 99, x
    // may be at most 90, and the last dot column ends on 99. The cell counts as 5 wide and 7 high
    // even for turned glyphs.
    const PaintRect& area = gText.PaintArea;
    return x >= 0 && y >= 0 && x <= area.right - (5 * scale - 1) && y <= area.bottom - (7 * scale - 1);
}

}  // namespace

void Canvas::DrawText(const TextRun& run) {
    const int scale = std::max(run.scale, 1);
    const int advance = 7 * scale;
    // The brush belongs to the surface's user, so it is put back after the run; the solid one in
    // between fills the magnified dots.
    const Brush saved = brush;
    brush = Brush{run.color, BrushStyle::Solid};
    int x = run.x;
    int y = run.y;
    for (const char character : run.text) {
        DrawGlyphDots(*this, x, y, run.color, run.direction, character, scale);
        switch (run.direction) {
            case TextLeftward: x -= advance; break;
            case TextDownward: y += advance; break;
            case TextUpward: y -= advance; break;
            default: x += advance; break;
        }
    }
    brush = saved;
}

void DrawGlyph(Canvas& surface, int x, int y, Rgb color, std::int32_t direction, char character) {
    if (!GlyphFits(x, y, 1)) return;
    DrawGlyphDots(surface, x, y, color, direction, character, 1);
}

void WriteText(Canvas& surface, int x, int y, std::string_view text) {
    text = text.substr(0, std::min(text.size(), MaxTextLength));
    const int n = static_cast<int>(text.size());
    if (n == 0) return;
    const std::int32_t h = gText.hAlign;
    const std::int32_t v = gText.vAlign;
    std::int32_t d = gText.direction;
    // Settled before the layout, so that the code below deals with four directions only.
    if (d < TextRightward || d > TextUpward) d = TextRightward;
    const bool horizontal = d == TextRightward || d == TextLeftward;
    const int s = DotScale();

    // The layout at scale 1, as offsets from the reference point.
    const int w = horizontal ? 7 * n : 6;
    // Along the text each character counts 7. Across it the extent is 6, the distance from the
    // first to the last of 7 dot rows, so a bottom aligned line has its last row exactly on y.
    const int t = horizontal ? 6 : 7 * n;
    int dx = 0;
    int dy = 0;
    if (h == TextRight) dx -= w;
    if (h == TextCentre) dx -= w / 2;
    // Leftward text starts at its right end, 7 * (n - 1) further on: 14 for three characters.
    // Upward text does the same from the bottom.
    if (d == TextLeftward) dx += w - 7;
    if (v == TextCentre) {
        dy -= t / 2;
    } else if (v != TextTop) {
        dy -= t;
    }
    if (d == TextUpward) dy += t - 7;
    if (horizontal) {
        // A cell advances 7 but has only 5 dot columns, so the last dot lies 7 * n - 3 from the
        // first. Three right aligned characters start at -21 + 3 = -18; the last one starts at -4
        // and ends on column 0, the reference.
        if (h == TextRight || h == TextCentre) dx += 3;
    } else {
        if (v == TextBottom || v == TextCentre) dy += 3;
    }
    // Magnified s times, each dot an s x s square, the text keeps its side of the reference point:
    // a right (bottom) aligned text still ends on its column (row), a centred one straddles it.
    const int grown = s - 1;
    // Scaling moves the start of the last dot, not its far edge, so the extra s - 1 pixels are
    // taken off. In the same example at scale 2, x moves by -36 - 1 = -37; the last cell starts at
    // -9 and its 10 pixels end on 0. Integer division makes the centred shift 0 at scale 2 and 1
    // at scale 3.
    x += s * dx + (h == TextRight ? -grown : h == TextCentre ? -grown / 2 : 0);
    y += s * dy + (v == TextTop ? 0 : v == TextCentre ? -grown / 2 : -grown);

    // The glyphs that fit follow each other: their cells move one way along a line.
    const int advance = 7 * s;
    // These steps must match the ones in Canvas::DrawText, which works out the glyph positions
    // again from the run's start.
    const int stepX = d == TextRightward ? advance : d == TextLeftward ? -advance : 0;
    const int stepY = d == TextDownward ? advance : d == TextUpward ? -advance : 0;
    int first = -1;
    int last = -1;
    for (int k = 0; k < n; ++k) {
        // With x = -10 at scale 1 rightward, the cells start at -10, -3 and 4, so first becomes 2
        // and the run begins with the third character.
        if (!GlyphFits(x + k * stepX, y + k * stepY, s)) continue;
        if (first < 0) first = k;
        last = k;
    }
    if (first < 0) return;
    surface.DrawText(
        TextRun{x + first * stepX, y + first * stepY,
                text.substr(static_cast<std::size_t>(first),
                            static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1),
                gText.color, d, s});
}

void WriteNumber(Canvas& surface, int x, int y, double value) {
    const std::int32_t h = gText.hAlign;
    const std::int32_t v = gText.vAlign;
    const int s = DotScale();
    int dx = 0;
    int dy = 0;
    // The nudges push the text away from the reference point. Left with top moves by (3, 3) and
    // right with bottom by (-3, -3); where one of the two is centred, the shift is 1 along the
    // other axis. Left with bottom, right with top and fully centred text stay put.
    if (h == TextLeft && v == TextTop) dy += 3;
    if (h == TextLeft && v == TextCentre) dy += 1;
    if (h == TextRight && v == TextBottom) dy -= 3;
    if (h == TextRight && v == TextCentre) dy -= 1;
    if (v == TextBottom && h == TextRight) dx -= 3;
    if (v == TextBottom && h == TextCentre) dx -= 1;
    if (v == TextTop && h == TextLeft) dx += 3;
    if (v == TextTop && h == TextCentre) dx += 1;
    // The nudge is scaled here because WriteText scales only its own offsets: (3, 3) becomes (6,
    // 6) at scale 2.
    WriteText(surface, x + s * dx, y + s * dy, FormatReal(value));
}

}  // namespace qor
