// plot/PdfWriter.cpp — replaying the recorded figures on a cairo PDF surface held in memory.
#include "plot/PdfWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "plot/DotFont.h"

// Cairo asks fontconfig for the monospaced font; fontconfig keeps its configuration for the rest
// of the process, some of it without a pointer LeakSanitizer can find, a few hundred bytes once
// whatever the number of documents. Under AddressSanitizer that is not reported as a leak.
#if defined(__SANITIZE_ADDRESS__)
#define QOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QOR_ADDRESS_SANITIZER
// The sanitizer runtime looks these two up by these names.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\n";
}
// Without the summary of the suppressions used, which would end every run's stderr.
extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "print_suppressions=0";
}
#endif

namespace qor {
namespace {

struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GlyphsRelease {
    void operator()(cairo_glyph_t* g) const { cairo_glyph_free(g); }
};
struct ClustersRelease {
    void operator()(cairo_text_cluster_t* c) const { cairo_text_cluster_free(c); }
};

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void UseColor(cairo_t* cr, Rgb color) {
    cairo_set_source_rgb(cr, ((color.value >> 16) & 0xFF) / 255.0, ((color.value >> 8) & 0xFF) / 255.0,
                         (color.value & 0xFF) / 255.0);
}

void StrokePolyline(cairo_t* cr, const VectorPolyline& line) {
    const double w = line.pen.width;
    const double half = w / 2.0;
    cairo_new_path(cr);
    for (const VectorPoint& p : line.points) cairo_line_to(cr, p.x + half, p.y + half);
    std::vector<double> dashes;
    for (const int length : DashPattern(line.pen.style)) dashes.push_back(length * w);
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0.0);
    cairo_set_line_width(cr, w);
    UseColor(cr, line.pen.color);
    cairo_stroke(cr);
}

void FillRectangle(cairo_t* cr, const VectorRectangle& r) {
    cairo_rectangle(cr, r.left, r.top, static_cast<double>(r.right) - r.left,
                    static_cast<double>(r.bottom) - r.top);
    UseColor(cr, r.color);
    cairo_fill(cr);
}

// The run's characters placed one by one on their cells, kept as one piece of text with its
// Unicode characters so that a reader can select and search it.
void ShowText(cairo_t* cr, const VectorText& t) {
    const double s = t.scale;
    double tx = t.x;
    double ty = t.y;
    double angle = 0.0;
    switch (t.direction) {
        case TextLeftward:
            tx += 5 * s;
            ty += 7 * s;
            angle = 180.0;
            break;
        case TextDownward:
            tx += 7 * s;
            angle = 90.0;
            break;
        case TextUpward:
            ty += 5 * s;
            angle = -90.0;
            break;
        default: break;
    }
    const std::string utf8 = GlyphText(t.text);
    cairo_save(cr);
    cairo_translate(cr, tx, ty);
    cairo_rotate(cr, angle * 3.14159265358979323846 / 180.0);
    cairo_set_font_size(cr, 10 * s);
    UseColor(cr, t.color);
    cairo_glyph_t* glyphs = nullptr;
    int glyphCount = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        cairo_get_scaled_font(cr), 0.0, 7 * s, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
        &glyphCount, &clusters, &clusterCount, &flags);
    const std::unique_ptr<cairo_glyph_t, GlyphsRelease> ownedGlyphs(glyphs);
    const std::unique_ptr<cairo_text_cluster_t, ClustersRelease> ownedClusters(clusters);
    if (status == CAIRO_STATUS_SUCCESS) {
        // Cluster k is character k of the run (every character is one cluster of the font).
        int glyph = 0;
        for (int k = 0; k < clusterCount; ++k) {
            for (int g = 0; g < clusters[k].num_glyphs && glyph < glyphCount; ++g, ++glyph) {
                glyphs[glyph].x = 7 * s * k;
                glyphs[glyph].y = 7 * s;
            }
        }
        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, glyphCount, clusters,
                               clusterCount, flags);
    }
    cairo_restore(cr);
}

}  // namespace

std::string EncodePdf(const VectorCanvas& picture, int scale) {
    if (picture.Width() <= 0 || picture.Height() <= 0) return {};
    const double points = PdfPointsPerPixel / std::max(scale, 1);
    std::string bytes;
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_pdf_surface_create_for_stream(
        AppendBytes, &bytes, picture.Width() * points, picture.Height() * points));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "QOR");
    {
        const std::unique_ptr<cairo_t, ContextRelease> context(cairo_create(surface.get()));
        cairo_t* cr = context.get();
        cairo_scale(cr, points, points);
        cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        for (const VectorFigure& figure : picture.Figures()) {
            if (const auto* line = std::get_if<VectorPolyline>(&figure)) {
                StrokePolyline(cr, *line);
            } else if (const auto* rectangle = std::get_if<VectorRectangle>(&figure)) {
                FillRectangle(cr, *rectangle);
            } else if (const auto* text = std::get_if<VectorText>(&figure)) {
                ShowText(cr, *text);
            }
        }
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return {};
    }
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return {};
    return bytes;
}

}  // namespace qor
