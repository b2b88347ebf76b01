#!/usr/bin/env bash
# What comparing every resolution bucket whole, and every picture with every other (--resized), costs
# a scan of 100,000 pictures, set beside a build that still split large buckets by file size.
#
#   bench/whole_bucket.sh [BUILD_DIR] [BEFORE_SCAN] [DATA_DIR] [ROUNDS]
#
# BUILD_DIR (default build/release) gives this build's pairwick-scan and make_tree; BEFORE_SCAN is the
# pairwick-scan of the build to compare with (default: none, only this build is measured). DATA_DIR
# (default build/bench-bucket) receives two trees of COUNT (default 100000) distinct pictures:
#   one-size/  64 x 48 JPEGs, all in one resolution bucket. With PAD=1 each file is lengthened by a
#              hole at its end to one of 40 sizes 100 KiB apart, as for builds that split a bucket by
#              file size; the holes cost about 400 KiB of zero-filled page cache each, so without them
#              (the default) the figures measure the scan, not the kernel;
#   mixed/     eight resolutions from 160 x 120 to 1280 x 960, portrait and square among them (MIXED=0
#              leaves this tree and its scans out).
# Each scan runs with --no-cache (every file decoded) and again from a warm fingerprint store of its
# own (decoding nothing: the bucketing and matching, and the store's look-ups). Wall and CPU seconds
# and peak memory come from GNU time; medians of ROUNDS (default 3), the two builds or modes in turn.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
before=${2:-}
data=${3:-$here/../build/bench-bucket}
rounds=${4:-3}
count=${COUNT:-100000}
after=$build/tools/pairwick-scan
[[ -x $after ]] || {
    echo "whole_bucket: $after not found; build the benchmarks first" >&2
    exit 1
}
[[ -x /usr/bin/time ]] || bash "$here/../scripts/install-deps.sh" time

mkdir -p "$data"
BUILD_DIR=$build SIZES=64x48 bash "$here/make_tree.sh" "$data/one-size" "$count"
pad=${PAD:-0}
mixed=${MIXED:-1}
if [[ $pad == 1 && ! -f $data/one-size.padded ]]; then
    # The hole follows the picture's end marker, where decoders stop reading.
    find "$data/one-size" -name 'IMG_*.jpg' -print0 | sort -z | python3 -c '
import os, sys
names = sys.stdin.buffer.read().split(b"\0")[:-1]
for number, name in enumerate(names):
    os.truncate(name, os.path.getsize(name) + (number % 40) * 102400)
'
    touch "$data/one-size.padded"
fi
if [[ $pad != 1 && -f $data/one-size.padded ]]; then
    echo "whole_bucket: $data/one-size was padded with holes; remove it, or set PAD=1" >&2
    exit 1
fi
if [[ $mixed == 1 ]]; then
    BUILD_DIR=$build SIZES=160x120,1280x960,640x480,480x640,1024x768,800x800,320x240,960x720 \
        bash "$here/make_tree.sh" "$data/mixed" "$count"
fi
mkdir -p "$data/empty"

stores=$(mktemp -d)
trap 'rm -rf "$stores"' EXIT

# One timed scan: "wall cpu peak_kib" on standard output.
timed() {
    local store=$1
    shift
    XDG_CACHE_HOME=$stores/$store /usr/bin/time -f '%e %U %S %M' -o "$stores/time" "$@" >/dev/null 2>&1
    awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$stores/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# measure NAME STORE COMMAND...: ROUNDS runs into $stores/NAME.runs
measure() {
    local name=$1
    shift
    timed "$@" >>"$stores/$name.runs"
}

report() {
    local name=$1 label=$2
    printf '%-44s %8.2f %8.2f %9.1f\n' "$label" \
        "$(cut -d' ' -f1 "$stores/$name.runs" | median)" \
        "$(cut -d' ' -f2 "$stores/$name.runs" | median)" \
        "$(cut -d' ' -f3 "$stores/$name.runs" | median | awk '{ print $1 / 1024 }')"
}

echo "warming the page cache"
[[ $mixed == 1 ]] && find "$data/mixed" -name "*.jpg" -exec cat {} + >/dev/null
find "$data/one-size" -name '*.jpg' -exec head -c 65536 {} + >/dev/null

tree=$data/one-size
for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds"
    measure empty none "$after" --no-cache "$data/empty"
    if [[ -n $before ]]; then
        measure before-cold none "$before" --no-cache "$tree"
    fi
    measure after-cold none "$after" --no-cache "$tree"
    if [[ -n $before ]]; then
        timed before-store "$before" "$tree" >/dev/null
        measure before-warm before-store "$before" "$tree"
    fi
    timed after-store "$after" "$tree" >/dev/null
    measure after-warm after-store "$after" "$tree"

    if [[ $mixed == 1 ]]; then
        measure mixed-cold none "$after" --no-cache "$data/mixed"
        measure resized-cold none "$after" --no-cache --resized "$data/mixed"
        timed mixed-store "$after" "$data/mixed" >/dev/null
        measure mixed-warm mixed-store "$after" "$data/mixed"
        measure resized-warm mixed-store "$after" --resized "$data/mixed"
    fi
done

printf '\n%-44s %8s %8s %9s\n' "$count pictures, $rounds rounds, medians" "wall s" "CPU s" "peak MiB"
report empty "empty folder"
if [[ $pad == 1 ]]; then echo "one resolution bucket, 40 file-size steps:"; else echo "one resolution bucket:"; fi
[[ -n $before ]] && report before-cold "  before, --no-cache"
report after-cold "  this build, --no-cache"
[[ -n $before ]] && report before-warm "  before, warm store"
report after-warm "  this build, warm store"
if [[ $mixed == 1 ]]; then
    echo "eight resolutions:"
    report mixed-cold "  by resolution, --no-cache"
    report resized-cold "  --resized, --no-cache"
    report mixed-warm "  by resolution, warm store"
    report resized-warm "  --resized, warm store"
fi

ratio() { awk -v a="$(cut -d' ' -f1 "$stores/$1.runs" | median)" -v b="$(cut -d' ' -f1 "$stores/$2.runs" | median)" \
    'BEGIN { printf "%.2f", a / b }'; }
per_file() { awk -v a="$(cut -d' ' -f3 "$stores/$1.runs" | median)" -v e="$(cut -d' ' -f3 "$stores/empty.runs" | median)" \
    -v n="$count" 'BEGIN { printf "%.0f", (a - e) * 1024 / n }'; }
echo
if [[ -n $before ]]; then
    echo "this build / before, --no-cache: $(ratio after-cold before-cold) wall"
    echo "this build / before, warm store: $(ratio after-warm before-warm) wall"
    echo "peak above an empty folder, per file: $(per_file after-cold) bytes this build," \
        "$(per_file before-cold) bytes before (aim <= 500)"
else
    echo "peak above an empty folder, per file: $(per_file after-cold) bytes (aim <= 500)"
fi
if [[ $mixed == 1 ]]; then
    echo "--resized / by resolution, --no-cache: $(ratio resized-cold mixed-cold) wall (aim <= 1.3)"
    echo "--resized / by resolution, warm store: $(ratio resized-warm mixed-warm) wall"
fi
echo "buckets, one-size tree: before $([[ -n $before ]] && XDG_CACHE_HOME=$stores/before-store "$before" --verbose "$tree" 2>&1 |
    grep -o 'Total groups created: [0-9]*' | grep -o '[0-9]*$'), whole" \
    "$(XDG_CACHE_HOME=$stores/after-store "$after" --verbose "$tree" 2>&1 | grep -o 'Total groups created: [0-9]*' | grep -o '[0-9]*$')"

# The window while such buckets are matched: decoding nothing, the scan is mostly the matching.
window_runs=("$tree")
[[ $mixed == 1 ]] && window_runs+=("--resized $data/mixed")
for args in "${window_runs[@]}"; do
    store=after-store
    [[ $args == --resized* ]] && store=mixed-store
    # shellcheck disable=SC2086 # the option and the folder are two words
    gap=$(XDG_CACHE_HOME=$stores/$store QT_QPA_PLATFORM=offscreen "$build/bench/gui_scan" $args 2>/dev/null |
        awk '/longest gap/ { print $(NF - 1) }')
    echo "window, warm store, $args: longest gap between 10 ms ticks $gap ms (aim < 50)"
done
