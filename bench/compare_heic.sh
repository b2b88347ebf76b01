#!/usr/bin/env bash
# Sets the CPU time of the fingerprint task on a 12-MP HEIC with a stored preview beside the same photo
# without one, which libvips must decode in full. The preview is what makes HEIC affordable; the
# README's "How it decides" and engine/decoding/vips_decode.cpp say why it is used.
#
#   bench/compare_heic.sh [BUILD_DIR] [RUNS] [ROUNDS]
#
# BUILD_DIR is a Release build configured with -DPAIRWICK_BUILD_BENCH=ON (default build/release).
# Each round times RUNS fingerprints of each file in one process, less the same process doing nothing
# (its start-up); the medians of ROUNDS rounds are printed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
runs=${2:-5}
rounds=${3:-3}
tool=$build/bench/fingerprint_one

if [[ ! -x $tool ]]; then
    echo "compare_heic: $tool not found; build the benchmarks first" >&2
    exit 1
fi
bash "$here/../scripts/install-deps.sh" time libheif-examples

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" --make-jpeg "$work/photo.jpg" 4000 3000 90
# A phone stores a preview of about 320 pixels; heif-enc writes none unless asked.
heif-enc -q 90 -t 320 -o "$work/with-preview.heic" "$work/photo.jpg" >/dev/null
heif-enc -q 90 -o "$work/no-preview.heic" "$work/photo.jpg" >/dev/null

cpu_ms() {
    /usr/bin/time -f "%U %S" -o "$work/time.txt" -- "$@" >/dev/null
    awk '{ printf "%.1f\n", ($1 + $2) * 1000 }' "$work/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

preview=() full=() startup=()
for ((round = 0; round < rounds; ++round)); do
    preview+=("$(cpu_ms "$tool" "$work/with-preview.heic" "$runs")")
    full+=("$(cpu_ms "$tool" "$work/no-preview.heic" "$runs")")
    startup+=("$(cpu_ms "$tool" "$work/with-preview.heic" 0)")
done

echo "12-MP HEIC (4000x3000, quality 90): $(stat -c %s "$work/with-preview.heic") bytes with a 320-px" \
    "preview, $(stat -c %s "$work/no-preview.heic") without; $runs runs x $rounds rounds, CPU by GNU time"
awk -v runs="$runs" -v p="$(printf '%s\n' "${preview[@]}" | median)" \
    -v f="$(printf '%s\n' "${full[@]}" | median)" -v s="$(printf '%s\n' "${startup[@]}" | median)" 'BEGIN {
    printf "from its preview          %7.1f ms CPU per file\n", (p - s) / runs
    printf "from the whole picture    %7.1f ms CPU per file\n", (f - s) / runs
    printf "ratio                     %7.1f x\n", (f - s) / (p - s)
}'
