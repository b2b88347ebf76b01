#!/usr/bin/env bash
# Builds Pairwick and runs every test. Installs missing Debian packages first.
#   scripts/test.sh          debug build (preset "dev")
#   scripts/test.sh asan     AddressSanitizer + UndefinedBehaviorSanitizer build (preset "asan")
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
