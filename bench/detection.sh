#!/usr/bin/env bash
# How many copies of each kind a scan links to their original, among thousands of pictures of one
# resolution, and how many different pictures it links by mistake.
#
#   bench/detection.sh [SCANS] [DATA_DIR] [COUNT]
#
# SCANS is one pairwick-scan, or several separated by commas (default: $BASELINE, when that file
# exists, then build/release's); each gets a fingerprint store of its own. DATA_DIR (default
# $TMPDIR/pairwick-detection) receives, once, COUNT (2000) different photo-like JPEGs of 2560 x 1920
# and copies of PER (40) of them for each kind below, each kind made from other originals:
#
#   resave-q60/75/90   saved again as JPEG at that quality     resize-90/50/25   resized to that share
#   long-2048          resized to a 2048-pixel long side       thumb-320         a 320-pixel thumbnail
#   png, webp          converted, same size                    square            squashed to 1920 x 1920
#
# The copies lie in folders and under names of their own, as a library gathers them. DATA_DIR/all
# holds everything; DATA_DIR/alone holds only the originals that have a copy, and their copies (hard
# links), to show what a scan finds when no thousands of other pictures share the bucket. Every level
# is scanned, and with --resized too when the build has it; the reports stay in DATA_DIR/results.
# Environment: PER, SEED (1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/scan_levels.sh
source "$here/scan_levels.sh"
scans_from "${1:-}"
data=${2:-${TMPDIR:-/tmp}/pairwick-detection}
count=${3:-2000}
per=${PER:-40}
seed=${SEED:-1}
width=2560
height=1920

kinds=(resave-q60 resave-q75 resave-q90 resize-90 resize-50 resize-25 long-2048 thumb-320 png webp square)
((count >= ${#kinds[@]} * per)) || per=$((count / ${#kinds[@]}))

for scan in "${scans[@]}"; do
    [[ -x $scan ]] || {
        echo "detection: $scan not found" >&2
        exit 1
    }
done
bash "$here/../scripts/install-deps.sh" libvips-tools ffmpeg

# The copy of kind KIND of original SRC into DST (without its extension).
copy_command() {
    local kind=$1 src=$2 dst=$3
    case $kind in
    resave-q*) echo "vips copy '$src' '$dst.jpg[Q=${kind#resave-q},strip]'" ;;
    resize-*) echo "vips resize '$src' '$dst.jpg[Q=85,strip]' 0.${kind#resize-}" ;;
    long-2048) echo "vips thumbnail '$src' '$dst.jpg[Q=85,strip]' 2048" ;;
    thumb-320) echo "vips thumbnail '$src' '$dst.jpg[Q=85,strip]' 320" ;;
    png) echo "vips copy '$src' '$dst.png'" ;;
    webp) echo "vips copy '$src' '$dst.webp[Q=80]'" ;;
    square) echo "vips resize '$src' '$dst.jpg[Q=85,strip]' $(awk -v w=$width -v h=$height 'BEGIN { print h / w }') --vscale 1" ;;
    esac
}

# Where a copy of each kind lives, and its name: nothing in it names its original.
copy_place() {
    local kind=$1 j=$2
    case $kind in
    resave-q60) printf 'Phone/WhatsApp Images/IMG-WA%04d' "$j" ;;
    resave-q75) printf 'Web/gallery/photo-%04d' "$j" ;;
    resave-q90) printf 'Backup/2019/DSC%05d' "$j" ;;
    resize-90) printf 'Edited/export-%04d' "$j" ;;
    resize-50) printf 'Mail/attachment-%04d' "$j" ;;
    resize-25) printf 'Web/small/s%04d' "$j" ;;
    long-2048) printf 'Prints/print-%04d' "$j" ;;
    thumb-320) printf 'Thumbnails/t%04d' "$j" ;;
    png) printf 'Scans/scan-%04d' "$j" ;;
    webp) printf 'Web/webp/w%04d' "$j" ;;
    square) printf 'Social/square-%04d' "$j" ;;
    esac
}

original_place() { printf 'DCIM/%03d/IMG_%04d.jpg' $((100 + ($1 - 1) / 100)) "$1"; }

build_data() {
    echo "detection: making $count pictures of ${width} x $height and $((per * ${#kinds[@]})) copies in $data"
    local started=$SECONDS
    rm -rf "$data/all" "$data/alone" "$data/results" "$data/manifest.tsv" "$data/params"
    mkdir -p "$data/all"
    nice -n 10 python3 "$here/distinct_pictures.py" "$data/all/new" "$count" "$width" "$height" "$seed"
    local i
    for ((i = 1; i <= count; ++i)); do
        mkdir -p "$data/all/$(dirname "$(original_place "$i")")"
        mv "$data/all/new/$(printf %05d "$i").jpg" "$data/all/$(original_place "$i")"
        printf '%s\t%d\toriginal\n' "$(original_place "$i")" "$i" >>"$data/manifest.tsv"
    done
    rmdir "$data/all/new"

    # Copy j of kind k comes from original 1 + (j * kinds + k) * step: every copy from another original.
    local step=$((count / (per * ${#kinds[@]}))) k j place ext
    for k in "${!kinds[@]}"; do
        for ((j = 0; j < per; ++j)); do
            i=$((1 + (j * ${#kinds[@]} + k) * step))
            place=$(copy_place "${kinds[k]}" $((j + 1)))
            case ${kinds[k]} in png) ext=png ;; webp) ext=webp ;; *) ext=jpg ;; esac
            mkdir -p "$data/all/$(dirname "$place")"
            printf '%s\t%d\t%s\n' "$place.$ext" "$i" "${kinds[k]}" >>"$data/manifest.tsv"
            copy_command "${kinds[k]}" "$data/all/$(original_place "$i")" "$data/all/$place"
        done
    done | VIPS_CONCURRENCY=1 nice -n 10 xargs -d '\n' -n 1 sh -c

    # The pairs alone: every copy and its original, without the pictures that have no copy.
    awk -F '\t' '$3 != "original" { print $1; print $2 }' "$data/manifest.tsv" |
        while read -r path && read -r i; do
            for path in "$path" "$(original_place "$i")"; do
                mkdir -p "$data/alone/$(dirname "$path")"
                [[ -e $data/alone/$path ]] || ln "$data/all/$path" "$data/alone/$path"
            done
        done
    echo "$params" >"$data/params"
    echo "detection: $(find "$data/all" -type f | wc -l) files, $(du -sh "$data/all" | cut -f1), made in $((SECONDS - started)) s"
}

params="count=$count per=$per seed=$seed size=${width}x$height"
mkdir -p "$data"
data=$(cd "$data" && pwd)
[[ -f $data/params && $(cat "$data/params") == "$params" ]] || build_data

# Every folder at every level, in each mode the build has; one store per build, so that only its
# first scan reads the pictures.
for n in "${!scans[@]}"; do
    scan=${scans[n]}
    out=$data/results/scan$((n + 1))
    rm -rf "$out" && mkdir -p "$out"
    store=$(mktemp -d)
    modes_of "$scan"
    for folder in all alone; do
        for mode in "${modes[@]}"; do
            scan_levels "$scan" "$store" "$mode" "$data/$folder" "$out/$folder-$mode"
            echo
            echo "$scan: $folder ($(find "$data/$folder" -type f | wc -l) files), $mode --resized"
            python3 "$here/detection_count.py" kinds "$data/manifest.tsv" "$data/$folder" "${reports[@]}"
        done
    done
    rm -rf "$store"
done
