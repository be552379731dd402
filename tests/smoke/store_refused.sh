#!/usr/bin/env bash
# An unreadable store file stops start-up with a message naming it, a non-zero status, and the file untouched.
set -u
app="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/data/lumivox"
store="$tmp/data/lumivox/preferences.sqlite3"
printf 'not a database at all\n%.0s' {1..100} > "$store"
before=$(sha256sum "$store")
XDG_DATA_HOME="$tmp/data" timeout 30 "$app" 2> "$tmp/err"
status=$?
fail=0
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || { echo "exit status $status, expected a refusal"; fail=1; }
grep -q "preferences.sqlite3" "$tmp/err" || { echo "the message does not name the file:"; cat "$tmp/err"; fail=1; }
[ "$(sha256sum "$store")" = "$before" ] || { echo "the store file was changed"; fail=1; }
[ ! -e "$store-wal" ] || { echo "a journal was created beside the file"; fail=1; }
[ $fail -eq 0 ] && echo "refused as expected: $(head -c 300 "$tmp/err")"
exit $fail
