#!/usr/bin/env bash
# A whole scan of the benchmark corpus through the offscreen window (gui_scan) against the same scan by
# pairwick-scan, alternately, ROUNDS times each; prints the medians, their ratio and the longest stall
# of the GUI thread seen in any round. Each run starts with an empty fingerprint store of the script's
# own, so both read every file.
#
#   bench/gui_vs_tool.sh [BUILD_DIR] [CORPUS_DIR] [ROUNDS]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
corpus=${2:-$here/corpus}
rounds=${3:-5}
BUILD_DIR=$build "$here/make_corpus.sh" "$corpus" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds_of() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

XDG_CACHE_HOME=$(mktemp -d)
export XDG_CACHE_HOME
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT

tool_times=() gui_times=() gaps=()
for ((round = 1; round <= rounds; round++)); do
    rm -rf "$XDG_CACHE_HOME/pairwick"
    tool_times+=("$(seconds_of "$build/tools/pairwick-scan" "$corpus/images")")
    rm -rf "$XDG_CACHE_HOME/pairwick"
    out=$(QT_QPA_PLATFORM=offscreen "$build/bench/gui_scan" "$corpus/images" 2>/dev/null)
    gui_times+=("$(awk '/^wall:/ { print $2 }' <<<"$out")")
    gaps+=("$(awk '/longest gap/ { print $(NF - 1) }' <<<"$out")")
    echo "round $round: tool ${tool_times[-1]} s, window ${gui_times[-1]} s, longest gap ${gaps[-1]} ms" >&2
done
tool=$(printf '%s\n' "${tool_times[@]}" | median)
gui=$(printf '%s\n' "${gui_times[@]}" | median)
worst_gap=$(printf '%s\n' "${gaps[@]}" | sort -n | tail -1)
printf 'pairwick-scan        %.2f s (median of %d)\n' "$tool" "$rounds"
printf 'window (gui_scan)    %.2f s (median of %d)\n' "$gui" "$rounds"
printf 'ratio window / tool  %.3f (target <= 1.05)\n' "$(awk -v a="$gui" -v b="$tool" 'BEGIN { print a / b }')"
printf 'longest GUI stall    %s ms (target < 50)\n' "$worst_gap"
