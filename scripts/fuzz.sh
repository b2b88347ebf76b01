#!/usr/bin/env bash
# Fuzzes for a bounded time and fails on any crash, leak, hang (one input over 25 s), sanitizer report
# or single input using more than 1.5 GB:
#   - the fingerprint task with arbitrary bytes under every image extension and a video extension,
#   - the JSON report writer with arbitrary bytes in every path.
# Every input in fuzz/regressions/ (inputs that once failed) is replayed first.
#   scripts/fuzz.sh [FINGERPRINT_SECONDS [REPORT_SECONDS]]     defaults: 150 and 30
set -euo pipefail
cd "$(dirname "$0")/.."
fingerprint_seconds=${1:-150}
report_seconds=${2:-30}

bash scripts/install-deps.sh clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target fuzz_fingerprint fuzz_scan_report

run=build/fuzz/run
rm -rf "$run"
mkdir -p "$run/fingerprint" "$run/report" "$run/artifacts"
bash scripts/fuzz-corpus.sh "$run/fingerprint"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
limits=(-rss_limit_mb=1536 -malloc_limit_mb=1536 -timeout=25 -print_final_stats=1)

for target in fingerprint report; do
    binary=build/fuzz/fuzz/fuzz_$target
    [[ $target == report ]] && binary=build/fuzz/fuzz/fuzz_scan_report
    shopt -s nullglob
    regressions=(fuzz/regressions/$target/*)
    shopt -u nullglob
    if ((${#regressions[@]} > 0)); then
        echo "== replaying ${#regressions[@]} $target regression inputs"
        "$binary" "${limits[@]}" "${regressions[@]}"
    fi
done

echo "== fuzzing the fingerprint task for $fingerprint_seconds s"
build/fuzz/fuzz/fuzz_fingerprint "${limits[@]}" -max_total_time="$fingerprint_seconds" \
    -artifact_prefix="$run/artifacts/fingerprint-" "$run/fingerprint"
echo "== fuzzing the JSON report for $report_seconds s"
build/fuzz/fuzz/fuzz_scan_report "${limits[@]}" -max_total_time="$report_seconds" \
    -artifact_prefix="$run/artifacts/report-" "$run/report"
echo "fuzzing found nothing: 0 crashes, 0 leaks, 0 hangs"
