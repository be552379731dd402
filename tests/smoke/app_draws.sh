#!/usr/bin/env bash
# Starts the real application with a fresh store, waits for its window and checks that it draws.
set -u
app="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_DATA_HOME="$tmp/data"

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
    # Without a virtual display: the program must at least start and keep running.
    QT_QPA_PLATFORM=offscreen timeout 5 "$app"
    status=$?
    [ $status -eq 124 ] && { echo "started offscreen and kept running"; exit 0; }
    echo "exited with status $status"
    exit 1
fi

unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1600x2200x24" bash -c '
    "$1" & pid=$!
    win=$(timeout 30 xdotool search --sync --onlyvisible --name "^Lumivox$" | head -n 1)
    [ -n "$win" ] || { echo "no window titled Lumivox"; kill $pid; exit 1; }
    sleep 2
    import -window "$win" "$2/shot.png" || { kill $pid; exit 1; }
    kill $pid; wait $pid 2>/dev/null
    colours=$(convert "$2/shot.png" -format "%k" info:)
    size=$(convert "$2/shot.png" -format "%wx%h" info:)
    echo "window $size with $colours colours"
    [ "$colours" -gt 50 ] || { echo "the window looks blank"; exit 1; }
' _ "$app" "$tmp" || exit 1
[ -f "$XDG_DATA_HOME/lumivox/preferences.sqlite3" ] || { echo "no store file was created"; exit 1; }
