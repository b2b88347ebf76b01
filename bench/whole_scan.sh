#!/usr/bin/env bash
# Times a whole `pairwick-scan` of the benchmark corpus beside the floor for the same work: every JPEG
# of the corpus decoded by `djpeg -scale 1/8` with the scan's parallelism. The two run alternately,
# ROUNDS times each, and the medians are compared. A second pair does the same for the corpus's JPEG
# part alone, where both sides read exactly the same files. The scans run with --no-cache, so that
# every round reads every file; rescan.sh measures what the fingerprint store saves.
#
#   bench/whole_scan.sh [BUILD_DIR] [CORPUS_DIR] [ROUNDS]
#
# BUILD_DIR is a Release build (default build/release); CORPUS_DIR defaults to bench/corpus and is
# built by make_corpus.sh when missing or made with other parameters (see that script for COUNT etc.).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
corpus=${2:-$here/corpus}
rounds=${3:-3}
scan=$build/tools/pairwick-scan

[[ -x $scan ]] || {
    echo "whole_scan: $scan not found; build the project first" >&2
    exit 1
}
bash "$here/../scripts/install-deps.sh" time libvips-tools
BUILD_DIR=$build "$here/make_corpus.sh" "$corpus"

# The scan fingerprints on min(8, processors) threads; djpeg gets as many processes.
jobs=$(nproc)
((jobs > 8)) && jobs=8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$corpus/images" -type f -name '*.jpg' -print0 | sort -z >"$work/jpegs"
jpeg_count=$(tr -cd '\0' <"$work/jpegs" | wc -c)
file_count=$(find "$corpus/images" -type f | wc -l)
jpeg_part_count=$(find "$corpus/images/jpeg" -type f | wc -l)

# djpeg decodes one file per run, so each xargs batch is a small loop.
# shellcheck disable=SC2016 # expanded by the inner shells, from their own arguments
decode_all='xargs -0 -P "$1" -n 16 sh -c '\''for f; do djpeg -scale 1/8 -outfile /dev/null "$f"; done'\'' sh <"$2"'

# Prints "wall_seconds cpu_seconds peak_kib" of the command.
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" -- "$@" >/dev/null
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

# Both sides read the files from the page cache, as after the first of several scans.
find "$corpus/images" -type f -exec cat {} + >/dev/null

: >"$work/scan_all" && : >"$work/scan_jpeg" && : >"$work/djpeg"
for ((round = 1; round <= rounds; ++round)); do
    measure "$scan" --no-cache "$corpus/images" >>"$work/scan_all"
    measure sh -c "$decode_all" sh "$jobs" "$work/jpegs" >>"$work/djpeg"
    measure "$scan" --no-cache "$corpus/images/jpeg" >>"$work/scan_jpeg"
    echo "round $round: scan $(cut -d' ' -f1 <(tail -1 "$work/scan_all")) s," \
        "djpeg $(cut -d' ' -f1 <(tail -1 "$work/djpeg")) s," \
        "scan of the JPEG part $(cut -d' ' -f1 <(tail -1 "$work/scan_jpeg")) s"
done

# Median of column $2 of file $1.
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { cut -d' ' -f3 "$1" | sort -g | tail -1; }

echo
echo "corpus: $file_count files ($jpeg_count JPEG), $(du -sh "$corpus/images" | cut -f1); $jobs threads; $rounds rounds"
awk -v n_all="$file_count" -v n_jpeg="$jpeg_count" -v n_part="$jpeg_part_count" \
    -v sa="$(median "$work/scan_all" 1)" -v sac="$(median "$work/scan_all" 2)" -v sam="$(peak "$work/scan_all")" \
    -v sj="$(median "$work/scan_jpeg" 1)" -v sjc="$(median "$work/scan_jpeg" 2)" -v sjm="$(peak "$work/scan_jpeg")" \
    -v dj="$(median "$work/djpeg" 1)" -v djc="$(median "$work/djpeg" 2)" 'BEGIN {
    printf "%-34s %8s %9s %10s %9s\n", "", "wall s", "CPU s", "files/s", "peak MiB"
    printf "%-34s %8.2f %9.2f %10.1f\n", "djpeg -scale 1/8, every JPEG", dj, djc, n_jpeg / dj
    printf "%-34s %8.2f %9.2f %10.1f %9.1f\n", "pairwick-scan, whole corpus", sa, sac, n_all / sa, sam / 1024
    printf "%-34s %8.2f %9.2f %10.1f %9.1f\n", "pairwick-scan, JPEG part only", sj, sjc, n_part / sj, sjm / 1024
    printf "\nwhole scan / djpeg floor:      %.2f wall, %.2f CPU (target <= 1.00 wall: %s)\n", sa / dj, sac / djc,
           sa <= dj ? "met" : "NOT met"
    printf "JPEG-part scan / djpeg floor:  %.2f wall, %.2f CPU (target <= 0.70 wall: %s)\n", sj / dj, sjc / djc, sj <= 0.7 * dj ? "met" : "NOT met"
    printf "scan peak memory:              %.1f MiB (target < 150 MB: %s)\n", sam / 1024,
           sam / 1024 < 150 ? "met" : "NOT met"
}'
