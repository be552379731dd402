#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for the given number of seconds.
#   scripts/fuzz.sh [seconds per target] [target...]
# Inputs that crash, hang, leak or hit undefined behaviour are left in build/fuzz/findings/<target>/;
# copy each into fuzz/regressions/<target>/ once fixed so that every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
LUMIVOX_WITH_FUZZ=1 scripts/deps.sh
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pieceReader canvasLoading atelierLoading storyLoading studioSet packImport jsonParse materialImport)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
found=0
for target in "${targets[@]}"; do
    work="build/fuzz/corpus/$target"
    findings="build/fuzz/findings/$target"
    mkdir -p "$work" "$findings"
    echo "== $target: ${seconds}s"
    # The seeds stay untouched; new inputs go to the work corpus.
    # A finding stops that target's run; the others still run, and the script fails at the end.
    if ! build/fuzz/fuzz/fuzz_"$target" "$work" "fuzz/corpus/$target" "fuzz/regressions/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$findings/" \
        -print_final_stats=1 >"build/fuzz/$target.log" 2>&1; then
        found=1
        echo "!! $target: a finding, see build/fuzz/$target.log and $findings/"
    fi
    tail -n 12 "build/fuzz/$target.log"
done
exit "$found"
