// responses/CurveCsv.cpp — frequency and time results as CSV text.
#include "responses/CurveCsv.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/Text.h"

namespace qor {
namespace {

// Text written row by row straight into a string: each row asks for room for its longest form,
// writes through a pointer and keeps what it wrote.
class RowWriter {
public:
    explicit RowWriter(std::size_t expected) { text_.resize(expected); }

    char* Room(std::size_t chars) {
        if (used_ + chars > text_.size()) text_.resize(std::max(2 * text_.size(), used_ + chars));
        return text_.data() + used_;
    }
    void Keep(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void Append(std::string_view text) {
        char* p = Room(text.size());
        Keep(std::copy(text.begin(), text.end(), p));
    }
    std::string Take() {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    std::string text_;
    std::size_t used_ = 0;
};

constexpr std::size_t FieldRoom = RoundTripMaxChars + 1;  // a real and its separator

char* WriteField(char* p, char separator, double x) {
    *p++ = separator;
    return WriteRoundTrip(p, x);
}

}  // namespace

std::string FrequencyCsv(const FrequencyResults& r) {
    const int n = r.pointCount;
    const int curves = r.curveCount;
    const std::size_t rowRoom = FieldRoom * (1 + 4 * static_cast<std::size_t>(curves)) + 1;
    RowWriter out(static_cast<std::size_t>(n) * rowRoom + 256);  // the text never grows
    // Released however the text ends; on the way out curve by curve, the phase first, as they
    // were requested.
    std::vector<OwnedVector<double>> phases(static_cast<std::size_t>(curves));
    std::vector<OwnedVector<double>> gains(static_cast<std::size_t>(curves));
    out.Append("w");
    for (int c = 1; c <= curves; ++c) {
        const std::string k = FormatInt(c);
        out.Append(",re" + k + ",im" + k + ",gain" + k + ",phase" + k);
        OwnedVector<double>& phase = phases[CurveSlot(c)];
        OwnedVector<double>& gain = gains[CurveSlot(c)];
        phase = OwnedVector<double>(1, n);
        gain = OwnedVector<double>(1, n);
        CurveBounds bounds;
        CurvePoints(PlotBode, r.re[CurveSlot(c)], r.im[CurveSlot(c)], 0, n - 1, false, false, phase.Get(),
                    gain.Get(), bounds);
    }
    out.Append("\n");
    for (int j = 0; j < n; ++j) {
        char* p = out.Room(rowRoom);
        p = WriteRoundTrip(p, r.pulsations[j]);
        for (int c = 1; c <= curves; ++c) {
            const std::size_t slot = CurveSlot(c);
            p = WriteField(p, ',', r.re[slot][j]);
            p = WriteField(p, ',', r.im[slot][j]);
            p = WriteField(p, ',', gains[slot][j + 1]);
            p = WriteField(p, ',', phases[slot][j + 1]);
        }
        *p++ = '\n';
        out.Keep(p);
    }
    for (int c = 1; c <= curves; ++c) {
        phases[CurveSlot(c)].Reset();
        gains[CurveSlot(c)].Reset();
    }
    return out.Take();
}

std::string TimeCsv(const TimeResults& r) {
    RowWriter out(4096);
    out.Append("curve,t,y\n");
    for (int b = 1; b <= r.curveCount; ++b) {
        const std::size_t slot = CurveSlot(b);
        const Matrix& curve = r.curves[slot];
        for (int i = 1; i <= r.counts[slot]; ++i) {
            char* p = out.Room(24 + 2 * FieldRoom + 1);
            p = std::to_chars(p, p + 24, b).ptr;
            p = WriteField(p, ',', curve(0, i));
            p = WriteField(p, ',', curve(1, i));
            *p++ = '\n';
            out.Keep(p);
        }
    }
    return out.Take();
}

}  // namespace qor
