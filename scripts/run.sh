#!/usr/bin/env bash
# Builds Pairwick (release) and opens its window. Installs missing Debian packages first.
#   scripts/run.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

(
    cd "$top"
    bash scripts/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target pairwick >/dev/null
)
exec "$top/build/release/bin/pairwick" "$@"
