#!/usr/bin/env bash
# What a scan costs per file beyond its pixels: `pairwick-scan --no-cache` over folders of one-pixel
# PNGs, WebPs and JPEGs (COUNT of each, made by make_small_files), wall and CPU time and peak memory,
# the median of ROUNDS rounds, and the milliseconds per file.
#
#   bench/small_files.sh [BUILD_DIR] [COUNT] [ROUNDS]
#
# BUILD_DIR is a Release build with the benchmarks (default build/release).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
count=${2:-10000}
rounds=${3:-3}
scan=$build/tools/pairwick-scan
make_files=$build/bench/make_small_files
for program in "$scan" "$make_files"; do
    [[ -x $program ]] || {
        echo "small_files: $program not found; build the project first" >&2
        exit 1
    }
done
bash "$here/../scripts/install-deps.sh" time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_files" "$work" "$count"

printf '%-6s %10s %10s %10s %12s\n' kind "wall s" "CPU s" "peak MiB" "ms per file"
for kind in png webp jpeg; do
    runs=()
    for ((round = 0; round < rounds; round++)); do
        /usr/bin/time -o "$work/time" -f '%e %U %S %M' "$scan" --no-cache "$work/$kind" >/dev/null 2>&1
        runs+=("$(cat "$work/time")")
    done
    printf '%s\n' "${runs[@]}" | sort -n | awk -v kind="$kind" -v count="$count" -v middle=$(((rounds + 1) / 2)) '
        NR == middle { printf "%-6s %10.2f %10.2f %10.1f %12.3f\n", kind, $1, $2 + $3, $4 / 1024, 1000 * $1 / count }'
done
