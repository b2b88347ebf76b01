#!/usr/bin/env bash
# Makes the Debian package of the build with `cpack -G DEB` and checks it as apt would see it: its
# name and version, the libraries it depends on (computed by dpkg-shlibdeps from the programs), and
# every file a desktop needs.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(find "$out" -maxdepth 1 -name 'pairwick_*.deb' | head -n 1)
[[ -n "$deb" ]] || { echo "no package made in $out" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == pairwick ]]
version=$("$build/tools/pairwick-scan" --version)
version=${version%%$'\n'*}
[[ $(field Version) == "${version#pairwick-scan }" ]] || { echo "package version $(field Version) is not ${version#pairwick-scan }" >&2; exit 1; }
depends=$(field Depends)
for library in libqt6widgets6 libqt6gui6 libvips42 libavcodec59 libavformat59 libswscale6 libsqlite3-0 \
    libjpeg62-turbo libglib2.0-0 libexif12 qt6-qpa-plugins; do
    if ! grep -q "\b$library\b" <<<"$depends"; then
        echo "the package does not depend on $library: $depends" >&2
        exit 1
    fi
done

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
id=io.github.pairwick.Pairwick
for file in ./usr/bin/pairwick ./usr/bin/pairwick-scan ./usr/share/applications/$id.desktop \
    ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/$id.png \
    ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/man/man1/pairwick.1 \
    ./usr/share/man/man1/pairwick-scan.1 ./usr/share/doc/pairwick/LICENSE ./usr/share/pairwick/PWK-Icon.ico \
    ./usr/share/locale/de/LC_MESSAGES/pairwick-scan.mo; do
    if ! grep -qx -- "$file" <<<"$files"; then
        echo "not in the package: $file" >&2
        exit 1
    fi
done
# Nothing of the build or the tests rides along.
if grep -q -e 'engine_tests' -e 'gui_tests' -e '\.a$' -e 'include/' <<<"$files"; then
    echo "the package holds files of the build:" >&2
    grep -e 'engine_tests' -e 'gui_tests' -e '\.a$' -e 'include/' <<<"$files" >&2
    exit 1
fi
