#!/usr/bin/env bash
# The cases where what a duplicate is is known for sure, from real photographs and a real video:
# pictures that look alike but are different pictures (every one must stay apart) and copies that
# look different but are one picture (every one must meet its original). At every level, with and
# without --resized, it counts the copies found per kind and the false pairs per set.
#
#   bench/copies_truth.sh [SCANS] [DATA_DIR] [DISTINCT]
#
# SCANS is one pairwick-scan, or several separated by commas (default: $BASELINE, when that file
# exists, then build/release's); each gets a fingerprint store of its own. DATA_DIR (default
# $TMPDIR/pairwick-copies) receives, once, DATA_DIR/images and DATA_DIR/manifest.tsv (each file, its
# original, its kind, as detection_count.py's kinds reads it), one folder a set:
#
#   bursts        84 frames of 2 of opencv-doc's videos (a fixed camera on people walking, a film
#                 with a moving camera), in 14 groups of 6 frames 0.1 to 0.3 s apart, JPEG quality 90
#   brackets      12 scenes cut from MATE photographs, each at -20 %, 0 and +20 % brightness
#   documents     3 templates of a page (invoice, delivery note, reminder), 12 pages each that differ by
#                 one name, sum, date, word or number (copy_sets.py)
#   flat          30 near-flat pictures: fills, gradients, a sky with one cloud, a page with one mark
#                 (copy_sets.py)
#   orientation   13 phone pictures, landscape pixels with an EXIF Orientation of 3, 6 or 8, and their
#                 copies with the turn done in the pixels: an export and a messenger's re-send
#   conversions   12 camera JPEGs with their PNG, TIFF and WebP conversions and a re-save at quality 75,
#                 the copies newer than their original
#
# In the first four sets every file is a picture of its own, so every pair found there is false. A
# set is cut from a part of each photograph that no other set uses, so that no two sets share a view.
# DISTINCT, when given, is a folder of pictures that are all different (false_pairs.sh's
# DATA_DIR/distinct), scanned on its own too. The reports stay in DATA_DIR/results; their kept files
# tell whether a scan keeps the original, the older file, of the orientation and conversion groups.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/scan_levels.sh
source "$here/scan_levels.sh"
scans_from "${1:-}"
data=${2:-${TMPDIR:-/tmp}/pairwick-copies}
distinct=${3:-}
photo_dir=/usr/share/backgrounds/mate
video_dir=/usr/share/doc/opencv-doc/examples/data
photos=(
    nature/Aqua nature/Blinds nature/Dune nature/FreshFlower nature/Garden nature/GreenMeadow nature/LadyBird
    nature/RainDrops nature/Storm nature/TwoWings nature/Wood nature/YellowFlower abstract/Elephants_3840x2160
)
# The EXIF Orientation each phone picture is stored with. 6 (turn a quarter clockwise to show) is how
# most phones store a picture taken upright, 8 one taken the other way up; 3 (upside down) needs a
# landscape cut, so it goes to the widest photographs, whose strip on the right stays wide enough.
tags=(3 6 8 6 3 8 6 8 6 8 6 8 3)

for scan in "${scans[@]}"; do
    [[ -x $scan ]] || {
        echo "copies_truth: $scan not found" >&2
        exit 1
    }
done
[[ -z $distinct || -d $distinct ]] || {
    echo "copies_truth: $distinct is no folder" >&2
    exit 1
}
bash "$here/../scripts/install-deps.sh" libvips-tools ffmpeg mate-backgrounds opencv-doc \
    libimage-exiftool-perl python3-pil fonts-dejavu-core
mkdir -p "$data"
data=$(cd "$data" && pwd)
images=$data/images
manifest=$data/manifest.tsv

# A new original at PATH (relative to images/); its number is left in $original.
original=0
add_original() {
    original=$((original + 1))
    printf '%s\t%d\toriginal\n' "$1" "$original" >>"$manifest"
}
# A copy at PATH, of kind KIND, of the last original added.
add_copy() { printf '%s\t%d\t%s\n' "$1" "$original" "$2" >>"$manifest"; }

vips_() { VIPS_CONCURRENCY=2 nice -n 10 vips "$@"; }

# The parts of photograph N no two sets share: the left part, as tall as the photograph, for the
# phone pictures (3:4 upright, or 4:3 at three quarters of the height for an upside-down one), and
# the top and bottom halves of the strip to its right for the brackets and the conversions. Sets
# "left top width height" in phone, upper and lower.
cut_photo() {
    local n=$1 width height phone_width
    width=$(vipsheader -f width "$photo_dir/${photos[n]}.jpg")
    height=$(vipsheader -f height "$photo_dir/${photos[n]}.jpg")
    if ((tags[n] == 3)); then
        phone_width=$height
        phone="0 0 $phone_width $((height * 3 / 4))"
    else
        phone_width=$((height * 3 / 4))
        phone="0 0 $phone_width $height"
    fi
    upper="$phone_width 0 $((width - phone_width)) $((height / 2))"
    lower="$phone_width $((height / 2)) $((width - phone_width)) $((height - height / 2))"
}

# Frames of VIDEO into GROUP/IMG_NNNN.jpg (from FIRST), at quality 90: COUNT frames from frame START,
# STEP frames apart.
burst() {
    local video=$1 group=$2 first=$3 start=$4 step=$5 count=$6 select="" k frames path
    for ((k = 0; k < count; ++k)); do
        select+="${select:++}eq(n\\,$((start + k * step)))"
    done
    frames=$(mktemp -d)
    nice -n 10 ffmpeg -hide_banner -loglevel error -i "$video_dir/$video" -vf "select=$select" \
        -fps_mode passthrough "$frames/%02d.png"
    mkdir -p "$images/$group"
    for ((k = 0; k < count; ++k)); do
        path=$group/$(printf 'IMG_%04d.jpg' $((first + k)))
        vips_ copy "$frames/$(printf %02d $((k + 1))).png" "$images/${path}[Q=90,strip]"
        add_original "$path"
    done
    rm -rf "$frames"
}

make_bursts() {
    local g step
    # vtest.avi: 10 frames a second, so 1 to 3 frames apart is 0.1 to 0.3 s.
    for ((g = 0; g < 10; ++g)); do
        step=$((1 + g % 3))
        burst vtest.avi "bursts/Walk_$(printf %02d $((g + 1)))" $((g * 6 + 1)) $((20 + 75 * g)) $step 6
    done
    # Megamind.avi: 24 frames a second, so 3 to 7 frames apart is 0.13 to 0.29 s; it starts black.
    local starts=(40 100 160 215) steps=(3 5 7 5)
    for g in "${!starts[@]}"; do
        burst Megamind.avi "bursts/Film_$(printf %02d $((g + 1)))" $((61 + g * 6)) \
            "${starts[g]}" "${steps[g]}" 6
    done
}

# One scene of each of photographs 0 to 11 (the upper strip), as a camera's exposure bracket takes
# it: the metered exposure, then 20 % darker and 20 % brighter.
make_brackets() {
    local n gain k=0 cut path
    cut=$(mktemp -d)
    mkdir -p "$images/brackets"
    for ((n = 0; n < 12; ++n)); do
        cut_photo "$n"
        # shellcheck disable=SC2086 # the four numbers of the part are four arguments
        vips_ extract_area "$photo_dir/${photos[n]}.jpg" "$cut/scene.v" $upper
        for gain in 1 0.8 1.2; do
            k=$((k + 1))
            path=brackets/$(printf 'DSC_%04d.jpg' "$k")
            vips_ linear "$cut/scene.v" "$images/${path}[Q=90,strip]" "$gain" 0 --uchar
            add_original "$path"
        done
    done
    rm -rf "$cut"
}

make_drawn() {
    local set=$1 path
    mkdir -p "$images/$set"
    while read -r path; do
        add_original "$set/$path"
    done < <(nice -n 10 /usr/bin/python3 "$here/copy_sets.py" "$set" "$images/$set")
}

# The tag a file has, or nothing: a check that each picture says what it is meant to say.
orientation_of() { exiftool -s3 -n -Orientation "$1"; }

# Each of the 13 photographs' left part as a phone stores it: 2048 x 1536 pixels as the sensor reads
# them, with the tag that says how to turn them to show the picture upright (the pixels turned the
# other way from the picture). Then the copies people make of it: an export from a photo program, the
# turn done in the pixels, the tag gone; and a messenger's re-send, turned, 1600 pixels on the long
# side, quality 75, without metadata. Of every three originals, the first has both copies, the second
# only the export, the third only the re-send. The copies are newer than their original.
make_orientation() {
    local n turn shown path export=0 sent=0 work original_file hour
    work=$(mktemp -d)
    mkdir -p "$images/orientation/DCIM/Camera" "$images/orientation/Pictures/Export" \
        "$images/orientation/WhatsApp/Media/WhatsApp Images"
    for n in "${!photos[@]}"; do
        cut_photo "$n"
        case ${tags[n]} in
        3) turn=d180 shown="2048 --height 1536" ;;
        6) turn=d270 shown="1536 --height 2048" ;;
        8) turn=d90 shown="1536 --height 2048" ;;
        esac
        # shellcheck disable=SC2086 # the part's four numbers and the size's options are arguments each
        {
            vips_ extract_area "$photo_dir/${photos[n]}.jpg" "$work/part.v" $phone
            vips_ thumbnail "$work/part.v" "$work/shown.v" $shown --size force
        }
        vips_ rot "$work/shown.v" "$work/stored.v" "$turn"
        hour=$((10 + n))
        path=orientation/DCIM/Camera/IMG_20210614_${hour}0512.jpg
        vips_ copy "$work/stored.v" "$images/${path}[Q=90,strip]"
        exiftool -q -overwrite_original -n -Orientation="${tags[n]}" -Make=samsung -Model=SM-G991B \
            -DateTimeOriginal="2021:06:14 $hour:05:12" "$images/$path"
        [[ $(orientation_of "$images/$path") == "${tags[n]}" ]] || {
            echo "copies_truth: $path does not have Orientation ${tags[n]}" >&2
            exit 1
        }
        touch -d "2021-06-14 $hour:05:12" "$images/$path"
        add_original "$path"
        original_file=$images/$path
        if ((n % 3 != 2)); then
            export=$((export + 1))
            path=orientation/Pictures/Export/$(printf 'photo-%04d.jpg' "$export")
            vips_ autorot "$original_file" "$images/${path}[Q=90]"
            # autorot leaves the tag at 1; an export that keeps no tag is the harder case.
            exiftool -q -overwrite_original -Orientation= "$images/$path"
            [[ -z $(orientation_of "$images/$path") ]] || {
                echo "copies_truth: $path still has an Orientation" >&2
                exit 1
            }
            touch -d "2023-01-05 10:$(printf %02d "$export"):00" "$images/$path"
            add_copy "$path" oriented-export
        fi
        if ((n % 3 != 1)); then
            sent=$((sent + 1))
            path="orientation/WhatsApp/Media/WhatsApp Images/$(printf 'IMG-20230105-WA%04d.jpg' "$sent")"
            vips_ thumbnail "$original_file" "$images/${path}[Q=75,strip]" 1600
            touch -d "2023-01-05 11:$(printf %02d "$sent"):00" "$images/$path"
            add_copy "$path" oriented-messenger
        fi
    done
    rm -rf "$work"
}

# The lower strip of photographs 1 to 12 as a camera's JPEGs, with a camera's metadata, and the
# conversions people make of them: PNG, TIFF (named .tif, every third .tiff), WebP at quality 80, and
# a re-save at quality 75. Each copy is newer than its original, so a scan that keeps the older file
# keeps the original.
make_conversions() {
    local n path ext kind camera original_file day
    local cameras=("Canon|Canon EOS 80D" "NIKON CORPORATION|NIKON D7500" "SONY|ILCE-6400" "FUJIFILM|X-T30")
    mkdir -p "$images/conversions/Camera" "$images/conversions/Converted/png" \
        "$images/conversions/Converted/tiff" "$images/conversions/Web" "$images/conversions/Resaved"
    for ((n = 1; n < 13; ++n)); do
        cut_photo "$n"
        path=conversions/Camera/$(printf 'DSC_%04d.jpg' $((4000 + n)))
        # shellcheck disable=SC2086 # the four numbers of the part are four arguments
        vips_ extract_area "$photo_dir/${photos[n]}.jpg" "$images/${path}[Q=92,strip]" $lower
        camera=${cameras[n % 4]}
        day=$(printf %02d $((n + 1)))
        exiftool -q -overwrite_original -Make="${camera%|*}" -Model="${camera#*|}" \
            -DateTimeOriginal="2021:08:$day 09:30:00" -CreateDate="2021:08:$day 09:30:00" \
            -ExposureTime=1/250 -FNumber=5.6 -ISO=200 -FocalLength=35 "$images/$path"
        touch -d "2021-08-$day 09:30:00" "$images/$path"
        add_original "$path"
        original_file=$images/$path
        ext=tif
        ((n % 3 == 0)) && ext=tiff
        for kind in png tif webp resave-q75; do
            case $kind in
            png) path=conversions/Converted/png/$(printf 'image-%02d.png' "$n") ;;
            tif) path=conversions/Converted/tiff/$(printf 'image-%02d.%s' "$n" "$ext") ;;
            webp) path=conversions/Web/$(printf 'w%04d.webp' "$n") ;;
            resave-q75) path=conversions/Resaved/$(printf 'photo-%02d.jpg' "$n") ;;
            esac
            case $kind in
            webp) vips_ copy "$original_file" "$images/${path}[Q=80]" ;;
            resave-q75) vips_ copy "$original_file" "$images/${path}[Q=75]" ;;
            *) vips_ copy "$original_file" "$images/$path" ;;
            esac
            touch -d "2023-03-$day 18:00:00" "$images/$path"
            add_copy "$path" "$kind"
        done
    done
}

build_data() {
    echo "copies_truth: making the sets in $images"
    local started=$SECONDS
    rm -rf "$images" "$data/results" "$manifest" "$data/params"
    mkdir -p "$images"
    make_bursts
    make_brackets
    make_drawn documents
    make_drawn flat
    make_orientation
    make_conversions
    echo "$params" >"$data/params"
    echo "copies_truth: $(find "$images" -type f | wc -l) files, $(du -sh "$images" | cut -f1), made in $((SECONDS - started)) s"
}

# The drawing's code is part of what the pictures are: a change to it makes them again.
params="sets=bursts,brackets,documents,flat,orientation,conversions photos=${photos[*]} tags=${tags[*]}"
params+=" videos=vtest.avi,Megamind.avi"
params+=" drawn=$(md5sum <"$here/copy_sets.py" | cut -c1-12)"
[[ -f $data/params && $(cat "$data/params") == "$params" ]] || build_data

for n in "${!scans[@]}"; do
    scan=${scans[n]}
    out=$data/results/scan$((n + 1))
    rm -rf "$out" && mkdir -p "$out"
    store=$(mktemp -d)
    modes_of "$scan"
    for mode in "${modes[@]}"; do
        scan_levels "$scan" "$store" "$mode" "$images" "$out/images-$mode"
        echo
        echo "$scan: images ($(wc -l <"$manifest") pictures), $mode --resized"
        python3 "$here/detection_count.py" kinds --by-set "$manifest" "$images" "${reports[@]}"
        if [[ -n $distinct ]]; then
            scan_levels "$scan" "$store" "$mode" "$distinct" "$out/distinct-$mode"
            echo
            echo "$scan: $distinct ($(find "$distinct" -type f | wc -l) pictures), $mode --resized"
            python3 "$here/detection_count.py" pairs "$distinct" "${reports[@]}"
        fi
    done
    rm -rf "$store"
done
