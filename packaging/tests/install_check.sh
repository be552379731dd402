#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs: the program, its launcher,
# its icon in every size and its metainfo, each valid for the desktop's own tools.
#   install_check.sh path/to/cmake build-dir application-id module-dir-relative-to-bin
set -u
cmake="$1"
build="$2"
id="$3"
module_dir="$4"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
icons="$prefix/share/icons/hicolor"
for f in "$prefix/bin/lumivox" "$desktop" "$metainfo" "$icons/scalable/apps/$id.svg"; do
    [ -s "$f" ] || bad "missing $f"
done
[ -x "$prefix/bin/lumivox" ] || bad "the program is not executable"
# The network module is found from the program's own place; the program itself does not load QtNetwork.
module="$prefix/bin/$module_dir/liblumivox_http.so"
[ -s "$module" ] || bad "the network module is not where the program looks for it: $module"
if readelf -d "$prefix/bin/lumivox" | grep -q "libQt6Network"; then bad "the program loads QtNetwork at start"; fi
readelf -d "$module" 2>/dev/null | grep -q "libQt6Network" || bad "the network module does not link QtNetwork"
for size in 16 22 24 32 48 64 128 256 512; do
    png="$icons/${size}x${size}/apps/$id.png"
    file -b "$png" | grep -q "PNG image data, $size x $size" || bad "$png is not a ${size}x${size} PNG"
done

desktop-file-validate "$desktop" || bad "desktop-file-validate refused $desktop"
appstreamcli validate --no-net "$metainfo" || bad "appstreamcli refused $metainfo"

# The launcher, the icon and the window must name the same things.
grep -qx "Icon=$id" "$desktop" || bad "the launcher's icon is not $id"
grep -qx "Exec=lumivox" "$desktop" || bad "the launcher does not start lumivox"
grep -qx "StartupWMClass=lumivox" "$desktop" || bad "the launcher does not match the window class lumivox"
grep -q "^Name\[ja\]=" "$desktop" || bad "the launcher has no Japanese name"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || bad "the metainfo does not launch $id.desktop"
version=$("$prefix/bin/lumivox" --version | cut -d' ' -f2)
grep -q "<release version=\"$version\"" "$metainfo" || bad "the metainfo has no release $version"

[ "$fail" -eq 0 ] && echo "install: $(find "$prefix" -type f | wc -l) files, launcher and metainfo valid"
exit "$fail"
