#!/usr/bin/env bash
# What a library full of copies costs the scan's memory, beside one of distinct pictures: COUNT
# pictures (default 100000), half of them distinct 64 x 48 JPEGs and half a byte copy of one of those
# ("IMG_000123 copy.jpg" beside "IMG_000123.jpg"), so that every file lies in a group.
#
#   bench/copies_memory.sh [BUILD_DIR] [BEFORE_SCAN] [DATA_DIR] [ROUNDS]
#
# BUILD_DIR (default build/release) gives this build's pairwick-scan and make_tree; BEFORE_SCAN a
# build to set beside it (default: none). DATA_DIR (default build/bench-copies) receives the tree.
# Each scan runs with --no-cache, with and without --resized; GNU time's peak resident memory above
# an empty folder's scan, per file, medians of ROUNDS (default 3), the builds in turn.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
before=${2:-}
data=${3:-$here/../build/bench-copies}
rounds=${4:-3}
count=${COUNT:-100000}
after=$build/tools/pairwick-scan
[[ -x $after ]] || {
    echo "copies_memory: $after not found; build the benchmarks first" >&2
    exit 1
}
[[ -x /usr/bin/time ]] || bash "$here/../scripts/install-deps.sh" time

mkdir -p "$data"
BUILD_DIR=$build SIZES=64x48 bash "$here/make_tree.sh" "$data/tree" "$((count / 2))"
if [[ ! -f $data/tree.copied ]]; then
    find "$data/tree/" -name 'IMG_*.jpg' ! -name '* copy.jpg' -print0 |
        while IFS= read -r -d '' picture; do cp -p "$picture" "${picture%.jpg} copy.jpg"; done
    touch "$data/tree.copied"
fi
mkdir -p "$data/empty"
export XDG_CACHE_HOME=$data/cache

peak_kib() {  # SCAN ARGS...: the peak resident KiB of one scan
    local scan=$1
    shift
    /usr/bin/time -f %M "$scan" --no-cache "$@" 2>&1 >/dev/null | tail -n 1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

files=$(find "$data/tree/" -type f -name '*.jpg' | wc -l)
builds=("$after")
[[ -n $before ]] && builds=("$before" "$after")
printf '%d files, %d rounds, medians\n' "$files" "$rounds"
for scan in "${builds[@]}"; do
    empty=$(for ((r = 0; r < rounds; ++r)); do peak_kib "$scan" "$data/empty"; done | median)
    for mode in "" "--resized"; do
        # shellcheck disable=SC2086 # an empty mode adds no argument
        peak=$(for ((r = 0; r < rounds; ++r)); do peak_kib "$scan" $mode "$data/tree"; done | median)
        printf '%-44s %-10s peak %7d KiB, %4d bytes a file above an empty folder (%d KiB)\n' \
            "$scan" "${mode:-plain}" "$peak" "$(((peak - empty) * 1024 / files))" "$empty"
    done
done
