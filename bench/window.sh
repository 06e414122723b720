#!/usr/bin/env bash
# The window's responsiveness: adding 500 photo-like pictures (1600x1200 JPEGs) to an open
# window, with the longest gap between ticks of a 10 ms timer on the interface thread during
# the add and the thumbnail work; and the time from the program's start to the window's first
# paint with a 20-picture project open. Medians over ROUNDS runs, offscreen. On a busy machine
# the stall is mostly time the interface thread waits for a processor, so the most processor
# time spent in one event on that thread is printed as well.
# The last two lines: "longest stall MS ms" and "first paint MS ms".
# Usage: bench/window.sh [ROUNDS]   (builds the driver into $LUMARAIL_BUILD_DIR or build-bench/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
rounds="${1:-3}"
build="${LUMARAIL_BUILD_DIR:-$root/build-bench}"
driver="$build/bin/window_bench"
if [[ ! -x "$driver" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DLUMARAIL_BENCH=ON >/dev/null
    cmake --build "$build" --target window_bench lumarail lumarail_bundle
fi

work="$here/work/window"
photos="$work/photos"
if [[ ! -f "$photos/photo0499.jpg" ]]; then
    echo "Making 500 pictures in $photos"
    "$driver" make "$photos" 500
fi
# A user of our own: no real settings, recent files or recovery files are read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
export LUMARAIL_RESOURCES_DIR="$build/bin/resources"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
project="$work/twenty.lumrp"
"$build/bin/lumarail" new "$project" $(ls "$photos"/photo00[01]?.jpg | head -n 20) >/dev/null

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
stalls=(); paints=(); cpus=()
for r in $(seq 1 "$rounds"); do
    add="$("$driver" add "$photos" 2>/dev/null)"
    paint="$("$driver" first-paint "$project" 2>/dev/null)"
    stall="$(awk '/^longest stall/ {print $3}' <<<"$add")"
    first="$(awk '/^first paint/ {print $3}' <<<"$paint")"
    cpu="$(sed -n 's/.*most processor time in one event \([0-9]*\) ms.*/\1/p' <<<"$add")"
    echo "round $r: $(head -n 2 <<<"$add" | tr '\n' ';') most processor time in one event ${cpu} ms;" \
        "longest stall ${stall} ms; first paint ${first} ms"
    stalls+=("$stall"); paints+=("$first"); cpus+=("$cpu")
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processor threads"
echo "most processor time in one event $(median "${cpus[@]}") ms"
echo "longest stall $(median "${stalls[@]}") ms"
echo "first paint $(median "${paints[@]}") ms"
