#!/usr/bin/env bash
# Configures and builds one preset (default: "default"); used by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${LUMIVOX_PRESET:-default}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
