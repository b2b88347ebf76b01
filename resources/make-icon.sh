#!/usr/bin/env bash
# Regenerates PWK-Icon.ico (16 to 256 px) and the theme icons (16 to 512 px) from pairwick-icon.svg.
# Needs rsvg-convert and icotool (Debian librsvg2-bin and icoutils); only for changing the icon.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(16 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" pairwick-icon.svg -o "$work/$size.png"
done
# The 256 px entry is stored as PNG (-r), as Windows and Qt's reader expect for that size.
icotool -c -o PWK-Icon.ico "$work"/{16,24,32,48,64,128}.png -r "$work/256.png"
for size in "${sizes[@]}"; do
    cp "$work/$size.png" "pairwick-$size.png"
done
