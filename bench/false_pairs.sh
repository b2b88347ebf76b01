#!/usr/bin/env bash
# How many different pictures a scan takes for copies of each other: false duplicates and false
# review pairs, at every level, with and without --resized, on three sets of pictures that are all
# different:
#
#   distinct   PER_SIZE (1280) generated photo-like pictures at each of 8 sizes and 5 shapes, 10,240 in
#              all, from 320 x 240 to 1024 x 768 (distinct_pictures.py)
#   fidelity   the 78 originals of the look-alike fidelity set (make_fidelity_set.sh), without copies
#   corpus     the 1,000 originals of the whole-scan corpus (make_corpus.sh), without copies
#
#   bench/false_pairs.sh [SCANS] [DATA_DIR]
#
# SCANS is one pairwick-scan, or several separated by commas (default: $BASELINE, when that file
# exists, then build/release's); each gets a fingerprint store of its own. DATA_DIR (default
# $TMPDIR/pairwick-false-pairs) receives the sets, made once, and the reports (DATA_DIR/results).
# The fidelity set and the corpus are cuts of a dozen photographs, so two of them can show the same
# part of one photograph: each false pair found there is listed with its photographs, how much the
# two cuts overlap and how each was turned (the corpus mirrors some), for the reader to judge, and
# the pairs of cuts of one photograph, turned alike, that overlap over half of the smaller are
# counted apart. Environment: PER_SIZE (1280), SEED (1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/scan_levels.sh
source "$here/scan_levels.sh"
scans_from "${1:-}"
data=${2:-${TMPDIR:-/tmp}/pairwick-false-pairs}
count=${PER_SIZE:-1280}
seed=${SEED:-1}
sizes=(320x240 640x480 480x640 1024x768 900x600 600x900 800x450 600x600)
photo_dir=/usr/share/backgrounds/mate

for scan in "${scans[@]}"; do
    [[ -x $scan ]] || {
        echo "false_pairs: $scan not found" >&2
        exit 1
    }
done
bash "$here/../scripts/install-deps.sh" libvips-tools ffmpeg mate-backgrounds
mkdir -p "$data"
data=$(cd "$data" && pwd)

params="count=$count seed=$seed sizes=${sizes[*]}"
if [[ ! (-f $data/distinct.params && $(cat "$data/distinct.params") == "$params") ]]; then
    echo "false_pairs: making $((count * ${#sizes[@]})) pictures in $data/distinct"
    rm -rf "$data/distinct"
    for n in "${!sizes[@]}"; do
        nice -n 10 python3 "$here/distinct_pictures.py" "$data/distinct/${sizes[n]}" "$count" \
            "${sizes[n]%x*}" "${sizes[n]#*x}" $((seed * 100 + n))
    done
    echo "$params" >"$data/distinct.params"
fi

# The originals alone, as hard links; SOURCES gets each one's photograph and the part cut from it.
env -u SEED -u CUTS JOBS=1 nice -n 10 bash "$here/make_fidelity_set.sh" "$data/fidelity"
rm -rf "$data/fidelity-originals" && mkdir -p "$data/fidelity-originals"
find "$data/fidelity/images" -name 'IMG_????.jpg' -exec ln -t "$data/fidelity-originals" {} +
# The same photographs in the same order, and the same draws, as make_fidelity_set.sh.
mapfile -t photos < <(cd "$photo_dir" && find nature abstract -name '*.jpg' ! -name '*Elephants*' | sort)
photos+=(abstract/Elephants_5640x3172.jpg)
for photo in "${photos[@]}"; do
    echo "$photo $(vipsheader -f width "$photo_dir/$photo") $(vipsheader -f height "$photo_dir/$photo")"
done | awk -v cuts=6 -v seed=1 '
    function rnd() { state = (state * 48271) % 2147483647; return state / 2147483647 }
    BEGIN { state = (seed * 7919 + 12345) % 2147483647 }
    {
        for (c = 0; c < cuts; ++c) {
            w = int($2 * (0.5 + 0.5 * rnd())); h = int($3 * (0.5 + 0.5 * rnd()))
            x = int(($2 - w) * rnd()); y = int(($3 - h) * rnd()); rnd()
            printf "IMG_%04d.jpg\t%s\t%d %d %d %d\tupright\n", (NR - 1) * cuts + c + 1, $1, x, y, x + w, y + h
        }
    }' >"$data/fidelity.sources"

env -u SEED -u COUNT -u COPIES JOBS=1 nice -n 10 bash "$here/make_corpus.sh" "$data/corpus"
rm -rf "$data/corpus-originals" && mkdir -p "$data/corpus-originals"
cp -al "$data/corpus/images/jpeg/DCIM" "$data/corpus-originals/"
# The corpus's plan again (make_corpus.sh deletes it), to know where each original was cut: an
# affine step maps the part of the source it shows onto the picture, so the part is the picture's
# area mapped back; a half-size source's coordinates are doubled. A negative scale flips the picture.
corpus_photos=(
    nature/Aqua.jpg nature/Blinds.jpg nature/Dune.jpg nature/FreshFlower.jpg nature/Garden.jpg
    nature/GreenMeadow.jpg nature/LadyBird.jpg nature/RainDrops.jpg nature/Storm.jpg nature/TwoWings.jpg
    nature/Wood.jpg nature/YellowFlower.jpg abstract/Elephants_5640x3172.jpg
)
for i in "${!corpus_photos[@]}"; do
    echo "$i $(vipsheader -f width "$photo_dir/${corpus_photos[i]}") $(vipsheader -f height "$photo_dir/${corpus_photos[i]}")"
done | awk -v count=1000 -v copies=0 -v seed=1 -f "$here/corpus_plan.awk" | grep '^original ' |
    awk -v names="${corpus_photos[*]}" '
        BEGIN { split(names, photo, " "); split("upright mirrored upside-down rotated", turn, " ") }
        {
            match($0, /--oarea="[^"]*"/); split(substr($0, RSTART + 9, RLENGTH - 10), area, " ")
            match($0, /sources\/[0-9]+(-half)?\.v/); source = substr($0, RSTART + 8, RLENGTH - 10)
            half = source ~ /-half/ ? 2 : 1; sub(/-half/, "", source)
            match($0, /DCIM\/[0-9]+\/IMG_[0-9]+\.jpg/); path = substr($0, RSTART, RLENGTH)
            match($0, /"[-0-9.]+ 0 0 [-0-9.]+"$/); split(substr($0, RSTART + 1, RLENGTH - 2), m, " ")
            x0 = area[1] / m[1]; x1 = (area[1] + area[3]) / m[1]
            y0 = area[2] / m[4]; y1 = (area[2] + area[4]) / m[4]
            printf "%s\t%s\t%.0f %.0f %.0f %.0f\t%s\n", path, photo[source + 1], half * (x0 < x1 ? x0 : x1),
                   half * (y0 < y1 ? y0 : y1), half * (x0 < x1 ? x1 : x0), half * (y0 < y1 ? y1 : y0),
                   turn[1 + (m[1] < 0) + 2 * (m[4] < 0)]
        }' >"$data/corpus.sources"

for n in "${!scans[@]}"; do
    scan=${scans[n]}
    out=$data/results/scan$((n + 1))
    rm -rf "$out" && mkdir -p "$out"
    store=$(mktemp -d)
    modes_of "$scan"
    for set in distinct fidelity-originals corpus-originals; do
        sources=()
        [[ -f $data/${set%-originals}.sources ]] && sources=(--sources "$data/${set%-originals}.sources")
        for mode in "${modes[@]}"; do
            scan_levels "$scan" "$store" "$mode" "$data/$set" "$out/$set-$mode"
            echo
            echo "$scan: $set ($(find "$data/$set" -type f | wc -l) pictures), $mode --resized"
            python3 "$here/detection_count.py" pairs "${sources[@]}" "$data/$set" "${reports[@]}"
        done
    done
    rm -rf "$store"
done
