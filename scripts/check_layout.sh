#!/usr/bin/env bash
# Fails when a source folder includes from a folder above it in the layering below (app may include
# anything): shared code has to move down, never reach up.
set -euo pipefail
cd "$(dirname "$0")/.."
order="core/models core/services core/utils core/data core/controllers
       desktop/style desktop/dialogs desktop/widgets desktop/lab desktop/options desktop/studio
       desktop/atelier desktop/canvas desktop/app"
grep -rn '#include "\(core\|desktop\)/' src/core src/desktop | awk -v order="$order" '
    BEGIN { n = split(order, names, /[ \n]+/); for (i = 1; i <= n; i++) if (names[i] != "") rank[names[i]] = i }
    {
        file = $0; sub(/:.*/, "", file)
        split(file, f, "/"); folder = f[2] "/" f[3]
        target = $0; sub(/.*#include "/, "", target); split(target, t, "/"); target = t[1] "/" t[2]
        if (folder == target) next
        if (!(folder in rank) || !(target in rank)) { print "layout: unknown folder: " $0 > "/dev/stderr"; bad = 1; next }
        if (folder != "desktop/app" && rank[target] > rank[folder]) {
            print "layout: " folder " must not include " target ": " $0 > "/dev/stderr"; bad = 1
        }
    }
    END { if (bad) exit 1; print "layout: no folder includes one above it" }'
