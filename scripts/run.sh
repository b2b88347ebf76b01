#!/usr/bin/env bash
# Opens Pairwick's window: scripts/run.sh [FOLDER]
# Installs missing Debian packages and builds both programs first when needed; starts at once otherwise.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/app-build.sh"
exec "$top/build/app/bin/pairwick" "$@"
