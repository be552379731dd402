#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: the program alone is built, started on a virtual
# display with a scratch data folder, and a few materials are dragged onto the canvas.
#   scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh lumivox
out="$(realpath -m "${1:-docs/screenshot.png}")"
app="$PWD/build/${LUMIVOX_PRESET:-default}/lumivox"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
rm -f "$out"
# A 1290 x 1200 window: the program's full width at a height most screens have.
xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
    "$1" --data-dir "$2" & pid=$!
    win=$(timeout 60 xdotool search --sync --onlyvisible --name "^Lumivox$" 2>/dev/null | head -n 1)
    if [ -n "$win" ]; then
        sleep 3
        # Places at this window size: the first category, three of its materials, the canvas, the
        # custom piece fields and their add button.
        at() { xdotool mousemove --window "$win" "$1" "$2"; }
        drag() {
            at "$1" "$2"; xdotool mousedown 1; sleep 0.3
            at $(($1 + 20)) $(($2 + 10)); sleep 0.3
            at "$3" "$4"; sleep 0.3
            at $(($3 + 5)) "$4"; sleep 0.3
            xdotool mouseup 1; sleep 0.8
        }
        at 124 204; xdotool click 1; sleep 1
        drag 51 370 700 330
        drag 122 370 900 330
        drag 56 502 1100 330
        at 917 132; xdotool click 1 type "cherry blossoms"
        at 1242 132; xdotool click 1
        at 700 500
        sleep 1
        import -window "$win" -strip "$3"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
' _ "$app" "$data" "$out"
if [ -f "$out" ]; then echo "Screenshot: $out"; else echo "The window did not appear." >&2; exit 1; fi
