# Sourced by detection.sh, false_pairs.sh, bursts.sh and copies_truth.sh: one folder scanned at every
# level, in each mode a build offers, into JSON reports for detection_count.py.

levels=(strict balanced similar broad)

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
        XDG_CACHE_HOME=$store "$scan" "${flags[@]}" --json "$prefix-$level.json" "$folder" >/dev/null
        reports+=("$level=$prefix-$level.json")
    done
}
