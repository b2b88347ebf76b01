#!/usr/bin/env bash
# Fails when a C++ file of the project is not formatted as .clang-format asks; changes nothing.
# Formats a file: clang-format -i FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang-format git
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
