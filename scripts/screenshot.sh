#!/usr/bin/env bash
# Regenerates docs/screenshot.png and docs/findings.png: the real window and the findings window,
# rendered offscreen after a scan of a small generated folder of photos, copies and other files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target pairwick-screenshot >/dev/null
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/release/bin/pairwick-screenshot docs/screenshot.png >/dev/null
QT_QPA_PLATFORM=offscreen build/release/bin/pairwick-screenshot --findings docs/findings.png >/dev/null
