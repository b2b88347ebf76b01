#!/usr/bin/env bash
# Makes sure build/app holds current builds of both programs, pairwick and pairwick-scan, so that
# `cmake --install build/app` installs both. Quick and quiet when nothing changed: the packages are
# only checked, and CMake runs only when a source is newer than the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --app
programs=(build/app/bin/pairwick build/app/tools/pairwick-scan)
current=1
for program in "${programs[@]}"; do
    if [[ ! -x "$program" ]] ||
        [[ -n "$(find engine gui tools resources translations po CMakeLists.txt CMakePresets.json -newer "$program" -print -quit)" ]]; then
        current=0
    fi
done
if ((current == 0)); then
    echo "Building Pairwick (the first time takes a few minutes)..." >&2
    mkdir -p build
    # The compiler's chatter goes to a log; it is shown only when the build fails.
    if ! { cmake --preset app && cmake --build --preset app -j "$(nproc)"; } >build/app-build.log 2>&1; then
        cat build/app-build.log >&2
        exit 1
    fi
fi
