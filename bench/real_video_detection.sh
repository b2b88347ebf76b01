#!/usr/bin/env bash
# How the re-encoded-video search (--similar-videos) does on footage of real pictures: which copies of
# each kind it links to their original, which pairs of different clips it links (as duplicates, which
# move without a look, and as review pairs), and whether the original is the file kept.
#
#   bench/real_video_detection.sh [SCAN] [DATA_DIR]
#
# SCAN is a pairwick-scan (default build/release's). DATA_DIR (default $TMPDIR/pairwick-real-videos)
# receives, once, clips made from Debian's MATE wallpapers (real photographs) filmed as a phone films
# them: slow pans and zooms at 30 frames a second, a key frame every 1 or 2 s, 10-40 s, H.264 or HEVC,
# and portrait clips stored as phones store them (landscape frames with a rotation in the display
# matrix). SIZE (default 1280x720; 1920x1080 as phones record) sets the frame.
#   originals/         one clip per photo
#   copies/KIND/       one copy of each original for each kind: bitrate-up, bitrate-down, hevc, av1,
#                      vp9 (WebM), 480p, 360p, 25fps, letterbox (into 4:3), turned (portrait clips with
#                      the rotation applied), pillarbox (portrait clips into 16:9), trim-start-2s,
#                      trim-end-3s
#   others/            distinct clips that look alike: each photo panned the other way, two photos
#                      panned alike, a tripod's scene at three times (a still picture, leaves barely
#                      moving, its light a little different each time), near-black clips
#   take-copies/       five copies of each scene's first take (HEVC, 360p, 1 Mbit/s, 25 fps, VP9),
#                      which belong beside it while the other takes do not
#   take-cuts/         the other two takes cut at one end: a still scene's cut copy, which cannot be
#                      told from another take of the scene, and is left alone
# Prints a line per level: per kind, copies found as duplicates + as review pairs / copies; then the
# pairs of different clips (duplicates + review) and the groups whose kept file is not the original.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scan=${1:-$here/../build/release/tools/pairwick-scan}
data=${2:-${TMPDIR:-/tmp}/pairwick-real-videos}
size=${SIZE:-1280x720}
width=${size%x*}
height=${size#*x}
photos=/usr/share/backgrounds/mate/nature
bash "$here/../scripts/install-deps.sh" mate-backgrounds ffmpeg

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)
export -f ff
# SVT-AV1 prints its settings for every clip unless told to say only errors.
export SVT_LOG=1

# One photo filmed: a pan (direction +1 or -1) or a slow zoom, `seconds` long.
film() {
    local photo=$1 motion=$2 seconds=$3 gop=$4 codec=$5 out=$6
    local frames=$((seconds * 30)) move
    case $motion in
        pan+) move="x='(iw-iw/zoom)*on/$frames':y='ih/2-ih/zoom/2':z=1.25" ;;
        pan-) move="x='(iw-iw/zoom)*(1-on/$frames)':y='ih/2-ih/zoom/2':z=1.25" ;;
        zoom) move="z='1+0.3*on/$frames':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2'" ;;
    esac
    local encode=("${x264[@]}")
    [[ $codec == hevc ]] && encode=(-c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p)
    ff -loop 1 -framerate 30 -i "$photo" -vf "scale=$((width * 2)):-2,zoompan=$move:d=1:s=${width}x${height}:fps=30" \
        -frames:v "$frames" "${encode[@]}" -g "$gop" -b:v 8M "$out"
}

if [[ ! -e $data/.made ]]; then
    rm -rf "$data"
    mkdir -p "$data"/originals "$data"/others "$data"/work
    kinds=(bitrate-up bitrate-down hevc av1 vp9 480p 360p 25fps letterbox turned pillarbox trim-start-2s trim-end-3s)
    for kind in "${kinds[@]}"; do mkdir -p "$data/copies/$kind"; done
    # Ten photos for the originals, two more for the clips panned alike.
    mapfile -t pictures < <(ls "$photos"/*.jpg | head -n 12)
    motions=(pan+ zoom pan- pan+ zoom)
    jobs=()
    for i in {0..9}; do
        seconds=$((10 + (i * 7) % 31))
        gop=$((i % 2 == 0 ? 30 : 60))
        codec=$([[ $((i % 3)) == 2 ]] && echo hevc || echo h264)
        name=clip$i
        if ((i >= 8)); then
            # Portrait, as phones store it: the frames landscape, the rotation in the display matrix.
            film "${pictures[i]}" "${motions[i % 5]}" "$seconds" "$gop" "$codec" "$data/work/$name.mp4"
            ff -i "$data/work/$name.mp4" -c copy -metadata:s:v:0 rotate=90 "$data/originals/$name.mp4"
        else
            film "${pictures[i]}" "${motions[i % 5]}" "$seconds" "$gop" "$codec" "$data/originals/$name.mp4"
        fi
    done
    copy_all() {
        local o=$1 data=$2 width=$3 height=$4
        local name
        name=$(basename "$o" .mp4)
        local x264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p)
        ff -i "$o" "${x264[@]}" -crf 12 "$data/copies/bitrate-up/$name.mp4"
        ff -i "$o" "${x264[@]}" -b:v 1M "$data/copies/bitrate-down/$name.mp4"
        ff -i "$o" -c:v libx265 -preset ultrafast -x265-params log-level=error -pix_fmt yuv420p "$data/copies/hevc/$name.mp4"
        ff -i "$o" -c:v libsvtav1 -preset 12 -pix_fmt yuv420p "$data/copies/av1/$name.mp4"
        ff -i "$o" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 2M "$data/copies/vp9/$name.webm"
        ff -i "$o" -vf scale=-2:480 "${x264[@]}" "$data/copies/480p/$name.mp4"
        ff -i "$o" -vf scale=-2:360 "${x264[@]}" "$data/copies/360p/$name.mp4"
        ff -i "$o" -vf fps=25 "${x264[@]}" "$data/copies/25fps/$name.mp4"
        local duration
        duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$o")
        ff -ss 2 -i "$o" "${x264[@]}" "$data/copies/trim-start-2s/$name.mp4"
        ff -i "$o" -t "$(echo "$duration - 3" | bc)" "${x264[@]}" "$data/copies/trim-end-3s/$name.mp4"
        # ffmpeg turns frames by the display matrix as it decodes them: the turned copy is the clip as
        # shown, its matrix dropped; the portrait's pillarboxed copy and the landscape's letterboxed
        # copy are made from what is shown.
        if [[ $name == clip8 || $name == clip9 ]]; then
            ff -i "$o" "${x264[@]}" "$data/copies/turned/$name.mp4"
            ff -i "$o" -vf "scale=-2:$height,pad=$width:$height:(ow-iw)/2:0" "${x264[@]}" "$data/copies/pillarbox/$name.mp4"
        else
            ff -i "$o" -vf "scale=$width:-2,pad=$width:$((width * 3 / 4)):0:(oh-ih)/2" "${x264[@]}" \
                "$data/copies/letterbox/$name.mp4"
        fi
    }
    export -f copy_all
    ls "$data"/originals/*.mp4 | xargs -P "$(nproc)" -I{} bash -c 'copy_all "$@"' _ {} "$data" "$width" "$height"
    # Distinct clips that look alike.
    for i in 0 1 2 3; do
        film "${pictures[i]}" "$([[ ${motions[i % 5]} == pan- ]] && echo pan+ || echo pan-)" 12 60 h264 \
            "$data/others/other-way$i.mp4"
    done
    # Two photos no original shows, panned alike (the same photo panned as its original is, only
    # slower, is a look-alike of it, and such a pair is for review).
    film "${pictures[10]}" pan+ 12 60 h264 "$data/others/alike-a.mp4"
    film "${pictures[11]}" pan+ 12 60 h264 "$data/others/alike-b.mp4"
    for scene in 0 1; do
        for take in 0 1 2; do
            # A camera on a tripod: the picture holds still but for a slow sway and the sensor's noise,
            # and the light differs a little from one take to the next.
            ff -loop 1 -framerate 30 -i "${pictures[scene + 6]}" -vf \
                "scale=$((width + 16)):-2,crop=$width:$height:'8+3*sin(t*0.7+$take)':'8+2*cos(t*0.5)',noise=alls=6:allf=t+u,eq=brightness=$(echo "0.01 * $take" | bc)" \
                -frames:v 450 "${x264[@]}" -g 60 "$data/others/tripod$scene-take$take.mp4"
        done
    done
    for i in 0 1 2; do
        ff -loop 1 -framerate 30 -i "${pictures[i]}" -vf "scale=$width:-2,crop=$width:$height,eq=brightness=-0.9,noise=alls=4:allf=t" \
            -frames:v 300 "${x264[@]}" -g 60 "$data/others/near-black$i.mp4"
    done
    rm -rf "$data/work"
    touch "$data/.made"
fi
# Copies of a tripod's takes, which must stay beside their take while the other takes do not, among
# them cut ones, which agree with every take at their uncut end; made apart, so that data made before
# them gains them.
if [[ ! -e $data/take-copies/.made-2 ]]; then
    rm -rf "$data/take-copies" "$data/take-cuts"
    mkdir -p "$data/take-copies" "$data/take-cuts"
    for scene in 0 1; do
        take=$data/others/tripod$scene-take0.mp4
        out=$data/take-copies/tripod$scene-take0
        ff -i "$take" -c:v libx265 -preset ultrafast -x265-params log-level=error "$out.hevc.mp4" &
        ff -i "$take" -vf scale=-2:360 "${x264[@]}" "$out.360p.mp4" &
        ff -i "$take" "${x264[@]}" -b:v 1M "$out.1mbit.mp4" &
        ff -i "$take" -r 25 "${x264[@]}" "$out.25fps.mp4" &
        ff -i "$take" -c:v libvpx-vp9 -b:v 1M -deadline realtime -cpu-used 8 "$out.vp9.webm" &
        ff -i "$data/others/tripod$scene-take1.mp4" -t 12 "${x264[@]}" \
            "$data/take-cuts/tripod$scene-take1.trim-end-3s.mp4" &
        ff -ss 2 -i "$data/others/tripod$scene-take2.mp4" "${x264[@]}" \
            "$data/take-cuts/tripod$scene-take2.trim-start-2s.mp4" &
        wait
    done
    touch "$data/take-copies/.made-2"
fi

mkdir -p "$data/results"
for level in strict balanced similar broad; do
    report=$data/results/$level.json
    "$scan" --similar-videos --no-cache --level "$level" --json "$report" "$data" >/dev/null 2>&1 || true
    python3 - "$report" "$data" "$level" <<'PY'
import json, os, sys
from collections import defaultdict
report = json.load(open(sys.argv[1])); data = sys.argv[2]; level = sys.argv[3]
def clip_of(path):
    return os.path.basename(path).split(".")[0]
def kind_of(path):
    rel = os.path.relpath(path, data).split(os.sep)
    return rel[1] if rel[0] == "copies" else rel[0]
status = {}  # copy file -> "dup" or "review", when linked to a file of its own clip
wrong_keeper = 0
false = [0, 0]
def link(a, b, how):
    # Every distinct clip has a name of its own; a copy bears its source's.
    if clip_of(a) == clip_of(b):
        for f in (a, b):
            if kind_of(f) not in ("originals", "others") and status.get(f) != "dup":
                status[f] = how
    else:
        false[0 if how == "dup" else 1] += 1
for group in report["dup_groups"]:
    members = [group["master"]] + group["moved"]
    originals = [m for m in members if kind_of(m) == "originals"]
    if originals and group["master"] not in originals:
        wrong_keeper += 1
    for moved in group["moved"]:
        link(moved, group["master"], "dup")
for candidate, reference in report["review"]:
    link(candidate, reference, "review")
found = defaultdict(lambda: [0, 0])
for f, how in status.items():
    found[kind_of(f)][0 if how == "dup" else 1] += 1
copies = {kind: len(os.listdir(os.path.join(data, "copies", kind))) for kind in os.listdir(os.path.join(data, "copies"))}
for kind in ("take-copies", "take-cuts"):
    copies[kind] = len([f for f in os.listdir(os.path.join(data, kind)) if not f.startswith(".")])
cells = " ".join(f"{k} {found[k][0]}+{found[k][1]}/{copies[k]}" for k in sorted(copies) if copies[k])
print(f"{level:9} {cells}  false pairs {false[0]}+{false[1]}  original not kept {wrong_keeper}  errors {len(report['errors'])}")
PY
done
