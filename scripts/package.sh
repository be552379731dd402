#!/usr/bin/env bash
# Installs what is missing, builds the program alone and makes the Debian package with CPack.
# Prints the path of build/package/lumivox_<version>_<arch>.deb; install it with
#   sudo apt install ./build/package/lumivox_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh lumivox
preset="${LUMIVOX_PRESET:-default}"
out="$PWD/build/package"
rm -f "$out"/lumivox_*.deb
cpack --config "build/$preset/CPackConfig.cmake" -B "$out" >/dev/null
ls "$out"/lumivox_*.deb
