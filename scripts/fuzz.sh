#!/usr/bin/env bash
# Fuzzes the fingerprint task (arbitrary bytes under every image extension and a video extension) and the
# JSON report writer (arbitrary bytes in every path), and fails on any crash, leak, hang (one input over
# 25 s), sanitizer report or single input using more than 1.5 GB. Every input in fuzz/regressions/
# (inputs that once failed) and the seed corpus are replayed first.
#
#   scripts/fuzz.sh [FINGERPRINT_RUNS [REPORT_RUNS]]
#       What CI runs: a fixed seed and a fixed number of inputs (defaults 10000 and 60000) from a corpus
#       generated the same way every time, so one commit gives the same result on every machine.
#   scripts/fuzz.sh explore [FINGERPRINT_SECONDS [REPORT_SECONDS]]
#       For developers, by hand: a random seed, bounded by time (defaults 600 and 120), growing a corpus
#       kept in build/fuzz/explore between runs. Run it longer before landing a change to decoding. An
#       input it reports (build/fuzz/explore/artifacts/) goes into fuzz/regressions/ with its fix.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=ci
if [[ ${1:-} == explore ]]; then
    mode=explore
    shift
    fingerprint_budget=(-max_total_time="${1:-600}")
    report_budget=(-max_total_time="${2:-120}")
    run=build/fuzz/explore
else
    fingerprint_budget=(-runs="${1:-10000}" -seed=1)
    report_budget=(-runs="${2:-60000}" -seed=1)
    run=build/fuzz/run
fi

bash scripts/install-deps.sh clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzz_fingerprint fuzz_scan_report make_seed_corpus

# CI starts from the generated corpus alone; exploring keeps what earlier runs found.
[[ $mode == ci ]] && rm -rf "$run"
mkdir -p "$run/fingerprint" "$run/report" "$run/artifacts"
bash scripts/fuzz-corpus.sh "$run/fingerprint"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
limits=(-rss_limit_mb=1536 -malloc_limit_mb=1536 -timeout=25 -print_final_stats=1)

for target in fingerprint report; do
    binary=build/fuzz/fuzz/fuzz_fingerprint
    [[ $target == report ]] && binary=build/fuzz/fuzz/fuzz_scan_report
    shopt -s nullglob
    regressions=(fuzz/regressions/$target/*)
    shopt -u nullglob
    if ((${#regressions[@]} > 0)); then
        echo "== replaying ${#regressions[@]} $target regression inputs"
        "$binary" "${limits[@]}" "${regressions[@]}"
    fi
done

echo "== fuzzing the fingerprint task (${fingerprint_budget[*]})"
build/fuzz/fuzz/fuzz_fingerprint "${limits[@]}" "${fingerprint_budget[@]}" \
    -artifact_prefix="$run/artifacts/fingerprint-" "$run/fingerprint"
echo "== fuzzing the JSON report (${report_budget[*]})"
build/fuzz/fuzz/fuzz_scan_report "${limits[@]}" "${report_budget[@]}" \
    -artifact_prefix="$run/artifacts/report-" "$run/report"
echo "fuzzing found nothing: 0 crashes, 0 leaks, 0 hangs"
