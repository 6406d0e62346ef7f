// plot/VectorCanvas.cpp — recording the figures of a drawing, and their SVG document.
#include "plot/VectorCanvas.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "plot/DotFont.h"

namespace qor {

// The body reads the clamped members, not w and h. The background goes straight into the list,
// past the tests of AddRectangle, so even a 0 x 0 surface holds this first figure.
VectorCanvas::VectorCanvas(int w, int h, Rgb background) : width(std::max(w, 0)), height(std::max(h, 0)) {
    figures.emplace_back(VectorRectangle{0, 0, width, height, background});
}

// Right and bottom are exclusive, so on a surface 100 wide a pixel at x = 100 is dropped, while a
// rectangle from -3 to 2 is kept with its coordinates uncut.
void VectorCanvas::AddRectangle(int left, int top, int right, int bottom, Rgb color) {
    if (left >= right || top >= bottom || right <= 0 || bottom <= 0 || left >= width || top >= height) return;
    figures.emplace_back(VectorRectangle{left, top, right, bottom, color});
}

void VectorCanvas::SetPixel(int x, int y, Rgb color) {
    AddRectangle(x, y, x + 1, y + 1, color);
}

void VectorCanvas::FillRect(int left, int top, int right, int bottom) {
    if (brush.style == BrushStyle::Clear) return;
    AddRectangle(left, top, right, bottom, brush.color);
}

void VectorCanvas::LineTo(int x, int y) {
    const VectorPoint from{penX, penY};
    const VectorPoint to{x, y};
    // The pen moves before the zero-length test, so the next line starts at (x, y) whatever this
    // call records.
    penX = x;
    penY = y;
    if (from == to) return;
    // The stroke is normalised before it is compared with the stored pen, so lines differing only
    // in mode still join. The width of at least 1 matters later, as AppendPolyline multiplies the
    // dash lengths by it.
    Pen stroke = pen;
    stroke.mode = PenMode::Copy;
    stroke.width = std::max(stroke.width, 1);
    // From (0, 0), lines to (10, 0) and then (10, 5) give one polyline of three points. Text or a
    // rectangle recorded in between ends it, which keeps the drawing order.
    if (!figures.empty()) {
        if (auto* last = std::get_if<VectorPolyline>(&figures.back());
            last != nullptr && last->pen == stroke && last->points.back() == from) {
            last->points.push_back(to);
            return;
        }
    }
    figures.emplace_back(VectorPolyline{stroke, {from, to}});
}

void VectorCanvas::DrawText(const TextRun& run) {
    if (run.text.empty()) return;
    figures.emplace_back(
        VectorText{run.x, run.y, std::string(run.text), run.color, run.direction, std::max(run.scale, 1)});
}

std::string GlyphText(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (const char character : text) {
        // The choice goes by the glyph drawn, not by the character code, so characters sharing a
        // glyph give the same sign.
        switch (GlyphIndex(character) + 32) {
            case 64: utf8 += "\xC2\xB0"; break;       // the degree sign
            case 126: utf8 += "\xE2\x86\x92"; break;  // arrow right
            case 127: utf8 += "\xE2\x86\x90"; break;  // arrow left
            default: utf8 += character; break;
        }
    }
    return utf8;
}

namespace {

void AppendInt(std::string& out, long long value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room and its error code is not tested.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// half / 2, exactly: an integer or an integer and a half.
void AppendHalves(std::string& out, long long halves) {
    // The sign is written apart because -1 / 2 is 0 in integer division and would lose it: -1
    // gives "-0.5", -3 gives "-1.5".
    if (halves < 0) {
        out += '-';
        halves = -halves;
    }
    AppendInt(out, halves / 2);
    if (halves % 2 != 0) out += ".5";
}

void AppendColor(std::string& out, Rgb color) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += '#';
    for (int shift = 20; shift >= 0; shift -= 4) out += Hex[(color.value >> shift) & 0xF];
}

// Working byte by byte is sound in UTF-8, where the bytes of a multi-byte character never equal
// these three. Quotes stay as they are because the result is element content, not an attribute.
void AppendEscaped(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c; break;
        }
    }
}

void AppendPolyline(std::string& out, const VectorPolyline& line) {
    const int w = line.pen.width;
    out += "<polyline fill=\"none\" stroke=\"";
    AppendColor(out, line.pen.color);
    out += "\" stroke-width=\"";
    AppendInt(out, w);
    out += '"';
    // An empty pattern leaves the attribute out, which SVG draws as a solid line. Lengths grow
    // with the pen: a dash of 3 at width 2 is written as 6.
    if (const std::span<const int> pattern = DashPattern(line.pen.style); !pattern.empty()) {
        out += " stroke-dasharray=\"";
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0) out += ' ';
            AppendInt(out, static_cast<long long>(pattern[i]) * w);
        }
        out += '"';
    }
    out += " points=\"";
    bool first = true;
    for (const VectorPoint& p : line.points) {
        if (!first) out += ' ';
        first = false;
        // Twice the centre x + w / 2, kept whole: x = 10 gives 21, "10.5", at width 1 and 22,
        // "11", at width 2.
        AppendHalves(out, 2LL * p.x + w);
        out += ',';
        AppendHalves(out, 2LL * p.y + w);
    }
    out += "\"/>\n";
}

void AppendRectangle(std::string& out, const VectorRectangle& r) {
    out += "<rect x=\"";
    AppendInt(out, r.left);
    out += "\" y=\"";
    AppendInt(out, r.top);
    out += "\" width=\"";
    // Widened before subtracting, since rectangles are kept uncut and their extent may exceed an
    // int.
    AppendInt(out, static_cast<long long>(r.right) - r.left);
    out += "\" height=\"";
    AppendInt(out, static_cast<long long>(r.bottom) - r.top);
    out += "\" fill=\"";
    AppendColor(out, r.color);
    out += "\"/>\n";
}

void AppendText(std::string& out, const VectorText& t) {
    const int s = t.scale;
    // The cell of the first glyph read rightwards is 5 s x 7 s from the origin, the baseline at
    // 7 s; the run's direction turns it about the corner that lands on (x, y).
    long long tx = t.x;
    long long ty = t.y;
    int angle = 0;
    // Each shift brings the turned cell back to start at (x, y). Turned by -90 degrees, the cell
    // spans -5 s to 0 vertically, so ty gains 5 s: at scale 2, (20, 100) becomes a translation to
    // (20, 110).
    switch (t.direction) {
        case TextLeftward:
            tx += 5LL * s;
            ty += 7LL * s;
            angle = 180;
            break;
        case TextDownward:
            tx += 7LL * s;
            angle = 90;
            break;
        case TextUpward:
            ty += 5LL * s;
            angle = -90;
            break;
        default: break;
    }
    // SVG applies the rightmost transform first, so the text turns about its own origin and is
    // then moved; the reverse order would swing it away.
    out += "<text transform=\"translate(";
    AppendInt(out, tx);
    out += ' ';
    AppendInt(out, ty);
    out += ')';
    if (angle != 0) {
        out += " rotate(";
        AppendInt(out, angle);
        out += ')';
    }
    out += "\" x=\"";
    // One position per byte of the run, not of its longer UTF-8 form. At scale 2 they are 0, 14,
    // 28, so the spacing does not depend on the font the viewer picks.
    for (std::size_t k = 0; k < t.text.size(); ++k) {
        if (k > 0) out += ' ';
        AppendInt(out, 7LL * s * static_cast<long long>(k));
    }
    out += "\" y=\"";
    AppendInt(out, 7LL * s);
    out += "\" font-size=\"";
    AppendInt(out, 10LL * s);
    out += "\" fill=\"";
    AppendColor(out, t.color);
    out += "\">";
    AppendEscaped(out, GlyphText(t.text));
    out += "</text>\n";
}

// value / scale with at most 3 decimals.
void AppendRatio(std::string& out, int value, int scale) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value) / scale,
                                      std::chars_format::fixed, 3);
    // The fixed format always has a point, so stripping zeros stops there and spares those of the
    // whole part: "100.000" becomes "100." and then "100".
    std::string_view text(digits, static_cast<std::size_t>(result.ptr - digits));
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
    out += text;
}

}  // namespace

std::string EncodeSvg(const VectorCanvas& picture, int scale) {
    // Also keeps AppendRatio from dividing by zero. A 1050 x 620 picture at scale 2 gets size 525
    // x 310 with a viewBox of 1050 x 620.
    scale = std::max(scale, 1);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "version=\"1.1\" width=\"";
    AppendRatio(out, picture.Width(), scale);
    out += "\" height=\"";
    AppendRatio(out, picture.Height(), scale);
    out += "\" viewBox=\"0 0 ";
    AppendInt(out, picture.Width());
    out += ' ';
    AppendInt(out, picture.Height());
    // Preserved spaces matter: collapsed ones would shift the later characters against their x
    // positions.
    out +=
        "\" xml:space=\"preserve\" font-family=\"DejaVu Sans Mono, monospace\" stroke-linejoin=\"round\">\n";
    // Later elements paint over earlier ones, so the recorded order must be kept, background
    // first.
    for (const VectorFigure& figure : picture.Figures()) {
        if (const auto* line = std::get_if<VectorPolyline>(&figure)) {
            AppendPolyline(out, *line);
        } else if (const auto* rectangle = std::get_if<VectorRectangle>(&figure)) {
            AppendRectangle(out, *rectangle);
        } else if (const auto* text = std::get_if<VectorText>(&figure)) {
            AppendText(out, *text);
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace qor
