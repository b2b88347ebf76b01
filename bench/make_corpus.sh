#!/usr/bin/env bash
# Builds the whole-scan benchmark corpus: COUNT distinct JPEGs of 1 to 12 megapixels cut from real
# photographs, plus COPIES look-alike copies of some of them (re-encoded at another quality, resized,
# converted to PNG and to WebP). The same parameters give the same corpus; a corpus already built with
# them is kept as it is.
#
#   bench/make_corpus.sh [CORPUS_DIR]        (default bench/corpus, ignored by git)
#
# Environment: COUNT (1000), COPIES (300), SEED (1), JOBS (processors), and BUILD_DIR, whose
# bench/fingerprint_one makes synthetic photographs when the photo package cannot be had
# (SYNTHETIC=1 forces that).
#
# Layout: CORPUS_DIR/images is the tree to scan. Its jpeg/ part holds every JPEG (the originals in
# camera-style folders of 100, and the JPEG copies); other/ holds the PNG and WebP copies.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
corpus=${1:-$here/corpus}
count=${COUNT:-1000}
copies=${COPIES:-300}
seed=${SEED:-1}
jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-$here/../build/release}
layout_version=2

# Real photographs shipped by Debian: the MATE desktop's nature set (1.3 to 5 MP) and one large
# detailed painting (18 MP), enough texture to stand for camera pictures.
photo_dir=/usr/share/backgrounds/mate
photos=(
    nature/Aqua.jpg nature/Blinds.jpg nature/Dune.jpg nature/FreshFlower.jpg nature/Garden.jpg
    nature/GreenMeadow.jpg nature/LadyBird.jpg nature/RainDrops.jpg nature/Storm.jpg nature/TwoWings.jpg
    nature/Wood.jpg nature/YellowFlower.jpg abstract/Elephants_5640x3172.jpg
)

have_photos() {
    local photo
    for photo in "${photos[@]}"; do
        [[ -r $photo_dir/$photo ]] || return 1
    done
}

command -v vips >/dev/null || bash "$here/../scripts/install-deps.sh" libvips-tools
if [[ ${SYNTHETIC:-0} != 1 ]] && ! have_photos; then
    bash "$here/../scripts/install-deps.sh" mate-backgrounds || true
fi
if [[ ${SYNTHETIC:-0} != 1 ]] && have_photos; then
    origin="photos:$(cd "$photo_dir" && cksum "${photos[@]}" | cksum)"
else
    origin=synthetic
fi

params="layout=$layout_version count=$count copies=$copies seed=$seed origin=$origin"
if [[ -f $corpus/params && $(cat "$corpus/params") == "$params" ]]; then
    echo "corpus: $corpus is up to date ($params)"
    exit 0
fi

echo "corpus: building $count pictures and $copies copies in $corpus"
started=$SECONDS
rm -rf "$corpus/images" "$corpus/sources" "$corpus/params"
mkdir -p "$corpus/sources" "$corpus/images/jpeg/copies" "$corpus/images/other"
cd "$corpus"

# Sources as uncompressed .v files, which libvips maps instead of decoding again for every cut. Each
# also gets a half-size version, so that no cut shrinks by more than about half in one resampling.
if [[ $origin == synthetic ]]; then
    tool=$build/bench/fingerprint_one
    [[ -x $tool ]] || {
        echo "corpus: no photographs and no $tool to make synthetic ones" >&2
        exit 1
    }
    for i in $(seq 0 11); do
        "$tool" --make-jpeg "sources/$i.jpg" 4000 3000 92 $((seed * 100 + i))
    done
    sources=(sources/*.jpg)
else
    sources=("${photos[@]/#/$photo_dir/}")
fi
source_list=sources/list.txt
: >"$source_list"
for i in "${!sources[@]}"; do
    vips copy "${sources[$i]}" "sources/$i.v"
    vips resize "sources/$i.v" "sources/$i-half.v" 0.5
    echo "$i $(vipsheader -f width "sources/$i.v") $(vipsheader -f height "sources/$i.v")" >>"$source_list"
done

# One command per line. The picks come from a Park-Miller generator so that every awk gives the same
# corpus for a seed.
awk -v count="$count" -v copies="$copies" -v seed="$seed" -f "$here/corpus_plan.awk" "$source_list" >plan.txt

# Each vips command runs on one thread: the parallelism is the number of commands running at once.
export VIPS_CONCURRENCY=1
run_plan() { grep "^$1 " plan.txt | cut -d' ' -f2- | xargs -d '\n' -P "$jobs" -n 1 sh -c; }
run_plan original
run_plan copy

rm -rf sources plan.txt
echo "$params" >params
echo "corpus: $(find images -type f | wc -l) files, $(du -sh images | cut -f1), built in $((SECONDS - started)) s"
