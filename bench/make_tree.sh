#!/usr/bin/env bash
# Builds the large-tree benchmark's folder: COUNT distinct 320 x 240 photo-like JPEGs (about 9 KB each,
# the size of a phone's thumbnail cache), a thousand to a folder. The same COUNT gives the same files
# byte for byte; a tree already built with it is kept, and an interrupted build is finished. SIZES in the
# environment ("64x48" or "160x120,1200x900,...") gives other resolutions, taken in turn.
#
#   bench/make_tree.sh [TREE_DIR] [COUNT]
#
# TREE_DIR defaults to build/bench-tree (ignored by git; 100,000 pictures take about 900 MB, so keep
# them off the repository's disk if it is small). COUNT defaults to 100000. Environment: BUILD_DIR (a
# Release build with its bench/make_tree, default build/release), JOBS (processors).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-$here/../build/bench-tree}
count=${2:-100000}
build=${BUILD_DIR:-$here/../build/release}
jobs=${JOBS:-$(nproc)}
tool=$build/bench/make_tree

[[ -x $tool ]] || {
    echo "make_tree: $tool not found; build the benchmarks first" >&2
    exit 1
}
sizes=${SIZES:-}
params="count=$count${sizes:+ sizes=$sizes}"
if [[ -f $tree.params && $(cat "$tree.params") == "$params" ]]; then
    echo "make_tree: $tree is up to date ($params)"
    exit 0
fi

echo "make_tree: writing $count pictures into $tree with $jobs processes"
started=$SECONDS
mkdir -p "$tree"
rm -f "$tree.params"
find "$tree" -name '*.part.jpg' -delete
for ((job = 0; job < jobs; ++job)); do
    "$tool" "$tree" "$count" "$job" "$jobs" ${sizes:+"$sizes"} &
done
wait
# A tree built for a larger COUNT keeps pictures this one does not make.
find "$tree" -name 'IMG_*.jpg' | awk -F'IMG_' -v count="$count" '($2 + 0) >= count' | xargs -r rm -f
echo "$params" >"$tree.params"
echo "make_tree: $(find "$tree" -type f | wc -l) files, $(du -sh --apparent-size "$tree" | cut -f1)," \
    "built in $((SECONDS - started)) s"
