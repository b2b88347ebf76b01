#!/usr/bin/env bash
# Installs the Debian packages Pairwick needs to build, test and benchmark:
#   scripts/install-deps.sh [--app] [PACKAGE...]
# --app: only what building and running the two programs needs (scripts/run.sh, scripts/scan.sh).
# Further arguments are extra packages a caller needs (for example the benchmark corpus's tools).
# Idempotent: when everything is present it only checks and prints nothing.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config
    libvips-dev libjpeg62-turbo-dev libglib2.0-dev libheif-dev libtiff-dev libwebp-dev libpng-dev
    libtsl-ordered-map-dev nlohmann-json3-dev libcli11-dev help2man
    libsqlite3-dev libexif-dev libxxhash-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n gettext fonts-dejavu-core
)
if [[ "${1:-}" == "--app" ]]; then
    shift
else
    PACKAGES+=(
        libgtest-dev libgmock-dev libbenchmark-dev
        libjpeg-turbo-progs ffmpeg
        desktop-file-utils appstream
        python3-jsonschema man-db
        exfat-fuse exfatprogs
    )
fi
PACKAGES+=("$@")

# One query for all, so that a launch with everything present costs a few milliseconds.
declare -A installed=()
while read -r pkg state; do
    [[ "$state" == "install ok installed" ]] && installed["${pkg%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
    if [[ -z "${installed[$pkg]:-}" ]]; then
        missing+=("$pkg")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q >/dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
