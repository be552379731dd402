#!/usr/bin/env bash
# Pictures of every screen (canvas, the sidebar drawer of narrow windows, atelier materials and
# works, the mini remote, the four options sections, the lab) in all eleven themes at 1290 x 1050,
# 1024 x 700, 420 x 900 and 320 x 600, taken on a virtual display, for a look by eye. Not part of CI.
#   scripts/screenshots.sh [OUTPUT_DIR] [THEME...]     (default build/screenshots, every theme)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh screenshots
out="$(realpath -m "${1:-build/screenshots}")"
shift || true
bin="$PWD/build/${LUMIVOX_PRESET:-default}/tests/smoke/screenshots"
rm -rf "$out"
mkdir -p "$out"
LANG=C.UTF-8 LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1700x1200x24" "$bin" "$out" "$@" -platform xcb
echo "$(find "$out" -name '*.png' | wc -l) pictures in $out"
