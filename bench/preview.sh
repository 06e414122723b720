#!/usr/bin/env bash
# Live preview speed: a 20-slide project of 12-megapixel photos in an offscreen window; a title
# edit, a skin change and the rotation of one slide, each timed from the change to the web
# view's loadFinished, ten times. The last three lines are the medians:
#   title edit MS ms / skin change MS ms / rotate one MS ms
# Usage: bench/preview.sh   (builds the driver into $LUMARAIL_BUILD_DIR or build-bench/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build-bench}"
driver="$build/bin/preview_bench"

need=()
for p in imagemagick libimage-exiftool-perl; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
    echo "Installing ${need[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
if [[ ! -x "$driver" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DLUMARAIL_BENCH=ON >/dev/null
    cmake --build "$build" --target preview_bench
fi
"$here/make-photos.sh"
photos=("$here"/work/photos/L*.jpg)
QT_QPA_PLATFORM=offscreen LUMARAIL_RESOURCES_DIR="${LUMARAIL_RESOURCES_DIR:-$build/bin/resources}" \
    "$driver" "${photos[@]:0:20}" 2>/dev/null
