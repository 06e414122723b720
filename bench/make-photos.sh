#!/usr/bin/env bash
# Makes the benchmark's photo set in bench/work/photos: 24 photo-like 12-megapixel JPEGs
# (4000x3000, quality 92, noisy content, four of them stored sideways with an EXIF orientation
# tag) and two RGBA PNG extras. Made once; later runs reuse them.
# NOISE sets the sensor-like noise (default 0.3: files of about 4.8 MB, like a phone's 12 MP
# photos at this quality; 0.6 gives very grainy 9 MB files whose decoding costs twice as much).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
noise="${NOISE:-0.3}"
out="$here/work/photos"
mkdir -p "$out"
if [[ -f "$out/.complete" && "$(cat "$out/.complete")" == "$noise" ]]; then
    exit 0
fi
rm -f "$out"/*
# One noisy base picture; the others vary it cheaply (hue, crop offset, flips) so that no two
# files are alike and each compresses like a real photo.
base="$here/work/base-$noise.miff"
if [[ ! -f "$base" ]]; then
    convert -size 1000x750 -seed 7 plasma:forestgreen-skyblue -blur 0x2 \
        -resize 4000x3000! -attenuate "$noise" +noise Gaussian "$base"
fi
for i in $(seq -w 1 24); do
    n=$((10#$i))
    convert "$base" -modulate 100,$((80 + n * 2)),$((70 + n * 5)) \
        -roll +$((n * 97))+$((n * 53)) -quality 92 "$out/L$i.jpg"
done
# Phones store pictures taken sideways with a rotation tag.
for i in 03 09 15 21; do
    exiftool -q -overwrite_original -n -Orientation=6 "$out/L$i.jpg"
done
convert -size 1200x800 -seed 3 plasma:red-blue -alpha set -channel A -evaluate set 70% "$out/extra1.png"
convert -size 800x1200 -seed 4 plasma:yellow-purple -alpha set -channel A -evaluate set 50% "$out/extra2.png"
echo "$noise" >"$out/.complete"
echo "Photos ready in $out ($(du -sh "$out" | cut -f1), noise $noise)"
