# shellcheck shell=bash
# Sourced by detection.sh, false_pairs.sh, bursts.sh and copies_truth.sh: one folder scanned at every
# level, in each mode a build offers, into JSON reports for detection_count.py.

levels=(strict balanced similar broad)

# scans_from SCANS: `scans` gets the builds SCANS names, separated by commas; without it, $BASELINE
# (by default the baseline checkout's tool) when that file exists, then build/release's.
scans_from() {
    local bench baseline fallback
    bench=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    baseline=${BASELINE:-$bench/../../baseline/build/app/tools/pairwick-scan}
    fallback=$bench/../build/release/tools/pairwick-scan
    [[ -x $baseline ]] && fallback=$baseline,$fallback
    # shellcheck disable=SC2034  # read by the script that sources this
    IFS=, read -ra scans <<<"${1:-$fallback}"
}

# The modes of SCAN: "without", and "with" when it knows --resized (builds before it do not).
modes_of() {
    modes=(without)
    [[ $("$1" --help) == *--resized* ]] && modes+=(with)
    return 0
}

# scan_levels SCAN STORE MODE FOLDER PREFIX: a report a level in PREFIX-LEVEL.json, the store shared so
# that only the first scan reads the pictures; `reports` gets "LEVEL=FILE" for each.
scan_levels() {
    local scan=$1 store=$2 mode=$3 folder=$4 prefix=$5 level
    local flags
    reports=()
    for level in "${levels[@]}"; do
        flags=(--level "$level")
        [[ $mode == with ]] && flags+=(--resized)
        # 3: the scan finished, but named files it could not read (a set may hold damaged ones).
        XDG_CACHE_HOME=$store "$scan" "${flags[@]}" --json "$prefix-$level.json" "$folder" >/dev/null ||
            (($? == 3))
        reports+=("$level=$prefix-$level.json")
    done
}
