#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over our own sources, the engine, the tool and the window,
# and fails on any finding. Builds a compile database without precompiled headers in build/tidy first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-tidy
cmake -S . -B build/tidy -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCMAKE_BUILD_TYPE=Debug -DPAIRWICK_BUILD_TESTS=OFF -DPAIRWICK_BUILD_BENCH=OFF >/dev/null
# The window's moc and uic files are made by the build; the checks read them through the includes.
cmake --build build/tidy -j "$(nproc)" --target pairwick_gui_autogen >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Its lines come coloured even into a file; the colours go before they are read.
run-clang-tidy -p build/tidy -j "$(nproc)" -quiet "$(pwd)/(engine|tools|gui)/.*\.cpp$" 2>&1 |
    sed 's/\x1b\[[0-9;]*m//g' >"$log" || true
if grep -E "^$(pwd)/(engine|tools|gui)/.*(warning|error):" "$log" >/dev/null; then
    grep -E -A3 "^$(pwd)/(engine|tools|gui)/.*(warning|error):" "$log" >&2
    echo "clang-tidy: findings above" >&2
    exit 1
fi
echo "clang-tidy: no findings"
