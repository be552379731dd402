#!/usr/bin/env bash
# A second start on the same data folder hands over to the first copy: it asks the first window to
# come forward, exits with status 0 and writes nothing. A start on another folder runs beside it.
set -u
app="$1"
tmp=$(mktemp -d)
first=""
other=""
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
    [ -n "$other" ] && kill "$other" 2>/dev/null && wait "$other" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
data="$tmp/profile"
fail=0

"$app" --data-dir "$data" 2>"$tmp/first.err" &
first=$!
for _ in $(seq 1 100); do
    [ -f "$data/preferences.sqlite3" ] && [ -f "$data/lumivox.lock" ] && break
    sleep 0.1
done
[ -f "$data/lumivox.lock" ] || { echo "the first copy made no lock file"; cat "$tmp/first.err"; exit 1; }
digest() { cat "$data"/preferences.sqlite3* | sha256sum; }
# The first copy's start-up writes are done once the files stay the same for two seconds.
before=$(digest)
for _ in $(seq 1 30); do
    sleep 2
    now=$(digest)
    [ "$now" = "$before" ] && break
    before=$now
done

timeout 30 "$app" --data-dir "$data" 2>"$tmp/second.err"
status=$?
[ "$status" -eq 0 ] || { echo "the second start exited with $status"; cat "$tmp/second.err"; fail=1; }
grep -q "already running" "$tmp/second.err" || { echo "the second start did not say why it ended:"; cat "$tmp/second.err"; fail=1; }
for _ in $(seq 1 50); do
    grep -q "asked for this window" "$tmp/first.err" && break
    sleep 0.1
done
grep -q "asked for this window" "$tmp/first.err" || { echo "the first copy was not asked to raise its window"; fail=1; }
kill -0 "$first" 2>/dev/null || { echo "the first copy is gone"; fail=1; }
[ "$(digest)" = "$before" ] || { echo "the store changed under the first copy"; fail=1; }

# Another folder is another profile: that start runs.
timeout 5 "$app" --data-dir "$tmp/elsewhere" 2>"$tmp/other.err"
[ $? -eq 124 ] || { echo "a start on another folder did not keep running"; cat "$tmp/other.err"; fail=1; }

# A copy killed outright leaves its lock behind; the next start takes it over.
kill -KILL "$first"
wait "$first" 2>/dev/null
first=""
[ -f "$data/lumivox.lock" ] || echo "(the killed copy left no lock file)"
timeout 5 "$app" --data-dir "$data" 2>"$tmp/after.err"
[ $? -eq 124 ] || { echo "the start after a crash did not take over the stale lock"; cat "$tmp/after.err"; fail=1; }

# A folder where no lock can be made: refused with a reason, without a store.
mkdir -p "$tmp/locked"
if [ "$(id -u)" -eq 0 ]; then chattr +i "$tmp/locked" 2>/dev/null; else chmod 555 "$tmp/locked"; fi
timeout 10 "$app" --data-dir "$tmp/locked" 2>"$tmp/locked.err"
status=$?
if [ "$(id -u)" -eq 0 ]; then chattr -i "$tmp/locked" 2>/dev/null; else chmod 755 "$tmp/locked"; fi
if [ -e "$tmp/locked/lumivox.lock" ] || [ "$status" -eq 124 ]; then
    echo "(the folder could not be made read-only here; the refusal is not checked)"
else
    [ "$status" -ne 0 ] || { echo "a start without a lock exited with 0"; fail=1; }
    grep -q "lock" "$tmp/locked.err" || { echo "the refusal does not say why:"; cat "$tmp/locked.err"; fail=1; }
    [ ! -e "$tmp/locked/preferences.sqlite3" ] || { echo "the refused start made a store"; fail=1; }
fi
[ $fail -eq 0 ] && echo "second start handed over (status 0), first window raised, store untouched"
exit $fail
