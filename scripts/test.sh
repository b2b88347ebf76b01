#!/usr/bin/env bash
# Builds Pairwick and runs every test. Installs missing Debian packages first.
#   scripts/test.sh          every test under AddressSanitizer + UndefinedBehaviorSanitizer, in a debug
#                            build (preset "asan"): what CI runs first
#   scripts/test.sh dev      the same tests in a plain debug build, quicker to build and run while working
#   scripts/test.sh release  optimised build with the benchmarks (preset "release"), for the warnings
#                            and faults that only the optimiser brings out
# dev and asan treat warnings as errors; release reports them and goes on, like any plain build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-asan}"
case "$preset" in
    dev | asan | release) ;;
    *)
        echo "usage: scripts/test.sh [dev|asan|release]" >&2
        exit 2
        ;;
esac

bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
