// formula/TransferTable.h — the process-wide table of up to 50 named transfers and the shared
// state that formula compilation leaves for other commands.
#pragma once

#include <cstdint>
#include <string_view>

#include "algebra/Polynomial.h"
#include "algebra/TransferKind.h"
#include "core/List.h"
#include "core/Memory.h"

namespace qor {

inline constexpr int MaxTransfers = 50;

// Names[k] (1-based) belongs to slot k; Count always equals the length of Names. Slots after
// Count keep whatever they last held.
struct TransferTable {
    NameList Names;
    int Count = 0;
    Vector<Transfer> Transfers;  // slots 1..50
    Vector<TransferKind> Kinds;  // slots 1..50
};

extern TransferTable gTable;
// "P", "Z", "W", "PI" at positions 1..4.
extern NameList ReservedNames;

// Shared compilation state (see GenListeInst), one set for the whole process.
struct CompilationState {
    // The common sampling period of the discrete transfers of the last formula (1.0 when none,
    // -1.0 when they differ).
    double CommonPeriod = 1.0;
    bool StrictKinds = false;  // compilation refuses mixed kinds and periods
    // The kind code of the last successful compilation (ContinuousKind, DiscreteKind or
    // MixedKind); 0 before the first.
    std::int32_t ResultKindCode = 0;
    friend bool operator==(const CompilationState&, const CompilationState&) = default;
};
extern CompilationState gCompilation;
// Start-up values of gCompilation.
void ResetCompilationState();

// Builds ReservedNames, sets RealDigits to 5, allocates the 50 slots (counted) and sets every
// slot to 1/1, kind 1, transformation 1, period 1.0. Count is 0 and Names empty afterwards.
// Calling it again first releases what the previous call allocated, so tests and the fuzzer
// can start from a fresh table.
void InitTransferTable();
// Releases everything InitTransferTable allocated; the table is then unusable until the next
// InitTransferTable.
void ReleaseTransferTable();

// Position 1..Count of the name (exact, case-sensitive), 0 when absent.
[[nodiscard]] int FindTransfer(std::string_view name);
// Removes slot k, moving the later slots down; the former last slot keeps its content.
// k <= 0 and k > Count do nothing.
void DeleteTransfer(int k);

// The name of slot k (1..Count).
[[nodiscard]] const std::string& TransferName(int k);

}  // namespace qor
