// plot/Canvas.h — the drawing surface the plotting library draws on, and our 24-bit raster.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qor {

// A 24-bit colour, 0x00RRGGBB.
struct Rgb {
    std::uint32_t value = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

[[nodiscard]] constexpr Rgb MakeRgb(int red, int green, int blue) {
    return Rgb{(static_cast<std::uint32_t>(red & 0xFF) << 16) |
               (static_cast<std::uint32_t>(green & 0xFF) << 8) | static_cast<std::uint32_t>(blue & 0xFF)};
}

inline constexpr Rgb ColorBlack{0x000000};
inline constexpr Rgb ColorWhite{0xFFFFFF};
inline constexpr Rgb ColorBlue{0x0000FF};
inline constexpr Rgb ColorNavy{0x000080};
inline constexpr Rgb ColorGray{0x808080};
inline constexpr Rgb ColorSilver{0xC0C0C0};

// Copy sets the pen colour; Invert replaces each pixel drawn by its complement (the pen colour
// is then ignored), so drawing the same figure twice gives the picture back.
enum class PenMode : std::uint8_t { Copy, Invert };
// Solid, or one of the patterns of DashPattern; the style belongs to the pen so that it can be
// saved and restored.
enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot };

// The pattern of a style: lengths drawn and left out in turn, starting with one drawn, in units of
// the pen's width (a pen of width 2 draws dashes twice as long). Empty for Solid.
[[nodiscard]] std::span<const int> DashPattern(PenStyle style);
// A clear brush fills nothing.
enum class BrushStyle : std::uint8_t { Solid, Clear };

struct Pen {
    Rgb color = ColorBlack;
    int width = 1;  // widths below 1 draw as 1
    PenStyle style = PenStyle::Solid;
    PenMode mode = PenMode::Copy;
    friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

// One line of text in the dot font, already laid out: the cell of glyph k is the cell of the
// first glyph at (x, y) moved 7 x scale x k pixels along the direction (TextRightward..TextUpward
// of plot/DotFont.h; any other code is rightward). A cell is 5 x 7 dots of scale x scale pixels
// (7 x 5 for the two vertical directions) whose corner of smallest x and y is the position, as
// DrawGlyph draws it. Characters are Windows-1252; GlyphIndex says which glyph each one draws.
struct TextRun {
    int x = 0;
    int y = 0;
    std::string_view text;
    Rgb color = ColorBlack;
    std::int32_t direction = 0;
    int scale = 1;
};

struct Brush {
    Rgb color = ColorWhite;
    BrushStyle style = BrushStyle::Solid;
    friend constexpr bool operator==(const Brush&, const Brush&) = default;
};

// Pixel coordinates: x to the right, y downwards, (0, 0) the top-left pixel. Everything drawn
// outside 0..Width()-1 x 0..Height()-1 is clipped silently.
//
// Lines: LineTo draws from the pen position to (x, y) with the current pen and leaves the pen
// at (x, y). It covers the start pixel and every pixel up to, but not including, the end pixel,
// so a zero-length line draws nothing and a polyline covers each joint once. Along the major
// axis (x when |dx| >= |dy|, else y) one pixel is drawn per step; the minor coordinate is the
// one nearest the ideal line, a half going away from the start. A pen of width w draws w such
// lines side by side: the extra ones are shifted by 1..w-1 pixels towards increasing y for a
// line whose major axis is x, towards increasing x otherwise.
//
// A patterned pen counts its pattern along the major axis, one pixel per step, and carries it on
// from one line to the next: LineTo goes on where the previous line left the pattern, MoveTo to
// another point than the pen position starts it again, so a polyline drawn as segments (each
// moving to the end of the previous one) keeps its dashes. Each of the side-by-side lines of a
// wide pen follows the same pattern.
//
// FillRect(left, top, right, bottom) fills x in [left, right) and y in [top, bottom) with the
// brush: the right column and the bottom row are left unfilled, and an empty or inverted
// rectangle fills nothing.
//
// DrawText writes a run of the dot font (see TextRun); a surface that holds text as text (a
// vector document) replaces the dots by its own characters placed on the same cells.
//
// The raster surface is the reference: a vector surface draws the same figures at the same pixel
// coordinates, a line of a pen of width w along the centres of the w x w pixel squares it starts
// from, so that the picture lands on the raster's pixel grid at any zoom.
class Canvas {
public:
    virtual ~Canvas() = default;

    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;

    // Sets one pixel to the colour, whatever the pen.
    virtual void SetPixel(int x, int y, Rgb color) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // Draws the glyphs of the run as dots of the dot font, each lit dot a scale x scale square:
    // SetPixel at scale 1, FillRect with a brush of the run's colour otherwise (the brush is given
    // back). Nothing is tested against the paint area: the run is already cut to it.
    virtual void DrawText(const TextRun& run);

    void MoveTo(int x, int y) {
        if (x != penX || y != penY) patternPosition = 0;
        penX = x;
        penY = y;
    }
    [[nodiscard]] int PenX() const { return penX; }
    [[nodiscard]] int PenY() const { return penY; }

    [[nodiscard]] const Pen& GetPen() const { return pen; }
    void SetPen(const Pen& p) { pen = p; }
    void SetPenColor(Rgb color) { pen.color = color; }
    void SetPenWidth(int width) { pen.width = width; }
    void SetPenStyle(PenStyle style) { pen.style = style; }
    void SetPenMode(PenMode mode) { pen.mode = mode; }

    [[nodiscard]] const Brush& GetBrush() const { return brush; }
    void SetBrush(const Brush& b) { brush = b; }

protected:
    Pen pen{};
    Brush brush{};
    int penX = 0;
    int penY = 0;
    // Pixels of the pen's pattern already drawn since the pattern last started again.
    long long patternPosition = 0;
};

// The raster surface: Width() x Height() pixels in row-major order, 0x00RRGGBB each (the top
// byte is always 0). The plot window blits it as it is; the PNG export reads Pixels().
class RasterCanvas final : public Canvas {
public:
    RasterCanvas() = default;
    // Negative sizes are taken as 0.
    RasterCanvas(int width, int height, Rgb background = ColorWhite);

    [[nodiscard]] int Width() const override { return width; }
    [[nodiscard]] int Height() const override { return height; }

    void SetPixel(int x, int y, Rgb color) override;
    void LineTo(int x, int y) override;
    void FillRect(int left, int top, int right, int bottom) override;

    // Black (0) outside the surface.
    [[nodiscard]] Rgb Pixel(int x, int y) const;
    [[nodiscard]] const std::vector<std::uint32_t>& Pixels() const { return pixels; }

    // New size, every pixel set to `background`; pen, brush and pen position are kept.
    void Resize(int newWidth, int newHeight, Rgb background = ColorWhite);
    void Clear(Rgb background);

private:
    // `lines` one-pixel lines from (x0, y0) to (x1, y1) without their end pixel, in the pen's mode,
    // the k-th shifted k pixels along the minor axis towards increasing coordinates.
    void DrawThinLine(int x0, int y0, int x1, int y1, int lines);
    // Columns x0..x1-1 of rows y0..y1-1 (clipped to the surface) may no longer hold the colour
    // of the last Clear or Resize.
    void Touch(long long x0, long long y0, long long x1, long long y1);
    // One flag per pixel of a period of the style's pattern at the pen width; {true} for Solid.
    [[nodiscard]] static std::vector<bool> PatternMask(PenStyle style, int width);
    // DrawThinLine for a patterned pen: step i of the lines is drawn when pattern position
    // `start + i` falls in a drawn length of `mask` (one flag per pixel of a period).
    void DrawPatternedLine(int x0, int y0, int x1, int y1, int lines, const std::vector<bool>& mask,
                           long long start);

    // Every pixel outside the rectangle [dirtyLeft, dirtyRight) x [dirtyTop, dirtyBottom) holds
    // uniformColor, so that filling an untouched rectangle with that colour can be skipped.
    std::uint32_t uniformColor = 0;
    int dirtyLeft = 0;
    int dirtyTop = 0;
    int dirtyRight = 0;
    int dirtyBottom = 0;

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

}  // namespace qor
