// Fuzz target: ExecuteScript on arbitrary lines never crashes, never reaches FatalError, and
// leaves a consistent table (Count equals the number of names, at most 50).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/List.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor;
    fuzz::InstallSink();
    InitTransferTable();
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(current);
    gCompilation.StrictKinds = size > 0 && (data[0] & 1) != 0;
    const ScriptOutcome outcome = ExecuteScript(lines);
    if (outcome.failedLine < 0 || outcome.failedLine > static_cast<int>(lines.size())) std::abort();
    if (gTable.Count < 0 || gTable.Count > MaxTransfers || ListCount(gTable.Names) != gTable.Count)
        std::abort();
    return 0;
}
