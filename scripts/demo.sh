#!/usr/bin/env bash
# Sets up, builds and runs the main job: exports a demo slider made from the nature photos of
# Debian's mate-backgrounds package, and prints the page to open.
# Usage: scripts/demo.sh [OUTPUT_FOLDER]   (default: demo/ in the repository)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$root/demo}")"
"$root/scripts/install-deps.sh" --demo
"$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
lumarail="${LUMARAIL_BUILD_DIR:-$root/build}/bin/lumarail"

photos=/usr/share/backgrounds/mate/nature
mkdir -p "$out"
"$lumarail" new "$out/demo.lumrp" "$photos" --size 960x540 \
    --set GalleryName="Nature" --set SlideshowDelay=40 --set SlideshowDuration=12 >/dev/null
page="$("$lumarail" export "$out/demo.lumrp" --out "$out/site")"
echo
echo "Demo slider: $page"
echo "Open it in a browser, for example: xdg-open '$page'"
