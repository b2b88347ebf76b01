#!/usr/bin/env bash
# ThreadSanitizer run of the tests that put threads to work: those labelled "threads" in
# tests/CMakeLists.txt, which says which they are. Suppressions name only third-party libraries
# (tests/tsan.supp says why for each).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target engine_tests gui_tests pairwick-scan

# Memory copies made inside Debian's uninstrumented libraries are not checked: each one would otherwise
# be reported, matched against the suppressions and recorded, which made single tests take minutes.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 history_size=4"
TSAN_OPTIONS+=" ignore_noninstrumented_modules=1"
ctest --preset tsan -j "$(nproc)" -L threads
