#!/usr/bin/env bash
# How many re-encoded copies of each kind the re-encoded-video search (--similar-videos) links to their
# original, at each level, among distinct clips; how many distinct clips it links by mistake; what a
# clip costs to sample, and what a rescan costs.
#
#   bench/video_detection.sh [SCAN] [DATA_DIR]
#
# SCAN is a pairwick-scan (default build/release's). DATA_DIR (default $TMPDIR/pairwick-videos)
# receives, once:
#   originals/   ORIGINALS (8) clips of 1280 x 720, 10-60 s, of moving content (ffmpeg's test sources),
#                and VERTICAL (3) phone-shaped clips of 360 x 640, recorded as phones do: a high bitrate
#                (CRF 18) and a key frame every 2 s
#   copies/KIND/ one copy of each original for each kind:
#       bitrate    H.264 again at 400 kbit/s         res-360   scaled to 640 x 360 (and the 720p is the
#       hevc       HEVC (x265)                                  original's own 1080p -> 720p step)
#       vp9        VP9 in Matroska                   mpeg4     MPEG-4 Part 2 in AVI
#       remux      the same stream in Matroska       trim-1s   its first second cut off
#       letterbox  fitted into a 4:3 frame with bars pillarbox  the vertical clips put into a 16:9 frame
#   others/      DISTINCT (200) other clips of 320 x 180, 4-10 s: life, cellular automata, gradients and
#                Mandelbrot zooms of many seeds, some pillarboxed, some near-black
# Each level is scanned; a copy counts as found when it lands in a group (duplicate) or a review pair
# with its original, and any pair of two different clips counts as false. Environment: ORIGINALS,
# VERTICAL, DISTINCT.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scan=${1:-$here/../build/release/tools/pairwick-scan}
prints=${PRINTS:-$(dirname "$scan")/../bench/video_prints}
data=${2:-${TMPDIR:-/tmp}/pairwick-videos}
originals=${ORIGINALS:-8}
vertical=${VERTICAL:-3}
distinct=${DISTINCT:-200}
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)
phone=(-crf 18 -g 50)

if [[ ! -e $data/.made ]]; then
    mkdir -p "$data"/originals "$data"/others
    kinds=(bitrate res-360 hevc vp9 mpeg4 remux trim-1s letterbox pillarbox)
    for kind in "${kinds[@]}"; do mkdir -p "$data/copies/$kind"; done
    sources=("testsrc2=size=1280x720:rate=25" "mandelbrot=size=1280x720:rate=25"
        "life=s=1280x720:mold=10:r=25:ratio=0.1:seed=11" "cellauto=s=1280x720:rule=30:r=25"
        "testsrc=size=1280x720:rate=25" "gradients=s=1280x720:r=25:seed=5:speed=0.05"
        "life=s=1280x720:mold=5:r=25:ratio=0.3:seed=99" "cellauto=s=1280x720:rule=110:r=25")
    for ((i = 0; i < originals; ++i)); do
        src=${sources[i % ${#sources[@]}]}
        length=$((10 + (i * 7) % 51))
        o=$data/originals/clip$i.mp4
        ff -f lavfi -i "$src" -t "$length" "${x264[@]}" "${phone[@]}" "$o"
        ff -i "$o" "${x264[@]}" -b:v 400k "$data/copies/bitrate/clip$i.mp4"
        ff -i "$o" -vf scale=640:360 "${x264[@]}" "$data/copies/res-360/clip$i.mp4"
        ff -i "$o" -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p \
            "$data/copies/hevc/clip$i.mp4"
        ff -i "$o" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 1M "$data/copies/vp9/clip$i.mkv"
        ff -i "$o" -c:v mpeg4 -q:v 4 "$data/copies/mpeg4/clip$i.avi"
        ff -i "$o" -c copy "$data/copies/remux/clip$i.mkv"
        ff -ss 1 -i "$o" "${x264[@]}" "$data/copies/trim-1s/clip$i.mp4"
        ff -i "$o" -vf "scale=960:540,pad=960:720:0:90" "${x264[@]}" "$data/copies/letterbox/clip$i.mp4"
    done
    for ((i = 0; i < vertical; ++i)); do
        o=$data/originals/vertical$i.mp4
        ff -f lavfi -i "life=s=360x640:mold=10:r=25:ratio=0.2:seed=$((300 + i))" -t 12 "${x264[@]}" "${phone[@]}" "$o"
        ff -i "$o" -vf "scale=406:720,pad=1280:720:437:0" "${x264[@]}" "$data/copies/pillarbox/vertical$i.mp4"
    done
    for ((i = 0; i < distinct; ++i)); do
        length=$((4 + i % 7))
        case $((i % 8)) in
            0) src="life=s=320x180:mold=10:r=25:ratio=0.1:seed=$((1000 + i))" ;;
            1) src="cellauto=s=320x180:rule=$((i % 256)):r=25:random_seed=$i" ;;
            2) src="gradients=s=320x180:r=25:seed=$i:speed=0.02" ;;
            3) src="mandelbrot=size=320x180:rate=25:start_x=-$((i % 7)).$((i % 10)):start_scale=$((2 + i % 5))" ;;
            4) src="life=s=320x180:mold=3:r=25:ratio=0.4:seed=$((2000 + i))" ;;
            5) src="cellauto=s=320x180:rule=$(((i * 7) % 256)):r=25:random_seed=$((i + 5))" ;;
            6) src="life=s=100x180:mold=10:r=25:ratio=0.2:seed=$((3000 + i))" ;;
            7) src="color=c=0x0$((i % 10))0$((i % 10))0$((i % 10)):s=320x180:r=25" ;;
        esac
        filter=null
        (( i % 8 == 6 )) && filter="pad=320:180:110:0"
        ff -f lavfi -i "$src" -t "$length" -vf "$filter" "${x264[@]}" "$data/others/other$i.mp4" ||
            ff -f lavfi -i "life=s=320x180:seed=$((5000 + i))" -t "$length" "${x264[@]}" "$data/others/other$i.mp4"
    done
    touch "$data/.made"
fi

mkdir -p "$data/results"
for level in strict balanced similar broad; do
    report=$data/results/$level.json
    start=$(date +%s.%N)
    "$scan" --similar-videos --no-cache --level "$level" --json "$report" "$data" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    python3 - "$report" "$data" "$level" "$(echo "$end - $start" | bc)" <<'PY'
import json, os, sys
from collections import defaultdict
report = json.load(open(sys.argv[1])); data = sys.argv[2]; level = sys.argv[3]; seconds = float(sys.argv[4])
def clip_of(path):
    return os.path.splitext(os.path.basename(path))[0]
def kind_of(path):
    rel = os.path.relpath(path, data).split(os.sep)
    return rel[1] if rel[0] == "copies" else rel[0]
pairs = []
for group in report["dup_groups"]:
    for moved in group["moved"]:
        pairs.append((moved, group["master"], "dup"))
for candidate, reference in report["review"]:
    pairs.append((candidate, reference, "review"))
found = defaultdict(lambda: [0, 0]); false = 0
for a, b, how in pairs:
    ka, kb = kind_of(a), kind_of(b)
    if clip_of(a) == clip_of(b) and "others" not in (ka, kb):
        kind = ka if ka != "originals" else kb
        found[kind][0 if how == "dup" else 1] += 1
    else:
        false += 1
copies = defaultdict(int)
for kind in os.listdir(os.path.join(data, "copies")):
    copies[kind] = len(os.listdir(os.path.join(data, "copies", kind)))
cells = " ".join(f"{k} {found[k][0]}+{found[k][1]}/{copies[k]}" for k in sorted(copies))
print(f"{level:9} {seconds:6.1f} s  {cells}  false pairs {false}  errors {len(report['errors'])}")
PY
done
# Sampling cost and rescan cost at Balanced, with a store of the bench's own.
store=$data/results/store.sqlite
rm -f "$store"
XDG_CACHE_HOME=$data/results/cache "$scan" --similar-videos --json /dev/null "$data" >/dev/null 2>&1
start=$(date +%s.%N)
XDG_CACHE_HOME=$data/results/cache "$scan" --similar-videos --json /dev/null "$data" >/dev/null 2>&1
end=$(date +%s.%N)
echo "rescan with the store: $(echo "$end - $start" | bc) s"

# The CPU one clip's print costs, one thread: 1-minute 1080p clips of moving content, recorded with a
# key frame every second and no B-frames at 16 Mbit/s (as phones record), every 2 s with x264's
# B-frames, and every 8 s. The median of three runs of the bench's video_prints.
# Beside the data, not in it: the three are one clip, and the scans above would pair them.
cost=${data%/}-cost
mkdir -p "$cost"
for gop in 30 60 240; do
    clip=$cost/1080p-gop$gop.mp4
    if [[ ! -e $clip ]]; then
        extra=()
        [[ $gop == 30 ]] && extra=(-bf 0 -b:v 16M)
        ff -f lavfi -i "testsrc2=s=1920x1080:r=30" -t 60 "${x264[@]}" -g "$gop" "${extra[@]}" "$clip"
    fi
    for run in 1 2 3; do
        /usr/bin/time -f "%U %M" "$prints" "$clip" 2>&1 >/dev/null | tail -1
    done | sort -g | sed -n 2p | {
        read -r seconds kilobytes
        echo "1-min 1080p, key frame every $((gop / 30)) s: $seconds s CPU, $((kilobytes / 1024)) MB peak"
    }
done
