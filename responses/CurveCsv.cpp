// responses/CurveCsv.cpp — frequency and time results as CSV text.
#include "responses/CurveCsv.h"

#include <sstream>
#include <vector>

#include "core/Text.h"

namespace qor {

std::string FrequencyCsv(const FrequencyResults& r) {
    std::ostringstream out;
    const int n = r.pointCount;
    const int curves = r.curveCount;
    std::vector<Vector<double>> phases(static_cast<std::size_t>(curves));
    std::vector<Vector<double>> gains(static_cast<std::size_t>(curves));
    out << "w";
    for (int c = 1; c <= curves; ++c) {
        const std::string k = FormatInt(c);
        out << ",re" << k << ",im" << k << ",gain" << k << ",phase" << k;
        Vector<double>& phase = phases[CurveSlot(c)];
        Vector<double>& gain = gains[CurveSlot(c)];
        phase = AllocVector<double>(1, n);
        gain = AllocVector<double>(1, n);
        CurveBounds bounds;
        CurvePoints(PlotBode, r.re[CurveSlot(c)], r.im[CurveSlot(c)], 0, n - 1, false, false, phase,
                    gain, bounds);
    }
    out << '\n';
    for (int j = 0; j < n; ++j) {
        out << FormatRoundTrip(r.pulsations[j]);
        for (int c = 1; c <= curves; ++c) {
            const std::size_t slot = CurveSlot(c);
            out << ',' << FormatRoundTrip(r.re[slot][j]) << ',' << FormatRoundTrip(r.im[slot][j])
                << ',' << FormatRoundTrip(gains[slot][j + 1]) << ','
                << FormatRoundTrip(phases[slot][j + 1]);
        }
        out << '\n';
    }
    for (int c = 1; c <= curves; ++c) {
        FreeVector(phases[CurveSlot(c)], 1, n);
        FreeVector(gains[CurveSlot(c)], 1, n);
    }
    return out.str();
}

std::string TimeCsv(const TimeResults& r) {
    std::ostringstream out;
    out << "curve,t,y\n";
    for (int b = 1; b <= r.curveCount; ++b) {
        const std::size_t slot = CurveSlot(b);
        const Matrix& curve = r.curves[slot];
        for (int i = 1; i <= r.counts[slot]; ++i) {
            out << b << ',' << FormatRoundTrip(curve(0, i)) << ',' << FormatRoundTrip(curve(1, i)) << '\n';
        }
    }
    return out.str();
}

}  // namespace qor
