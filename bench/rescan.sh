#!/usr/bin/env bash
# Times whole `pairwick-scan` runs over one folder three ways: without the fingerprint store
# (--no-cache), a first scan into an empty store, and a second scan of the unchanged folder, which
# reads its fingerprints back from the store. Wall time, CPU time and peak memory of each, medians of
# ROUNDS rounds, and the memory the scan needs per file beyond what a scan of an empty folder needs.
#
#   bench/rescan.sh [BUILD_DIR] [FOLDER] [ROUNDS]
#
# BUILD_DIR is a Release build (default build/release). FOLDER defaults to the large tree that
# make_tree.sh builds (build/bench-tree); the whole-scan corpus (bench/corpus/images) works as well.
# The store lives in a temporary folder of its own, never in the user's cache.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
folder=${2:-$here/../build/bench-tree}
rounds=${3:-3}
scan=$build/tools/pairwick-scan

[[ -x $scan ]] || {
    echo "rescan: $scan not found; build the project first" >&2
    exit 1
}
[[ -d $folder ]] || {
    echo "rescan: no folder $folder (bench/make_tree.sh builds the large tree)" >&2
    exit 1
}
bash "$here/../scripts/install-deps.sh" time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache
mkdir -p "$work/empty"

# Prints "wall_seconds cpu_seconds peak_kib" of the command.
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" -- "$@" >/dev/null
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

files=$(find "$folder" -type f | wc -l)
# Every run reads the files from the page cache, as after the first of several scans.
find "$folder" -type f -exec cat {} + >/dev/null

: >"$work/none" && : >"$work/first" && : >"$work/second" && : >"$work/empty_runs"
for ((round = 1; round <= rounds; ++round)); do
    rm -rf "$XDG_CACHE_HOME"
    measure "$scan" --no-cache "$work/empty" >>"$work/empty_runs"
    measure "$scan" --no-cache "$folder" >>"$work/none"
    measure "$scan" "$folder" >>"$work/first"
    measure "$scan" "$folder" >>"$work/second"
    echo "round $round: without store $(cut -d' ' -f1 <(tail -1 "$work/none")) s," \
        "first $(cut -d' ' -f1 <(tail -1 "$work/first")) s, second $(cut -d' ' -f1 <(tail -1 "$work/second")) s"
done
store_size=$(du -sk "$XDG_CACHE_HOME/pairwick" | cut -f1)

# Median of column $2 of file $1.
median() { cut -d' ' -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo
echo "folder: $folder, $files files, $(du -sh --apparent-size "$folder" | cut -f1); $rounds rounds; store $((store_size / 1024)) MiB"
awk -v files="$files" -v ew="$(median "$work/empty_runs" 1)" -v ec="$(median "$work/empty_runs" 2)" \
    -v empty="$(median "$work/empty_runs" 3)" \
    -v nw="$(median "$work/none" 1)" -v nc="$(median "$work/none" 2)" -v nm="$(median "$work/none" 3)" \
    -v fw="$(median "$work/first" 1)" -v fc="$(median "$work/first" 2)" -v fm="$(median "$work/first" 3)" \
    -v sw="$(median "$work/second" 1)" -v sc="$(median "$work/second" 2)" -v sm="$(median "$work/second" 3)" 'BEGIN {
    printf "%-30s %8s %9s %10s\n", "", "wall s", "CPU s", "peak MiB"
    printf "%-30s %8.2f %9.2f %10.1f\n", "empty folder", ew, ec, empty / 1024
    printf "%-30s %8.2f %9.2f %10.1f\n", "without store (--no-cache)", nw, nc, nm / 1024
    printf "%-30s %8.2f %9.2f %10.1f\n", "first scan, empty store", fw, fc, fm / 1024
    printf "%-30s %8.2f %9.2f %10.1f\n", "second scan, unchanged", sw, sc, sm / 1024
    peak = nm > fm ? nm : fm
    peak = peak > sm ? peak : sm
    printf "\nsecond scan / first scan:  %.3f wall (target <= 0.05: %s)\n", sw / fw, sw <= 0.05 * fw ? "met" : "NOT met"
    printf "peak above the empty-folder scan, per file: %.0f bytes (%.1f MiB fixed)\n",
           (peak - empty) * 1024 / files, empty / 1024
}'
