#!/usr/bin/env bash
# The options a desktop user expects: --version and --help answer on a terminal without any display,
# --data-dir moves the store, Qt's own options still pass, and a wrong argument is refused before
# anything is written.
#   command_line.sh path/to/lumivox expected-version
set -u
app=$(realpath "$1")
version="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

for option in --version -v; do
    out=$(headless "$app" "$option" 2>&1) || bad "$option exited with $?"
    [ "$out" = "lumivox $version" ] || bad "$option printed '$out', expected 'lumivox $version'"
done

for option in --help -h; do
    out=$(headless "$app" "$option" 2>&1) || bad "$option exited with $?"
    for expected in "Usage:" "--data-dir <DIR>" "--version" "--help"; do
        grep -qF -- "$expected" <<<"$out" || bad "$option does not mention '$expected'"
    done
done

# A mistake is told on stderr with a pointer to --help, and no store is created.
export XDG_DATA_HOME="$tmp/home"
for args in "--no-such-option" "stray-argument" "--data-dir="; do
    # shellcheck disable=SC2086
    QT_QPA_PLATFORM=offscreen "$app" $args >"$tmp/out" 2>"$tmp/err"
    status=$?
    [ "$status" -eq 2 ] || bad "'$args' exited with $status, expected 2"
    grep -q "lumivox --help" "$tmp/err" || bad "'$args' gave no hint: $(cat "$tmp/err")"
done
[ ! -e "$XDG_DATA_HOME/lumivox" ] || bad "a refused start created $XDG_DATA_HOME/lumivox"

# A relative --data-dir is taken from the working folder; Qt's -platform still works beside it.
mkdir -p "$tmp/work"
(cd "$tmp/work" && exec "$app" -platform offscreen --data-dir profile) >"$tmp/out" 2>"$tmp/err" &
pid=$!
store="$tmp/work/profile/preferences.sqlite3"
for _ in $(seq 300); do
    [ -s "$store" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
else
    wait "$pid"
    bad "the program stopped with $? under --data-dir: $(cat "$tmp/err")"
fi
[ -s "$store" ] || bad "no store at $store"
[ ! -e "$XDG_DATA_HOME/lumivox" ] || bad "--data-dir still created $XDG_DATA_HOME/lumivox"

[ "$fail" -eq 0 ] && echo "command line: --version, --help, --data-dir and refusals as expected"
exit "$fail"
