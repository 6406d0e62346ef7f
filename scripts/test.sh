#!/usr/bin/env bash
# The whole test suite: configure, build everything (qor-bench included) under AddressSanitizer,
# LeakSanitizer and UBSan with undefined behaviour fatal (the dev-asan presets), and run every
# test, the windows' included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev-asan >/dev/null
cmake --build build/dev-asan -j "$(nproc)"
ctest --preset dev-asan -j "$(nproc)"
