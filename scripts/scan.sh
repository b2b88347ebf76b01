#!/usr/bin/env bash
# Builds Pairwick (release) and runs the headless scanner on a folder:
#   scripts/scan.sh [--level strict|balanced|similar|broad] [--json FILE] [--move-duplicates]
#                   [--move-review] [--trash] FOLDER
# Installs missing Debian packages first.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

(
    cd "$top"
    bash scripts/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target pairwick-scan >/dev/null
)
exec "$top/build/release/tools/pairwick-scan" "$@"
