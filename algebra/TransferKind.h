// algebra/TransferKind.h — what the table keeps beside each transfer: kind, conversion method
// and sampling period.
#pragma once

#include <cstdint>

namespace qor {

// kind: 1 continuous ("CONTINU"), 2 discrete ("DISCRET"), anything else unknown ("INCONNU").
// transformation: the conversion method code (continuous to discrete: 1 bilinear, 2 Tustin,
// 3 delta, 4 zero-order hold; discrete to continuous: 1 to 3), preselected by the conversion
// dialog. period: sampling period in seconds, meaningful for discrete transfers.
struct TransferKind {
    std::int32_t kind = 1;
    std::int32_t transformation = 1;
    double period = 1.0;
};

}  // namespace qor
