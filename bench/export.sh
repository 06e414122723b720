#!/usr/bin/env bash
# Export speed and memory against two peers, in one run, commands alternating:
#   lumarail export (all workers, and one worker) of the benchmark photos to 960x540 slides
#   (JPEG quality 85, EXIF orientation applied, margins filled, tooltip pictures, and beside
#   them the smaller, double and WebP sizes and the caption font subset), the same with the
#   base pictures alone (ResponsiveImages=false),
#   vipsthumbnail L*.jpg -s 960x540, and
#   ImageMagick convert FILE -auto-orient -resize 960x540 -quality 85, one file at a time.
# Prints each round, the medians and the ratios, lumarail's peak memory, the processor time of
# lumarail and vipsthumbnail, and the least time any export can take here: decoding the photos
# as the export does (bench/decode_floor.cpp) divided by the machine's processor threads.
# Usage: bench/export.sh [ROUNDS]   (needs a built program in build/ or $LUMARAIL_BUILD_DIR)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds="${1:-5}"
build="${LUMARAIL_BUILD_DIR:-$root/build}"
lumarail="$build/bin/lumarail"

need=()
for p in imagemagick libvips-tools libimage-exiftool-perl time bc; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
[[ -x "$lumarail" ]] || "$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
if [[ ! -x "$build/bin/decode_floor" ]]; then
    cmake -S "$root" -B "$build" -DLUMARAIL_BENCH=ON >/dev/null
    cmake --build "$build" --target decode_floor >/dev/null
fi

"$here/make-photos.sh"
work="$here/work"
photos="$work/photos"
jpegs=("$photos"/L*.jpg)
project="$work/bench.lumrp"
"$lumarail" new "$project" "${jpegs[@]}" "$photos"/extra*.png --size 960x540 \
    --set ImageQuality=85 --set ImageShrink2=true --set ImageStretch=false \
    --set ImageFillColor='#202020' --set ShowTooltips=true >/dev/null
plain_project="$work/bench-plain.lumrp"
"$lumarail" new "$plain_project" "${jpegs[@]}" "$photos"/extra*.png --size 960x540 \
    --set ImageQuality=85 --set ImageShrink2=true --set ImageStretch=false \
    --set ImageFillColor='#202020' --set ShowTooltips=true --set ResponsiveImages=false >/dev/null
# The same 24 JPEGs that the peers get, without the PNG extras.
jpeg_project="$work/bench-jpeg.lumrp"
"$lumarail" new "$jpeg_project" "${jpegs[@]}" --size 960x540 \
    --set ImageQuality=85 --set ImageShrink2=true --set ImageStretch=false \
    --set ImageFillColor='#202020' --set ShowTooltips=true >/dev/null

seconds() { # prints the wall time of a command in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

lum_all=(); lum_one=(); lum_jpeg=(); lum_plain=(); vips=(); magick=()
for r in $(seq 1 "$rounds"); do
    rm -rf "$work/out-lum" "$work/out-vips" "$work/out-magick"
    mkdir -p "$work/out-vips" "$work/out-magick"
    a=$(seconds "$lumarail" export "$project" --out "$work/out-lum")
    rm -rf "$work/out-lum"
    b=$(seconds env LUMARAIL_EXPORT_THREADS=1 "$lumarail" export "$project" --out "$work/out-lum")
    rm -rf "$work/out-lum"
    j=$(seconds "$lumarail" export "$jpeg_project" --out "$work/out-lum")
    rm -rf "$work/out-lum"
    p=$(seconds "$lumarail" export "$plain_project" --out "$work/out-lum")
    c=$(seconds vipsthumbnail "${jpegs[@]}" -s 960x540 -o "$work/out-vips/%s.jpg[Q=85]")
    d=$(seconds bash -c 'for f in "$@"; do convert "$f" -auto-orient -resize 960x540 -quality 85 "'"$work"'/out-magick/$(basename "$f")"; done' _ "${jpegs[@]}")
    printf 'round %d: lumarail %.2fs  lumarail 1 worker %.2fs  lumarail JPEGs only %.2fs  lumarail base pictures only %.2fs  vipsthumbnail %.2fs  convert loop %.2fs\n' "$r" "$a" "$b" "$j" "$p" "$c" "$d"
    lum_all+=("$a"); lum_one+=("$b"); lum_jpeg+=("$j"); lum_plain+=("$p"); vips+=("$c"); magick+=("$d")
done
mp=$(median "${lum_plain[@]}"); ma=$(median "${lum_all[@]}"); mb=$(median "${lum_one[@]}"); mj=$(median "${lum_jpeg[@]}"); mc=$(median "${vips[@]}"); md=$(median "${magick[@]}")
printf '\nmedians over %d rounds (24 JPEGs of 4000x3000, 2 PNG extras for lumarail only):\n' "$rounds"
printf '  lumarail export          %.2fs  = %.2fx vipsthumbnail, %.1fx faster than the convert loop\n' "$ma" "$(echo "$ma / $mc" | bc -l)" "$(echo "$md / $ma" | bc -l)"
printf '  lumarail export, 1 worker %.2fs = %.2fx vipsthumbnail\n' "$mb" "$(echo "$mb / $mc" | bc -l)"
printf '  lumarail, JPEGs only     %.2fs = %.2fx vipsthumbnail, %.1fx faster than the convert loop\n' "$mj" "$(echo "$mj / $mc" | bc -l)" "$(echo "$md / $mj" | bc -l)"
printf '  lumarail, base pictures only %.2fs = %.2fx vipsthumbnail\n' "$mp" "$(echo "$mp / $mc" | bc -l)"
printf '  vipsthumbnail            %.2fs\n' "$mc"
printf '  convert loop             %.2fs\n' "$md"
rm -rf "$work/out-lum"
peak=$( (/usr/bin/time -f '%M' "$lumarail" export "$project" --out "$work/out-lum" >/dev/null) 2>&1 | tail -n1)
printf '  lumarail peak memory     %.1f MB (maximum resident set size)\n' "$(echo "$peak / 1024" | bc -l)"

# Processor time (user + system, median of three runs) and the decoding floor.
cpu() { # prints the processor seconds a command used
    /usr/bin/time -o "$work/time.txt" -f '%U %S' "$@" >/dev/null 2>&1
    awk '{print $1 + $2}' "$work/time.txt"
}
lum_cpu=(); vips_cpu=()
for r in 1 2 3; do
    rm -rf "$work/out-lum" "$work/out-vips"
    mkdir -p "$work/out-vips"
    lum_cpu+=("$(cpu "$lumarail" export "$jpeg_project" --out "$work/out-lum")")
    vips_cpu+=("$(cpu vipsthumbnail "${jpegs[@]}" -s 960x540 -o "$work/out-vips/%s.jpg[Q=85]")")
done
rm -rf "$work/out-lum"
ml=$(median "${lum_cpu[@]}"); mv=$(median "${vips_cpu[@]}")
threads=$(nproc)
floor=$("$build/bin/decode_floor" 960x540 "${jpegs[@]}" | sed -n 's/.* in \([0-9.]*\) s .*/\1/p')
printf '\nprocessor time (user + system, median of 3):\n'
printf '  lumarail, JPEGs only     %.2fs\n' "$ml"
printf '  vipsthumbnail            %.2fs\n' "$mv"
printf '  decoding the 24 JPEGs as the export does, one thread: %.2fs = %.2fx vipsthumbnail'"'"'s processor time\n' "$floor" "$(echo "$floor / $mv" | bc -l)"
printf '  processor threads here: %d; no export of these photos can take less than %.2fs = %.2fx vipsthumbnail\n' "$threads" "$(echo "$floor / $threads" | bc -l)" "$(echo "$floor / $threads / $mc" | bc -l)"
