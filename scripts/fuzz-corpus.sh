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
