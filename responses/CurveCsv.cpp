// responses/CurveCsv.cpp — frequency and time results as CSV text.
#include "responses/CurveCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "core/Text.h"

namespace qor {
namespace {

// Text written row by row straight into a string: each row asks for room for its longest form,
// writes through a pointer and keeps what it wrote.
class RowWriter {
public:
    // The string is sized ahead and used_ counts the characters that belong to the text; what lies
    // beyond used_ is filler until a row is kept.
    explicit RowWriter(std::size_t expected) { text_.resize(expected); }

    // The pointer holds only until the next call, which may move the text. Growth at least doubles
    // the size, so repeated rows are not copied each time: with 250 of 256 characters used, asking
    // for 20 gives 512.
    char* Room(std::size_t chars) {
        if (used_ + chars > text_.size()) text_.resize(std::max(2 * text_.size(), used_ + chars));
        return text_.data() + used_;
    }
    // `end` must point into the block the last Room returned, no further than the room asked for.
    // Until this is called, the characters written do not count.
    void Keep(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }
    void Append(std::string_view text) {
        char* p = Room(text.size());
        Keep(std::copy(text.begin(), text.end(), p));
    }
    // Cuts off the unused tail, then moves the string out; the writer is finished with after this.
    std::string Take() {
        text_.resize(used_);
        return std::move(text_);
    }

private:
    std::string text_;
    std::size_t used_ = 0;
};

constexpr std::size_t FieldRoom = RoundTripMaxChars + 1;  // a real and its separator

// Does no bounds check: the caller must have reserved FieldRoom characters for each field it
// writes.
char* WriteField(char* p, char separator, double x) {
    *p++ = separator;
    return WriteRoundTrip(p, x);
}

}  // namespace

std::string FrequencyCsv(const FrequencyResults& r) {
    const int n = r.pointCount;
    const int curves = r.curveCount;
    // The straight-line diagram of each curve, when the command drew it.
    std::vector<const BodeAsymptotes*> asymptotes(static_cast<std::size_t>(curves), nullptr);
    bool anyAsymptote = false;
    if (r.aids.flags.asymptotes) {
        // The analyses may cover fewer curves than were computed; a curve without one keeps a null
        // pointer and gets no asymptote columns. The pointers refer into `r` and are not owned.
        for (int c = 1; c <= curves && c <= static_cast<int>(r.aids.curves.size()); ++c) {
            const std::optional<BodeAsymptotes>& a = r.aids.curves[CurveSlot(c)].asymptotes;
            if (a) asymptotes[CurveSlot(c)] = &*a;
            anyAsymptote = anyAsymptote || a.has_value();
        }
    }
    const bool slopes = r.aids.flags.phaseSlopes;
    const std::size_t fields = anyAsymptote ? 6 : 4;
    // Sized for the widest row, as if each curve had asymptotes once one has them: two curves then
    // need 1 + 6 * 2 = 13 fields, plus the line feed.
    const std::size_t rowRoom = FieldRoom * (1 + fields * static_cast<std::size_t>(curves)) + 1;
    RowWriter out(static_cast<std::size_t>(n) * rowRoom + 256);  // the text never grows
    // Released however the text ends; on the way out curve by curve, the phase first, as they
    // were requested.
    std::vector<OwnedVector<double>> phases(static_cast<std::size_t>(curves));
    std::vector<OwnedVector<double>> gains(static_cast<std::size_t>(curves));
    out.Append("w");
    for (int c = 1; c <= curves; ++c) {
        const std::string k = FormatInt(c);
        out.Append(",re" + k + ",im" + k + ",gain" + k + ",phase" + k);
        if (asymptotes[CurveSlot(c)] != nullptr) out.Append(",asym_gain" + k + ",asym_phase" + k);
        OwnedVector<double>& phase = phases[CurveSlot(c)];
        OwnedVector<double>& gain = gains[CurveSlot(c)];
        // Indexed from 1 to n, while the results count from 0, so pulsation j is read at j + 1 in
        // the rows below.
        phase = OwnedVector<double>(1, n);
        gain = OwnedVector<double>(1, n);
        CurveBounds bounds;
        CurvePoints(PlotBode, r.re[CurveSlot(c)], r.im[CurveSlot(c)], 0, n - 1, false, false, phase.Get(),
                    gain.Get(), bounds);
    }
    // The straight-line phase on the turn of the exact one at the first pulsation, as drawn.
    std::vector<double> turns(static_cast<std::size_t>(curves), 0.0);
    // The test on n matters because the first pulsation and the first phase are both read here.
    for (int c = 1; c <= curves && anyAsymptote && n > 0; ++c) {
        if (const BodeAsymptotes* a = asymptotes[CurveSlot(c)]) {
            const double w0 = r.pulsations[0];
            // Rounds the gap to whole turns: an exact phase of -270 against a straight-line phase
            // of 90 differs by -360, so -360 is added to that curve's straight-line phase in each
            // row.
            turns[CurveSlot(c)] =
                360.0 * std::nearbyint(
                            (phases[CurveSlot(c)][1] - AsymptoticPhaseWithDelayDeg(*a, w0, slopes)) / 360.0);
        }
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
            // The same test as for the header line, so a row has exactly the columns the header
            // names.
            if (const BodeAsymptotes* a = asymptotes[slot]) {
                const double w = r.pulsations[j];
                p = WriteField(p, ',', AsymptoticGainDb(*a, w));
                p = WriteField(p, ',', AsymptoticPhaseWithDelayDeg(*a, w, slopes) + turns[slot]);
            }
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

std::string PoleZeroCsv(const FrequencyResults& r) {
    std::string out = "curve,root,re,im,multiplicity,damping,natural_pulsation\n";
    const auto optional = [](const std::optional<double>& x) {
        // A missing or non-finite figure becomes an empty field; the commas around it are still
        // written, so the columns stay aligned.
        return x && std::isfinite(*x) ? FormatRoundTrip(*x) : std::string();
    };
    // Curves beyond the analysed ones have no roots to list and are left out.
    const int curves = std::min<int>(r.curveCount, static_cast<int>(r.aids.curves.size()));
    for (int c = 1; c <= curves; ++c) {
        const LoopAnalysis& a = r.aids.curves[CurveSlot(c)].analysis;
        for (const auto& [roots, name] : {std::pair{&a.zeros, "zero"}, std::pair{&a.poles, "pole"}}) {
            for (const AnalysedRoot& root : *roots) {
                out += FormatInt(c) + "," + name + "," + FormatRoundTrip(root.value.real()) + "," +
                       FormatRoundTrip(root.value.imag()) + "," + FormatInt(root.multiplicity) + "," +
                       optional(root.damping) + "," + optional(root.naturalPulsation) + "\n";
            }
        }
    }
    return out;
}

std::string TimeCsv(const TimeResults& r) {
    RowWriter out(4096);
    out.Append("curve,t,y\n");
    for (int b = 1; b <= r.curveCount; ++b) {
        const std::size_t slot = CurveSlot(b);
        const Matrix& curve = r.curves[slot];
        for (int i = 1; i <= r.counts[slot]; ++i) {
            // 24 characters for the curve number, more than any int needs, then two fields and the
            // line feed.
            char* p = out.Room(24 + 2 * FieldRoom + 1);
            p = std::to_chars(p, p + 24, b).ptr;
            // Row 0 of the matrix holds the times and row 1 the outputs, with the points in
            // columns from 1.
            p = WriteField(p, ',', curve(0, i));
            p = WriteField(p, ',', curve(1, i));
            *p++ = '\n';
            out.Keep(p);
        }
    }
    return out.Take();
}

}  // namespace qor
