#!/usr/bin/env bash
# QOR's main job: build qor-cli and run the entry panel's default script, showing the transfers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release -DQOR_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target qor-cli
exec build/release/cli/qor-cli run --line "G=1/p/(p+2)" --line "C=10" --line "H=C*G/(1+C*G)" --show
