#!/usr/bin/env bash
# Installs the Debian packages Lumivox needs to build, test, package and run; does nothing when all are present.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev
    libsqlite3-dev libfontconfig-dev nlohmann-json3-dev rapidjson-dev tzdata
    fonts-material-design-icons-iconfont fonts-noto-cjk fonts-noto-color-emoji
    xvfb xauth xdotool imagemagick
    clang-format
    librsvg2-bin desktop-file-utils appstream dpkg-dev file
)
if [ "${LUMIVOX_WITH_BENCH:-0}" = 1 ]; then packages+=(libbenchmark-dev); fi
if [ "${LUMIVOX_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
