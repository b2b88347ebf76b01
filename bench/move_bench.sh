#!/usr/bin/env bash
# Times the moves of 10,000 duplicates on one disk, and their undo, through pairwick-scan: each run scans
# a fresh copy of the same tree, once without an action and once with --move-duplicates; the moves cost
# the difference. Medians of RUNS runs. A second build folder, when given, is timed the same way
# (say, a build of an earlier commit) and the ratio printed.
#   bench/move_bench.sh [BUILD [OTHER_BUILD [RUNS [FILES]]]]      defaults: build/release, none, 7, 10000
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
other=${2:-}
runs=${3:-7}
files=${4:-10000}

work=$(mktemp -d "${TMPDIR:-/tmp}/pairwick-move-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One kept clip, dated earlier, and FILES byte copies spread over 100 folders: every copy is a duplicate.
template=$work/template
mkdir -p "$template"
head -c 4096 /dev/urandom >"$template/clip.mp4"
touch -d 2019-01-01 "$template/clip.mp4"
for ((i = 0; i < files; ++i)); do
    folder=$template/d$((i % 100))
    [[ -d $folder ]] || mkdir "$folder"
    cp "$template/clip.mp4" "$folder/c$i.mp4"
done

now() { date +%s.%N; }
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Seconds of one run of the tool on a fresh copy of the tree: "scan" (no action), "move" or "undo" (the
# undo of a move made just before, timed alone).
time_once() {
    local tool=$1 what=$2 tree=$work/tree
    rm -rf "$tree"
    cp -a "$template" "$tree"
    sync
    local start end
    case $what in
        scan) start=$(now); "$tool" --no-cache "$tree" >/dev/null; end=$(now) ;;
        move) start=$(now); "$tool" --no-cache --move-duplicates "$tree" >/dev/null; end=$(now) ;;
        undo)
            "$tool" --no-cache --move-duplicates "$tree" >/dev/null
            sync
            start=$(now); "$tool" --undo "$tree"/log_*.txt >/dev/null; end=$(now)
            ;;
    esac
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

measure() {
    local tool=$1 what=$2
    for ((r = 0; r < runs; ++r)); do time_once "$tool" "$what"; done | median
}

report() {
    local label=$1 tool=$2/tools/pairwick-scan
    local scan move
    scan=$(measure "$tool" scan)
    move=$(measure "$tool" move)
    local moves
    moves=$(awk -v a="$scan" -v b="$move" 'BEGIN { print b - a }')
    printf '%s: scan %.3f s, scan and move %.3f s, moves %.3f s\n' "$label" "$scan" "$move" "$moves" >&2
    echo "$moves"
}

echo "$files duplicates, medians of $runs runs" >&2
moves=$(report "$build" "$build")
if "$build/tools/pairwick-scan" --help | grep -q -- --undo; then
    undo=$(measure "$build/tools/pairwick-scan" undo)
    printf 'undo of the moves: %.3f s (%.2f x the moves)\n' "$undo" "$(awk -v a="$undo" -v b="$moves" 'BEGIN { print a / b }')" >&2
fi
if [[ -n $other ]]; then
    other_moves=$(report "$other" "$other")
    printf 'moves: %.2f x those of %s\n' "$(awk -v a="$moves" -v b="$other_moves" 'BEGIN { print a / b }')" "$other" >&2
fi
