#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format (the root .clang-format) makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
if clang-format --dry-run -Werror "${files[@]}"; then
    echo "format: ${#files[@]} files as clang-format makes them"
else
    echo "format: run clang-format -i on the files above" >&2
    exit 1
fi
