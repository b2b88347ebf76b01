#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what desktops read: the programs, the icon in
# the program's data folder, and a desktop entry and metainfo that pass their validators.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id=io.github.pairwick.Pairwick
for file in bin/pairwick bin/pairwick-scan share/pairwick/PWK-Icon.ico \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/$id.png \
    share/icons/hicolor/scalable/apps/$id.svg \
    share/man/man1/pairwick.1 share/man/man1/pairwick-scan.1; do
    if [[ ! -e "$prefix/$file" ]]; then
        echo "not installed: $file" >&2
        exit 1
    fi
done
desktop-file-validate "$prefix/share/applications/$id.desktop"
# Docks match the window to its entry by the class the window carries; a folder opens from the menu.
grep -qx 'StartupWMClass=pairwick' "$prefix/share/applications/$id.desktop"
grep -qx 'Exec=pairwick %f' "$prefix/share/applications/$id.desktop"
# One version everywhere, and the window program answers on a terminal without a display.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=)
version=$("${no_display[@]}" "$prefix/bin/pairwick" --version)
version=${version%%$'\n'*}
version=${version#pairwick }
scan_version=$("$prefix/bin/pairwick-scan" --version)
scan_version=${scan_version%%$'\n'*}
if [[ $scan_version != "pairwick-scan $version" ]] ||
    ! grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml"; then
    echo "pairwick $version, $scan_version and the metainfo disagree" >&2
    exit 1
fi
# The licence: in the package, in both programs' --version and in the metainfo.
for program in pairwick pairwick-scan; do
    grep -q 'License GPL-3.0-or-later' <<<"$("${no_display[@]}" "$prefix/bin/$program" --version)"
done
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$prefix/share/metainfo/$id.metainfo.xml"
[[ -s "$prefix/share/doc/pairwick/LICENSE" ]]
grep -qx 'MimeType=inode/directory;' "$prefix/share/applications/$id.desktop"
# Read whole before grep looks: grep -q stops at its match, and the program writing into the closed
# pipe would fail the pipeline.
grep -q '^Usage: pairwick' <<<"$("${no_display[@]}" "$prefix/bin/pairwick" --help)"
# The installed catalogues are found from the prefix the programs run in.
german=(env LANGUAGE=de LANG=de_DE.UTF-8 LC_ALL=C.UTF-8)
grep -q '^Aufruf: pairwick-scan' <<<"$("${german[@]}" "$prefix/bin/pairwick-scan" --help)"
grep -q '^Aufruf: pairwick' <<<"$("${german[@]}" "${no_display[@]}" "$prefix/bin/pairwick" --help)"
appstreamcli validate --strict --no-net "$prefix/share/metainfo/$id.metainfo.xml"
# The man pages read as man shows them: each names its program and lists its options.
for program in pairwick pairwick-scan; do
    page=$(MANWIDTH=100 man --local-file "$prefix/share/man/man1/$program.1" 2>/dev/null || true)
    if ! grep -q "^NAME" <<<"$page" || ! grep -q -- "--version" <<<"$page" ||
        ! grep -q "^EXIT STATUS" <<<"$page" || ! grep -q "^FILES" <<<"$page" ||
        ! grep -q "^ENVIRONMENT" <<<"$page" || ! grep -q "^COPYRIGHT" <<<"$page"; then
        echo "the man page of $program does not read as one" >&2
        exit 1
    fi
done
