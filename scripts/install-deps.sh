#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: when everything is
# already there it asks apt nothing. Usage: scripts/install-deps.sh [--tests] [--demo]
set -euo pipefail

build_packages=(
    build-essential cmake ninja-build pkg-config
    qtbase5-dev qtbase5-private-dev qtscript5-dev libqt5webkit5-dev
    libcrypto++-dev zlib1g-dev libssh-dev qtkeychain-qt5-dev
    libharfbuzz-dev libwoff-dev libwebp-dev
    qt5-image-formats-plugins
    libqt5svg5
    fonts-dejavu-core
    python3 ca-certificates
)
test_packages=(
    clang-format-14 clang-14 libclang-rt-14-dev
    unzip
    python3-pyftpdlib python3-openssl vsftpd curl openssl openssh-server
    php-cli php-mysql php-zip
    wordpress mariadb-server
    chromium nodejs npm
    xvfb xauth xdotool
    python3-flask gunicorn python3-pytest
    gnome-keyring dbus dbus-x11 libsecret-tools
)

demo_packages=(
    mate-backgrounds
)

packages=("${build_packages[@]}")
for arg in "$@"; do
    case "$arg" in
    --tests) packages+=("${test_packages[@]}") ;;
    --demo) packages+=("${demo_packages[@]}") ;;
    *) echo "usage: $0 [--tests] [--demo]" >&2; exit 2 ;;
    esac
done

# A package also counts as present when an installed package provides it (some nodejs builds
# carry npm and conflict with Debian's own npm package).
provided="$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | awk '$1 == "ii" { $1 = ""; print }' |
    tr ',' '\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//')"
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" &&
        ! grep -qx "$p" <<<"$provided"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "All ${#packages[@]} packages are installed."
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
