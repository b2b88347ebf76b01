#!/usr/bin/env bash
# Installs the Debian packages Pairwick needs to build, test and benchmark.
# Idempotent: when everything is present it only checks and prints nothing.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config
    libvips-dev libjpeg62-turbo-dev libglib2.0-dev libheif-dev
    libtsl-ordered-map-dev nlohmann-json3-dev
    libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libjpeg-turbo-progs
    qt6-base-dev fonts-dejavu-core
    desktop-file-utils appstream
    python3-jsonschema
)

# Extra packages for a caller that asks for them (for example the benchmark corpus).
PACKAGES+=("$@")

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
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
