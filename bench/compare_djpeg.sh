#!/usr/bin/env bash
# Sets the CPU time of the fingerprint task on a 12-MP JPEG beside that of `djpeg -scale 1/8` on the
# same file, the floor for decoding a JPEG down to hashing size.
#
#   bench/compare_djpeg.sh [BUILD_DIR] [RUNS] [ROUNDS]
#
# BUILD_DIR is a Release build configured with -DPAIRWICK_BUILD_BENCH=ON (default build/release).
# Each round times RUNS fingerprints in one process, the same process doing nothing (its start-up, which
# a scan pays once, not per file), and RUNS djpeg processes; the medians of ROUNDS rounds are printed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
runs=${2:-30}
rounds=${3:-3}
tool=$build/bench/fingerprint_one

if [[ ! -x $tool ]]; then
    echo "compare_djpeg: $tool not found; build the benchmarks first" >&2
    exit 1
fi
command -v djpeg >/dev/null || {
    echo "compare_djpeg: djpeg not found (bash scripts/install-deps.sh installs libjpeg-turbo-progs)" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photo=$work/photo-12mp.jpg
"$tool" --make-jpeg "$photo" 4000 3000 90

# perf counts task-clock in microseconds; GNU time only in hundredths of a second.
if perf stat -x, -e task-clock -o /dev/null true 2>/dev/null; then
    meter="perf"
else
    meter="gnu-time"
fi

# CPU milliseconds (user + system, children included) of the command.
cpu_ms() {
    local out=$work/meter.txt
    if [[ $meter == perf ]]; then
        perf stat -x, -e task-clock -o "$out" -- "$@" >/dev/null
        awk -F, '$3 ~ /task-clock/ { printf "%.1f\n", $1 }' "$out"
    else
        /usr/bin/time -f "%U %S" -o "$out" -- "$@" >/dev/null
        awk '{ printf "%.1f\n", ($1 + $2) * 1000 }' "$out"
    fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# shellcheck disable=SC2016 # expanded by the inner shell, from its own arguments
djpeg_loop='for i in $(seq "$1"); do djpeg $2 -scale 1/8 -outfile /dev/null "$3"; done'

fingerprint=() startup=() colour=() gray=()
for ((round = 0; round < rounds; ++round)); do
    fingerprint+=("$(cpu_ms "$tool" "$photo" "$runs")")
    startup+=("$(cpu_ms "$tool" "$photo" 0)")
    colour+=("$(cpu_ms sh -c "$djpeg_loop" sh "$runs" "" "$photo")")
    gray+=("$(cpu_ms sh -c "$djpeg_loop" sh "$runs" -grayscale "$photo")")
done

fp_total=$(printf '%s\n' "${fingerprint[@]}" | median)
fp_start=$(printf '%s\n' "${startup[@]}" | median)
dj_colour=$(printf '%s\n' "${colour[@]}" | median)
dj_gray=$(printf '%s\n' "${gray[@]}" | median)

echo "12-MP JPEG (4000x3000, quality 90, $(stat -c %s "$photo") bytes); $runs runs x $rounds rounds, CPU by $meter"
awk -v runs="$runs" -v fp="$fp_total" -v st="$fp_start" -v dc="$dj_colour" -v dg="$dj_gray" 'BEGIN {
    task = (fp - st) / runs
    printf "fingerprint task          %7.2f ms CPU per file (one-time start-up %.0f ms not included)\n", task, st
    printf "djpeg -scale 1/8          %7.2f ms CPU per run (whole process)\n", dc / runs
    printf "djpeg -grayscale 1/8      %7.2f ms CPU per run (whole process)\n", dg / runs
    printf "ratio task / djpeg 1/8    %7.2f  (target <= 0.95: %s)\n", task / (dc / runs), task <= 0.95 * dc / runs ? "met" : "NOT met"
    printf "ratio task / djpeg gray   %7.2f\n", task / (dg / runs)
}'
