#!/usr/bin/env bash
# Builds the look-alike fidelity set: pictures cut from real photographs at their own resolution (no
# resampling, so they keep the fine detail where decoders alias differently), each saved as a JPEG and
# copied the ways people copy pictures: resized to 90 % and to 50 %, converted to PNG and to WebP.
# lookalike_agreement then sets each copy's fingerprint beside its original's.
#
#   bench/make_fidelity_set.sh [SET_DIR]        (default bench/fidelity, ignored by git)
#
# Environment: CUTS (6 per photograph), SEED (1), JOBS (processors).
#
# Names: SET_DIR/images/IMG_NNNN.jpg is an original, IMG_NNNN~KIND.EXT its copy of that kind.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
set_dir=${1:-$here/fidelity}
cuts=${CUTS:-6}
seed=${SEED:-1}
jobs=${JOBS:-$(nproc)}
layout_version=2

photo_dir=/usr/share/backgrounds/mate
bash "$here/../scripts/install-deps.sh" libvips-tools mate-backgrounds
mapfile -t photos < <(cd "$photo_dir" && find nature abstract -name '*.jpg' ! -name '*Elephants*' | sort)
photos+=(abstract/Elephants_5640x3172.jpg)

params="layout=$layout_version cuts=$cuts seed=$seed photos=$(cd "$photo_dir" && cksum "${photos[@]}" | cksum)"
if [[ -f $set_dir/params && $(cat "$set_dir/params") == "$params" ]]; then
    echo "fidelity set: $set_dir is up to date ($params)"
    exit 0
fi
rm -rf "$set_dir/images" "$set_dir/params"
mkdir -p "$set_dir/images"
cd "$set_dir"

# One shell command per line: each original, then its four copies. Sizes and places come from a
# Park-Miller generator so that every awk gives the same set for a seed.
for photo in "${photos[@]}"; do
    echo "$photo_dir/$photo $(vipsheader -f width "$photo_dir/$photo") $(vipsheader -f height "$photo_dir/$photo")"
done | awk -v cuts="$cuts" -v seed="$seed" '
    function rnd() { state = (state * 48271) % 2147483647; return state / 2147483647 }
    BEGIN { state = (seed * 7919 + 12345) % 2147483647 }
    {
        for (c = 0; c < cuts; ++c) {
            n = (NR - 1) * cuts + c + 1
            w = int($2 * (0.5 + 0.5 * rnd()))
            h = int($3 * (0.5 + 0.5 * rnd()))
            x = int(($2 - w) * rnd())
            y = int(($3 - h) * rnd())
            q = 85 + int(rnd() * 11)
            name = sprintf("images/IMG_%04d", n)
            printf "vips crop %s %s.jpg[Q=%d,strip] %d %d %d %d && " \
                   "vips resize %s.jpg %s~resize90.jpg[Q=90,strip] 0.9 && " \
                   "vips resize %s.jpg %s~resize50.jpg[Q=90,strip] 0.5 && " \
                   "vips copy %s.jpg %s~png.png && " \
                   "vips copy %s.jpg %s~webp.webp[Q=80]\n",
                   $1, name, q, x, y, w, h, name, name, name, name, name, name, name, name
        }
    }' >plan.txt

export VIPS_CONCURRENCY=1
xargs -d '\n' -P "$jobs" -n 1 sh -c <plan.txt
rm plan.txt
echo "$params" >params
echo "fidelity set: $(find images -type f | wc -l) files in $set_dir/images"
