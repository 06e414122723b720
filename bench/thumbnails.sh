#!/usr/bin/env bash
# List thumbnails of 100 photo-like 12-megapixel JPEGs: our worker pool (thumbnails_bench,
# DCT-scaled decoding, one worker per processor thread) against vipsthumbnail -s 100x100 over
# the same files, rounds alternating. Both write one small JPEG per picture.
# Prints each round and the medians; the last line is the ratio of the median wall times.
# Usage: bench/thumbnails.sh [ROUNDS]   (builds bench drivers into $LUMARAIL_BUILD_DIR or
# build-bench/ when missing)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds="${1:-5}"
build="${LUMARAIL_BUILD_DIR:-$root/build-bench}"
driver="$build/bin/thumbnails_bench"

need=()
for p in imagemagick libvips-tools libimage-exiftool-perl bc; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
    echo "Installing ${need[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
if [[ ! -x "$driver" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DLUMARAIL_BENCH=ON >/dev/null
    cmake --build "$build" --target thumbnails_bench
fi

# 100 different 4000x3000 JPEGs at quality 92 with sensor-like noise, four stored sideways.
work="$here/work"
photos="$work/thumb-photos"
mkdir -p "$photos"
if [[ ! -f "$photos/.complete" ]]; then
    rm -f "$photos"/*
    base="$work/base-0.3.miff"
    if [[ ! -f "$base" ]]; then
        convert -size 1000x750 -seed 7 plasma:forestgreen-skyblue -blur 0x2 \
            -resize 4000x3000! -attenuate 0.3 +noise Gaussian "$base"
    fi
    for i in $(seq -w 1 100); do
        n=$((10#$i))
        convert "$base" -modulate 100,$((60 + n % 50 * 2)),$((50 + n * 3 % 150)) \
            -roll +$((n * 97))+$((n * 53)) -quality 92 "$photos/T$i.jpg"
    done
    for i in 003 029 055 081; do
        exiftool -q -overwrite_original -n -Orientation=6 "$photos/T$i.jpg"
    done
    touch "$photos/.complete"
fi
jpegs=("$photos"/T*.jpg)

seconds() { # prints the wall time of a command in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

ours=(); vips=()
for r in $(seq 1 "$rounds"); do
    rm -rf "$work/thumbs-ours" "$work/thumbs-vips"
    mkdir -p "$work/thumbs-vips"
    a=$(seconds "$driver" 100x100 "$work/thumbs-ours" "${jpegs[@]}")
    b=$(seconds vipsthumbnail "${jpegs[@]}" -s 100x100 -o "$work/thumbs-vips/%s.jpg")
    printf 'round %d: thumbnails %.2fs  vipsthumbnail %.2fs\n' "$r" "$a" "$b"
    ours+=("$a"); vips+=("$b")
done
count=$(find "$work/thumbs-ours" -name '*.jpg' | wc -l)
[[ "$count" -eq 100 ]] || { echo "the pool made $count thumbnails, not 100" >&2; exit 1; }
mo=$(median "${ours[@]}"); mv=$(median "${vips[@]}")
printf '\nmedians over %d rounds, 100 JPEGs of 4000x3000 on %s processor threads:\n' "$rounds" "$(nproc)"
printf '  thumbnails     %.2fs\n  vipsthumbnail  %.2fs\n' "$mo" "$mv"
printf 'thumbnails / vipsthumbnail wall ratio %.2f\n' "$(echo "$mo / $mv" | bc -l)"
