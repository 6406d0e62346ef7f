#!/usr/bin/env bash
# The whole test suite: configure, build everything (qor-bench included) and run every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build build/dev -j "$(nproc)"
ctest --preset dev -j "$(nproc)"
