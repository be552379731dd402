#!/usr/bin/env bash
# Kills a program editing the store with SIGKILL at random moments, then checks after each kill that
# the store is intact and holds every change whose save had returned.
#   scripts/crash_test.sh [path/to/crash_driver] [kills]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
driver="${1:-$here/build/default/crash_driver}"
kills="${2:-200}"
[ -x "$driver" ] || { echo "no driver at $driver (build the crash_driver target)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
store="$work/preferences.sqlite3"
log="$work/saves.log"
: >"$log"

for ((i = 1; i <= kills; i++)); do
    # One store across all runs: each start also recovers from the previous kill.
    "$driver" run "$store" "$i" 100000 >>"$log" 2>>"$work/stderr" &
    pid=$!
    sleep "$(printf '0.%03d' $((RANDOM % 300 + 20)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    # A line cut by the kill is not a record of a returned save.
    [ -z "$(tail -c1 "$log")" ] || echo >>"$log"
    if ! "$driver" check "$store" "$log"; then
        echo "crash test: check failed after kill $i" >&2
        exit 1
    fi
done
saved=$(grep -c '^saved ' "$log" || true)
echo "crash test: $kills kills, $saved saves returned before a kill, store intact, all present"
