#!/usr/bin/env bash
# Fails when a source folder includes from a folder above it in the layering below (app may include
# anything): shared code has to move down, never reach up.
set -euo pipefail
cd "$(dirname "$0")/.."
order=(core/models core/services core/utils core/data core/controllers
       desktop/style desktop/dialogs desktop/widgets desktop/lab desktop/options desktop/studio
       desktop/atelier desktop/canvas desktop/app)
rank() {
    local i
    for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}
status=0
while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's#.*\#include "([a-z]+/[a-z]+)/.*#\1#' <<<"$line")
    folder=$(sed -E 's#^src/([a-z]+/[a-z]+)/.*#\1#' <<<"$file")
    [ "$folder" = "$target" ] && continue
    from=$(rank "$folder")
    to=$(rank "$target")
    if [ "$from" -lt 0 ] || [ "$to" -lt 0 ]; then
        echo "layout: $file is in or includes a folder the layering does not know: $line" >&2
        status=1
    elif [ "$folder" != desktop/app ] && [ "$to" -gt "$from" ]; then
        echo "layout: $folder must not include $target: $line" >&2
        status=1
    fi
done < <(grep -rn '#include "\(core\|desktop\)/' src/core src/desktop)
[ "$status" -eq 0 ] && echo "layout: no folder includes one above it"
exit "$status"
