// fuzz/fuzz_load.cpp — loading arbitrary bytes either loads or fails with one of the loader's
// messages, never crashes, and a failed load leaves the table exactly as it was. A table that
// loads and saves must load again and save to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/List.h"
#include "core/Memory.h"
#include "core/Messages.h"
#include "formula/TransferTable.h"
#include "storage/ConfigFile.h"

namespace {

using namespace qor;

// Aborting is how a broken property is reported: libFuzzer treats the abort as a crash and keeps
// the input that caused it. The detail is printed with an explicit length because a string_view
// need not end in a zero byte.
[[noreturn]] void Broken(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "property broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// The loader shows nothing itself and must never reach FatalError.
struct WatchingSink final : MessageSink {
    // All three overrides end in Broken, so a message shown at any severity while an input runs
    // counts as a failure, even when the load itself would have succeeded.
    void Error(std::string_view text) override { Broken("message shown:", text); }
    void Info(std::string_view text) override { Broken("information shown:", text); }
    [[noreturn]] void Fatal(std::string_view text) override { Broken("fatal error:", text); }
};

// The sink and the buffer have static storage, so the same two objects serve every input run by
// the process.
WatchingSink sink;
LineBuffer buffer;

// Every input starts from this table: three transfers, and slots after them that differ too.
void StartingTable() {
    InitTransferTable();
    const char* names[] = {"G", "H", "K"};
    // Slots are numbered from 1. Each gets values derived from its own number, so a slot
    // overwritten or swapped by a failed load shows up in the comparison. For k = 2 the numerator
    // has degree 2 and coefficients 2, 2.5, 3 and so on, and the denominator has degree 3.
    for (int k = 1; k <= MaxTransfers; ++k) {
        Transfer& t = gTable.Transfers[k];
        t.numerator.degree = static_cast<std::int16_t>(k % 4);
        t.denominator.degree = static_cast<std::int16_t>(k % 3 + 1);
        // Coefficients above the degree are filled as well, so that a stray write there is also
        // noticed.
        for (int j = 0; j <= MaxDegree; ++j) {
            t.numerator.coeff[static_cast<std::size_t>(j)] = k + j * 0.5;
            t.denominator.coeff[static_cast<std::size_t>(j)] = k - j * 0.25;
        }
        t.delay = k * 0.125;
        // For k = 3 this stores 2, 4 and 1/3.
        gTable.Kinds[k] = {k % 2 + 1, k % 4 + 1, 1.0 / k};
    }
    for (const char* name : names) {
        ListAppend(gTable.Names, std::string(name));
        // Count rises with each appended name, because the rest of the program expects it to equal
        // the length of the name list.
        ++gTable.Count;
    }
}

struct Image {
    int count = 0;
    std::vector<std::string> names;
    std::vector<Transfer> transfers;
    std::vector<TransferKind> kinds;
};

// Copies the table by value, so the image stays as it was while later loads change gTable. Slots
// beyond Count are included, since a failed load must leave those alone too. Slot k lands at index
// k - 1 of the vectors.
Image Take() {
    Image image;
    image.count = gTable.Count;
    for (auto* node = ListFirst(gTable.Names); node != nullptr; node = node->next) {
        image.names.push_back(node->payload);
    }
    for (int k = 1; k <= MaxTransfers; ++k) {
        image.transfers.push_back(gTable.Transfers[k]);
        image.kinds.push_back(gTable.Kinds[k]);
    }
    return image;
}

bool SamePolynomial(const Polynomial& a, const Polynomial& b) {
    return a.degree == b.degree && a.coeff == b.coeff;
}

// Indexing b by the size of a is sound because Take gives every image MaxTransfers slots. Doubles
// are compared exactly: the table must be untouched, not merely close, and a NaN would count as a
// difference.
bool Same(const Image& a, const Image& b) {
    if (a.count != b.count || a.names != b.names) return false;
    for (std::size_t k = 0; k < a.transfers.size(); ++k) {
        const Transfer& x = a.transfers[k];
        const Transfer& y = b.transfers[k];
        if (!SamePolynomial(x.numerator, y.numerator) || !SamePolynomial(x.denominator, y.denominator) ||
            x.delay != y.delay || a.kinds[k].kind != b.kinds[k].kind ||
            a.kinds[k].transformation != b.kinds[k].transformation ||
            a.kinds[k].period != b.kinds[k].period) {
            return false;
        }
    }
    return true;
}

// The line message, alone or followed by why a value read is refused.
bool KnownFailure(const std::string& message) {
    static const std::string lineMessage = "probleme de lecture / ecriture a la ligne ";
    static const std::string reasons[] = {
        " : periode hors limites (1E-9 a 1E9 s) : ", " : retard hors limites (-1E9 a 1E9 s) : ",
        " : nom reserve : ", " : nom en double : "};
    if (message == "Fichier Trop Volumineux") return true;
    if (message.compare(0, lineMessage.size(), lineMessage) != 0) return false;
    std::string number = message.substr(lineMessage.size());
    if (const std::size_t colon = number.find(' '); colon != std::string::npos) {
        const std::string rest = number.substr(colon);
        bool known = false;
        for (const std::string& reason : reasons)
            known = known || rest.compare(0, reason.size(), reason) == 0;
        // The reason together with the value it quotes may take at most 255 characters.
        if (!known || rest.size() > 255) return false;
        number.resize(colon);
    }
    if (number.empty() || number.size() > 7 || number[0] == '0') return false;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Meant for the table left by a successful load.
void CheckInvariants() {
    if (gTable.Count < 0 || gTable.Count > MaxTransfers) Broken("count out of range");
    if (ListCount(gTable.Names) != gTable.Count) Broken("names and count differ");
    // What a load lets in: periods and delays within their bounds, names free and distinct.
    for (int k = 1; k <= gTable.Count; ++k) {
        const double period = gTable.Kinds[k].period;
        const double delay = gTable.Transfers[k].delay;
        // Written as a negated range test so that a NaN, for which every comparison is false, is
        // reported as well.
        if (!(period >= MinStoredPeriod && period <= MaxStoredPeriod)) Broken("period out of bounds");
        if (!(delay >= -MaxStoredDelay && delay <= MaxStoredDelay)) Broken("delay out of bounds");
        const std::string& name = TransferName(k);
        if (ListFind(ReservedNames, name) > 0) Broken("reserved name loaded:", name);
        // A lookup gives a single number, so a name held by slots 1 and 3 cannot match both and
        // fails for at least one of them.
        if (FindTransfer(name) != k) Broken("a name loaded twice:", name);
    }
    // Degrees are checked in all slots, not just the first Count, because they bound the indexing
    // of the coefficients.
    for (int k = 1; k <= MaxTransfers; ++k) {
        const Transfer& t = gTable.Transfers[k];
        if (t.numerator.degree < 0 || t.numerator.degree > MaxDegree || t.denominator.degree < 0 ||
            t.denominator.degree > MaxDegree) {
            Broken("degree out of range");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The initializer of a function-level static runs once, so the sink is installed on the first
    // input and kept.
    static const bool ready = [] {
        SetMessageSink(&sink);
        return true;
    }();
    (void)ready;

    StartingTable();
    PrepareBuffer(buffer);
    const Image before = Take();
    // Read after StartingTable and PrepareBuffer, so that what those two allocate is not mistaken
    // for a leak of the load.
    const std::int64_t allocated = AllocatedBytes;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string message = LoadConfigBytes(bytes, buffer);
    // Only the name records may change what is counted: one record per name.
    const std::int64_t names = std::int64_t{gTable.Count} - before.count;
    // The table starts with three names, so a load of five must add two records and a load of one
    // must take two away. The negative product may wrap through the unsigned type of sizeof, but
    // the conversion back to a signed 64-bit value restores it. A failed load must leave the count
    // unchanged.
    const std::int64_t expected = allocated + (message.empty() ? names * sizeof(ListNode<std::string>) : 0);
    if (!buffer.bytes.IsNull() && AllocatedBytes != expected) Broken("counted bytes leaked");
    if (!message.empty()) {
        if (!KnownFailure(message)) Broken("unknown message:", message);
        if (!Same(Take(), before)) Broken("a failed load changed the table");
        return 0;
    }
    CheckInvariants();

    // What loaded and can be saved reads back, and saves to the same bytes again.
    std::string saved;
    // A table that loads may still be refused by the save; the round trip is then not checked.
    if (!SaveConfigBytes(saved, buffer).empty()) return 0;
    const Image loaded = Take();
    // This load replaces the table in gTable, which is why its image was taken just before.
    if (const std::string again = LoadConfigBytes(saved, buffer); !again.empty()) {
        Broken("a saved table does not load:", again);
    }
    std::string resaved;
    if (!SaveConfigBytes(resaved, buffer).empty() || resaved != saved) Broken("save is not stable");
    // Equal bytes do not show that the first save kept every name, so the names and the count are
    // compared with the table before the reload.
    if (Take().names != loaded.names || Take().count != loaded.count) Broken("names changed on reload");
    return 0;
}
