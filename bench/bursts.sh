#!/usr/bin/env bash
# What a scan makes of near-identical shots, as a camera's burst mode takes them: at every level, with
# and without --resized, how many frames of a burst become duplicates of another frame of it, how
# many review candidates, and whether frames of different bursts are ever linked.
#
#   bench/bursts.sh [SCANS] [DATA_DIR]
#
# SCANS is one pairwick-scan, or several separated by commas (default: $BASELINE, when that file
# exists, then build/release's); each gets a fingerprint store of its own. DATA_DIR (default
# $TMPDIR/pairwick-bursts) receives, once, a 2-second clip at 30 frames a second of each of 10 MATE
# photographs, half of them a slow pan (3 pixels right and 1 down a frame) and half a slow zoom (0.2 %
# a frame), with a little grain that changes from frame to frame, as a sensor's does; then frames 20
# to 29 of each clip as 1920 x 1080 JPEGs, one folder per burst (DATA_DIR/images).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/scan_levels.sh
source "$here/scan_levels.sh"
scans_from "${1:-}"
data=${2:-${TMPDIR:-/tmp}/pairwick-bursts}
photo_dir=/usr/share/backgrounds/mate
photos=(Aqua Blinds Dune Garden LadyBird RainDrops Storm TwoWings Wood YellowFlower)

for scan in "${scans[@]}"; do
    [[ -x $scan ]] || {
        echo "bursts: $scan not found" >&2
        exit 1
    }
done
bash "$here/../scripts/install-deps.sh" ffmpeg mate-backgrounds
mkdir -p "$data"
data=$(cd "$data" && pwd)

params="photos=${photos[*]} frames=20-29 size=1920x1080"
if [[ ! (-f $data/params && $(cat "$data/params") == "$params") ]]; then
    echo "bursts: making ${#photos[@]} bursts of 10 frames in $data/images"
    rm -rf "$data/images" "$data/clips" && mkdir -p "$data/images" "$data/clips"
    for n in "${!photos[@]}"; do
        if ((n % 2 == 0)); then
            move="scale=2240:1260:force_original_aspect_ratio=increase,crop=2240:1260,crop=1920:1080:40+3*n:20+n"
        else
            move="scale=2880:1620:force_original_aspect_ratio=increase,crop=2880:1620,"
            move+="zoompan=z=1.02+0.002*on:x=iw/2-iw/zoom/2:y=ih/2-ih/zoom/2:d=1:s=1920x1080:fps=30"
        fi
        clip=$data/clips/${photos[n]}.mp4
        burst=$data/images/Burst_$(printf %02d $((n + 1)))
        mkdir -p "$burst"
        nice -n 10 ffmpeg -hide_banner -loglevel error -y -loop 1 -framerate 30 -i "$photo_dir/nature/${photos[n]}.jpg" \
            -vf "$move,noise=alls=4:allf=t+u:all_seed=$((n + 1)),format=yuv420p" -t 2 \
            -c:v libx264 -preset medium -crf 12 "$clip"
        nice -n 10 ffmpeg -hide_banner -loglevel error -y -i "$clip" -vf "select=between(n\,20\,29)" \
            -fps_mode passthrough -q:v 2 -start_number $((n * 10 + 1)) "$burst/IMG_%04d.jpg"
    done
    echo "$params" >"$data/params"
fi

for n in "${!scans[@]}"; do
    scan=${scans[n]}
    out=$data/results/scan$((n + 1))
    rm -rf "$out" && mkdir -p "$out"
    store=$(mktemp -d)
    modes_of "$scan"
    for mode in "${modes[@]}"; do
        scan_levels "$scan" "$store" "$mode" "$data/images" "$out/$mode"
        echo
        echo "$scan: $(find "$data/images" -type f | wc -l) frames in ${#photos[@]} bursts, $mode --resized"
        python3 "$here/detection_count.py" pairs --by-folder "$data/images" "${reports[@]}"
    done
    rm -rf "$store"
done
