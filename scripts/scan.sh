#!/usr/bin/env bash
# Runs the headless scanner, pairwick-scan, with the options it is given (scripts/scan.sh --help).
# Installs missing Debian packages and builds both programs first when needed; starts at once otherwise.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/app-build.sh"
exec "$top/build/app/tools/pairwick-scan" "$@"
