#!/usr/bin/env bash
# Configures and builds one preset (default: "default"); used by run.sh, test.sh and package.sh.
#   scripts/build.sh [target...]     with no target, builds everything (the program and every test)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${LUMIVOX_PRESET:-default}"
cmake --preset "$preset" >/dev/null
if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" --target "$@"
else
    cmake --build --preset "$preset"
fi
