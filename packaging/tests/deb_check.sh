#!/usr/bin/env bash
# Builds the Debian package, checks its fields, dependencies and contents, installs it into a scratch
# root with dpkg and runs the installed program there; apt checks that the dependencies can be met.
#   deb_check.sh path/to/cpack build-dir version application-id module-destination
set -u
cpack="$1"
build="$2"
version="$3"
id="$4"
module="/usr/$5/liblumivox_http.so"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/lumivox_"$version"_*.deb 2>/dev/null)
[ -f "$deb" ] || { echo "no lumivox_${version}_*.deb:"; ls "$tmp/out"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = lumivox ] || bad "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "package version is not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || bad "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' >"$tmp/depends"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libsqlite3-0 \
    qt6-qpa-plugins fonts-noto-cjk fonts-noto-color-emoji; do
    grep -qxF "$package" "$tmp/depends" || bad "Depends lacks $package: $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' >"$tmp/contents"
for f in /usr/bin/lumivox "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
    "/usr/share/icons/hicolor/scalable/apps/$id.svg" "/usr/share/icons/hicolor/256x256/apps/$id.png" \
    "$module"; do
    grep -qx "$f" "$tmp/contents" || bad "the package lacks $f"
done
outside=$(grep -v '^/usr\(/\|$\)' "$tmp/contents" | grep -vx '/')
[ -z "$outside" ] || bad "files outside /usr: $outside"

# A scratch root with an empty package database stands for a fresh system; its libraries are the host's.
root="$tmp/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
if dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >"$tmp/dpkg.log" 2>&1; then
    [ "$(dpkg --root="$root" -s lumivox 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] ||
        bad "dpkg does not list lumivox as installed in the scratch root"
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/lumivox" --version 2>&1)
    [ "$out" = "lumivox $version" ] || bad "the installed program printed '$out'"
    file -b "$root/usr/bin/lumivox" | grep -q ", stripped" || bad "the packaged program is not stripped"
else
    bad "dpkg could not install into the scratch root: $(cat "$tmp/dpkg.log")"
fi

# apt resolves the dependencies against this system's packages without installing anything.
apt-get install --simulate -q "$deb" >"$tmp/apt.log" 2>&1 || bad "apt cannot install it: $(cat "$tmp/apt.log")"
grep -qE "^Inst lumivox |lumivox is already the newest version" "$tmp/apt.log" ||
    bad "apt would not install lumivox: $(cat "$tmp/apt.log")"

[ "$fail" -eq 0 ] && echo "package: $(basename "$deb"), $(wc -l <"$tmp/contents") entries, depends on $depends"
exit "$fail"
