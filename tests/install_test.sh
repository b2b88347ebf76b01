#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what desktops read: the programs, the icon in
# the program's data folder, and a desktop entry and metainfo that pass their validators.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id=example.pairwick.Pairwick
for file in bin/pairwick bin/pairwick-scan share/pairwick/PWK-Icon.ico \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/256x256/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg; do
    if [[ ! -e "$prefix/$file" ]]; then
        echo "not installed: $file" >&2
        exit 1
    fi
done
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
