#!/usr/bin/env bash
# Writes the fingerprint fuzzer's seed corpus into FOLDER: small valid files of every image kind
# (JPEG baseline and progressive, PNG, WebP, TIFF, HEIC, BMP, GIF content), a clip for the digest
# path, and a truncated and a bit-flipped copy of each. Needs the fuzz build (scripts/fuzz.sh makes it).
#   scripts/fuzz-corpus.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:?usage: scripts/fuzz-corpus.sh FOLDER}

cmake --build --preset fuzz -j "$(nproc)" --target make_seed_corpus >/dev/null
mkdir -p "$folder"
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" build/fuzz/fuzz/make_seed_corpus "$folder"

# Tiny real clips for the re-encoded-video search (H.264 in MP4, MPEG-4 in Matroska content under the
# mp4 name), each led by the byte that names its file .mp4, as make_seed_corpus writes its seeds.
selector=$(printf '\x09')
for clip in "libx264 mp4" "mpeg4 matroska"; do
    set -- $clip
    ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=64x36:rate=10:duration=1 -pix_fmt yuv420p \
        -c:v "$1" -f "$2" "$folder/clip-$1.part"
    { printf '%s' "$selector"; cat "$folder/clip-$1.part"; } >"$folder/clip-$1"
    rm "$folder/clip-$1.part"
done
