#!/usr/bin/env bash
# Installs what is missing, builds and starts Lumivox. Without a display it runs on Xvfb,
# saves a screenshot under build/ and prints where it is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
app="build/${LUMIVOX_PRESET:-default}/lumivox"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$app"
fi

shot="$PWD/build/screenshot.png"
echo "No display: starting Lumivox on a virtual display."
xvfb-run -a -s "-screen 0 1600x2200x24" bash -c '
    "$1" & pid=$!
    if timeout 60 xdotool search --sync --onlyvisible --name "^Lumivox$" >/dev/null 2>&1; then
        sleep 3
        import -window root "$2"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$PWD/$app" "$shot"
if [ -f "$shot" ]; then echo "Screenshot: $shot"; else echo "The window did not appear." >&2; exit 1; fi
