#!/usr/bin/env bash
# Sets a whole `pairwick-scan` of camera-sized JPEGs beside the floor for the same work: `djpeg -scale
# 1/8` on every one of them, with the scan's parallelism. Camera pictures are where the decoder's own
# work (the entropy decoding every scale pays) matters most, so this is the JPEG decoder's bar. The two
# run in turn, ROUNDS times each; each round's ratio is taken from that round's pair and the medians
# are printed.
#
#   bench/camera_floor.sh [BUILD_DIR] [FOLDER] [ROUNDS]
#
# BUILD_DIR is a Release build with the benchmarks (default build/release). FOLDER holds the JPEGs to
# scan; by default bench/camera/images, filled on first use with COUNT (60) photo-like pictures of 8, 12
# and 16 megapixels at quality 80 to 95, chroma halved both ways as cameras store it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
folder=${2:-$here/camera/images}
rounds=${3:-5}
count=${COUNT:-60}
scan=$build/tools/pairwick-scan
maker=$build/bench/fingerprint_one

[[ -x $scan && -x $maker ]] || {
    echo "camera_floor: $scan or $maker not found; build the benchmarks first" >&2
    exit 1
}
bash "$here/../scripts/install-deps.sh" time libjpeg-turbo-progs

params="count=$count"
made=$here/camera/params
if [[ -z ${2:-} && ! (-f $made && $(cat "$made") == "$params") ]]; then
    echo "camera_floor: making $count pictures in $folder"
    rm -rf "$here/camera" && mkdir -p "$folder"
    sizes=("4000 3000" "4608 3456" "3264 2448")
    for ((i = 1; i <= count; ++i)); do
        printf '%s %d %d\n' "${sizes[i % 3]}" $((80 + i % 16)) "$i"
    done | VIPS_CONCURRENCY=1 xargs -P "$(nproc)" -n 4 sh -c \
        'exec "$0" --make-jpeg "$1/IMG_$(printf %04d "$5").jpg" "$2" "$3" "$4" "$5"' "$maker" "$folder"
    echo "$params" >"$made"
fi

# The scan fingerprints on min(8, processors) threads; djpeg gets as many processes.
jobs=$(nproc)
((jobs > 8)) && jobs=8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$folder" -type f -name '*.jpg' -print0 | sort -z >"$work/jpegs"
files=$(tr -cd '\0' <"$work/jpegs" | wc -c)

# djpeg decodes one file per run, so each xargs batch is a small loop.
# shellcheck disable=SC2016 # expanded by the inner shells, from their own arguments
decode_all='xargs -0 -P "$1" -n 16 sh -c '\''for f; do djpeg -scale 1/8 -outfile /dev/null "$f"; done'\'' sh <"$2"'

# Prints "wall_seconds cpu_seconds" of the command.
measure() {
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" -- "$@" >/dev/null
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time.txt"
}

# Both sides read the files from the page cache.
find "$folder" -type f -name '*.jpg' -exec cat {} + >/dev/null

: >"$work/rounds"
for ((round = 1; round <= rounds; ++round)); do
    scan_time=$(measure "$scan" --no-cache "$folder")
    djpeg_time=$(measure sh -c "$decode_all" sh "$jobs" "$work/jpegs")
    echo "$scan_time $djpeg_time" >>"$work/rounds"
    echo "round $round: scan ${scan_time% *} s, djpeg ${djpeg_time% *} s (wall)"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
echo "$files JPEGs, $(du -sh "$folder" | cut -f1); $jobs threads; $rounds rounds; medians"
awk '{ print $1 }' "$work/rounds" | median >"$work/sw"
awk '{ print $2 }' "$work/rounds" | median >"$work/sc"
awk '{ print $3 }' "$work/rounds" | median >"$work/dw"
awk '{ print $4 }' "$work/rounds" | median >"$work/dc"
awk '{ print $1 / $3 }' "$work/rounds" | median >"$work/rw"
awk '{ print $2 / $4 }' "$work/rounds" | median >"$work/rc"
printf '%-28s %8s %8s\n' "" "wall s" "CPU s"
printf '%-28s %8s %8s\n' "djpeg -scale 1/8" "$(cat "$work/dw")" "$(cat "$work/dc")"
printf '%-28s %8s %8s\n' "pairwick-scan --no-cache" "$(cat "$work/sw")" "$(cat "$work/sc")"
awk -v w="$(cat "$work/rw")" -v c="$(cat "$work/rc")" 'BEGIN {
    printf "\nscan / djpeg floor: %.2f wall, %.2f CPU (target <= 0.90: %s)\n", w, c, w <= 0.9 && c <= 0.9 ? "met" : "NOT met"
}'
