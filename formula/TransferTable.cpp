// formula/TransferTable.cpp — the transfer table and the shared compilation state.
#include "formula/TransferTable.h"

#include "core/Text.h"

namespace qor {

// Holds the process-wide table of named transfers, the reserved names and the compilation state,
// and manages their lifetime. Names and slots are parallel: a name's 1-based list position is its
// slot number, so additions and removals must keep both aligned. InitTransferTable must run before
// a slot is used.
TransferTable gTable;
NameList ReservedNames;
CompilationState gCompilation;

void ResetCompilationState() {
    gCompilation = CompilationState{};
}

void ReleaseTransferTable() {
    ListFree(gTable.Names);
    ListFree(ReservedNames);
    gTable.Count = 0;
    FreeVector(gTable.Transfers, 1, MaxTransfers);
    FreeVector(gTable.Kinds, 1, MaxTransfers);
}

void InitTransferTable() {
    ReleaseTransferTable();
    // The order matters: formula compilation switches on these positions, 1 to 4, to tell the
    // variables from PI.
    for (const char* name : {"P", "Z", "W", "PI"}) ListAppend(ReservedNames, std::string(name));
    ResetRealDigits();
    gTable.Transfers = AllocVector<Transfer>(1, MaxTransfers);
    gTable.Kinds = AllocVector<TransferKind>(1, MaxTransfers);
    for (int k = 1; k <= MaxTransfers; ++k) {
        TransferSetOne(gTable.Transfers[k]);
        gTable.Kinds[k] = TransferKind{};
    }
}

int FindTransfer(std::string_view name) {
    return ListFind(gTable.Names, name);
}

void DeleteTransfer(int k) {
    if (k <= 0 || k > gTable.Count) return;  // a position past the table would break Count
    ListRemove(gTable.Names, ListNth(gTable.Names, k));
    // Slots follow their names down: deleting slot 2 of 4 moves slot 3 to 2 and slot 4 to 3.
    for (int j = k + 1; j <= gTable.Count; ++j) {
        gTable.Transfers[j - 1] = gTable.Transfers[j];
        gTable.Kinds[j - 1] = gTable.Kinds[j];
    }
    if (gTable.Count > 0) --gTable.Count;
}

const std::string& TransferName(int k) {
    return ListNth(gTable.Names, k)->payload;
}

}  // namespace qor
