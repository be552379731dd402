#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
preset="${LUMIVOX_PRESET:-default}"
ctest --preset "$preset" -j2 "$@"
