// Fuzz target: the analysis of a formula against a loaded table. The input's first line is the
// formula (Windows-1252 bytes, as the window and qor-cli pass it); the rest, when it loads as a
// configuration file, is the table, which otherwise holds a few continuous and discrete
// transfers. The analysis never crashes or reaches FatalError, leaves the table and the
// compilation setting as they were, gives back every counted byte, and a verdict "stable" has
// every pole computed and strictly inside the limit (left half-plane, or unit circle).
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/List.h"
#include "core/Memory.h"
#include "formula/AnalyseTransfer.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "fuzz/FuzzSupport.h"
#include "storage/ConfigFile.h"

namespace {

using namespace qor;

[[noreturn]] void Broken(const char* what, std::string_view formula) {
    std::fprintf(stderr, "property broken: %s\nformula: %.*s\n", what, static_cast<int>(formula.size()),
                 formula.data());
    std::abort();
}

// The table an input without a loadable file analyses against.
void StartingTable() {
    InitTransferTable();
    const ScriptOutcome outcome =
        ExecuteScript({"G=1/p/(p+2)", "C=10", "H=C*G/(1+C*G)", "D=0.5/(Z-0.5)", "E=(1-0.2/Z)/(1-1.5/Z)"});
    if (outcome.failedLine != 0) std::abort();
    gTable.Kinds[4].period = 0.1;
    gTable.Kinds[5].period = 0.1;
}

struct Image {
    int count = 0;
    std::vector<std::string> names;
    std::vector<Transfer> transfers;
    std::vector<TransferKind> kinds;
};

Image Take() {
    Image image;
    image.count = gTable.Count;
    for (auto* node = ListFirst(gTable.Names); node != nullptr; node = node->next) {
        image.names.push_back(node->payload);
    }
    for (int k = 1; k <= gTable.Count; ++k) {
        image.transfers.push_back(gTable.Transfers[k]);
        image.kinds.push_back(gTable.Kinds[k]);
    }
    return image;
}

bool Same(const Image& a, const Image& b) {
    if (a.count != b.count || a.names != b.names) return false;
    for (std::size_t k = 0; k < a.transfers.size(); ++k) {
        const Transfer& x = a.transfers[k];
        const Transfer& y = b.transfers[k];
        if (x.numerator.degree != y.numerator.degree || x.numerator.coeff != y.numerator.coeff ||
            x.denominator.degree != y.denominator.degree || x.denominator.coeff != y.denominator.coeff ||
            !(x.delay == y.delay || (std::isnan(x.delay) && std::isnan(y.delay))) ||
            a.kinds[k].kind != b.kinds[k].kind || a.kinds[k].period != b.kinds[k].period) {
            return false;
        }
    }
    return true;
}

LineBuffer buffer;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view formula = input.substr(0, lineEnd);
    const std::string_view file =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    StartingTable();
    if (!file.empty() && !LoadConfigBytes(file, buffer).empty()) StartingTable();
    ReleaseBuffer(buffer);
    const Image before = Take();
    const bool strictBefore = gCompilation.StrictKinds;
    const std::int64_t bytesBefore = AllocatedBytes;

    const AnalysisOutcome outcome = AnalyseTransfer(formula);

    if (AllocatedBytes != bytesBefore) Broken("counted bytes not given back", formula);
    if (!Same(Take(), before)) Broken("the analysis changed the table", formula);
    if (gCompilation.StrictKinds != strictBefore)
        Broken("the compilation setting was not given back", formula);
    if (!outcome.message.empty()) {
        if (!outcome.lines.empty()) Broken("a report beside a refusal", formula);
        return 0;
    }
    if (outcome.lines.empty()) Broken("no report", formula);
    for (const std::string& line : outcome.lines) {
        if (line.size() > 255) Broken("a report line longer than 255 characters", formula);
    }
    const LoopAnalysis& a = outcome.analysis;
    if (a.stability == Stability::Stable) {
        if (a.unstablePoles != 0) Broken("stable with unstable poles", formula);
        for (const AnalysedRoot& pole : a.poles) {
            const double re = pole.value.real();
            const double im = pole.value.imag();
            if (!std::isfinite(re) || !std::isfinite(im)) Broken("stable with a pole not computed", formula);
            const bool inside = a.kind == DiscreteKind ? std::hypot(re, im) < 1.0 : re < 0.0;
            if (!inside) Broken("stable with a pole outside the limit", formula);
        }
    }
    return 0;
}
