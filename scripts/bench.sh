#!/usr/bin/env bash
# Installs what is missing (with Google Benchmark), builds the release preset and runs the
# benchmarks; prints every figure with its median and its ratio to the budget. Extra arguments go
# to the benchmark program (for example --benchmark_filter=store).
set -euo pipefail
cd "$(dirname "$0")/.."
LUMIVOX_WITH_BENCH=1 scripts/deps.sh
cmake --preset release >/dev/null
# Only the bench and its probes: the tests are built and run by scripts/test.sh.
cmake --build --preset release --target lumivox_bench
echo "load: $(uptime)"
# Everything, the start-up probes included, runs on the offscreen platform.
QT_QPA_PLATFORM=offscreen build/release/bench/lumivox_bench --benchmark_report_aggregates_only=true "$@"
