#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests) and starts it; arguments go to the program
# (for example --data-dir DIR). Without a display it runs on Xvfb, saves a screenshot of the window
# to build/screenshot.png and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh lumivox
app="build/${LUMIVOX_PRESET:-default}/lumivox"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" "$@"
fi

shot="$PWD/build/screenshot.png"
rm -f "$shot"
echo "No display: starting Lumivox on a virtual display."
xvfb-run -a -s "-screen 0 1600x2200x24" bash -c '
    shot=$1; shift
    "$@" & pid=$!
    win=$(timeout 60 xdotool search --sync --onlyvisible --name "^Lumivox$" 2>/dev/null | head -n 1)
    if [ -n "$win" ]; then
        # The canvas and the atelier fill in over the first frames.
        sleep 3
        import -window "$win" "$shot"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$shot" "$PWD/$app" "$@"
if [ -f "$shot" ]; then echo "Screenshot: $shot"; else echo "The window did not appear." >&2; exit 1; fi
