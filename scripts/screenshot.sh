#!/usr/bin/env bash
# Regenerates docs/screenshot.png and docs/findings.png: the real window and the findings window,
# rendered offscreen after a scan of a small folder of real photos, their copies and other files.
set -euo pipefail
cd "$(dirname "$0")/.."
# Real photos: Debian's MATE wallpapers (nature photographs), six of them.
bash scripts/install-deps.sh mate-backgrounds
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target pairwick-screenshot >/dev/null
mkdir -p docs
export PAIRWICK_SCREENSHOT_PHOTOS=/usr/share/backgrounds/mate/nature
QT_QPA_PLATFORM=offscreen build/release/bin/pairwick-screenshot docs/screenshot.png >/dev/null
QT_QPA_PLATFORM=offscreen build/release/bin/pairwick-screenshot --findings docs/findings.png >/dev/null
# docs/findings-videos.png: a clip and its copy without its first second, compared frame by frame.
clips=$(mktemp -d)
trap 'rm -rf "$clips"' EXIT
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i testsrc2=size=640x360:rate=25:duration=10 -pix_fmt yuv420p -c:v libx264 "$clips/holiday.mp4"
ff -ss 1 -i "$clips/holiday.mp4" -c:v libx264 "$clips/holiday (trimmed).mp4"
ff -i "$clips/holiday.mp4" -vf scale=320:180 -c:v libx264 -b:v 300k "$clips/holiday (sent).mp4"
PAIRWICK_SCREENSHOT_VIDEOS=1 PAIRWICK_SCREENSHOT_GROUP=holiday QT_QPA_PLATFORM=offscreen \
    build/release/bin/pairwick-screenshot --findings docs/findings-videos.png "$clips" >/dev/null
