#!/usr/bin/env bash
# Makes the catalogue pictures with the product itself: for each skin folder and each effect
# folder a thumbnail.png, and for each effect its preview animation
# bundle/templates/effects/<name>/<name>.gif. Every picture is a slider exported by lumarail
# from the nature photos of Debian's mate-backgrounds, photographed by headless chromium; the
# animation frames are taken at fixed points of the page's virtual time, so a run gives the
# same frames every time. A development step: commit what it writes.
# Usage: tools/catalogue/make-pictures.sh [skins|effects|all] [NAME...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
what="${1:-all}"
shift || true
only=("$@")
wanted() { ((${#only[@]} == 0)) || [[ " ${only[*]} " == *" $1 "* ]]; }
lumarail="${LUMARAIL_BUILD_DIR:-$root/build}/bin/lumarail"
[[ -x "$lumarail" ]] || "$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
for p in chromium imagemagick mate-backgrounds; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p"
done

templates="$root/resources/templates"
photos=(/usr/share/backgrounds/mate/nature/{Garden,Dune,Aqua,LadyBird}.jpg)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shot() { # shot URL PNG WIDTH HEIGHT VIRTUAL_MS
    timeout 60 chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
        --disable-component-update --no-first-run --disable-sync --hide-scrollbars \
        --user-data-dir="$work/profile" --window-size="$3,$4" --virtual-time-budget="$5" \
        --screenshot="$2" "$1" >/dev/null 2>&1
}

export_slider() { # export_slider NAME ARGS... ; prints the page path
    local name="$1"; shift
    "$lumarail" new "$work/$name.lumrp" "${photos[@]}" --set TemplateFont=Arial "$@" >/dev/null
    "$lumarail" export "$work/$name.lumrp" --out "$work/$name" 2>/dev/null
}

if [[ "$what" == skins || "$what" == all ]]; then
    for dir in "$templates"/backgnd/*/; do
        skin="$(basename "$dir")"
        wanted "$skin" || continue
        [[ -f "$dir/config.qs" ]] || { echo "skip $skin: no config.qs"; continue; }
        page="$(export_slider "skin-$skin" --skin "$skin" --effect fade --size 640x360 \
            --set AutoPlay=false --set showHover=false --set Captions=true)"
        shot "file://$page" "$work/$skin.png" 720 440 1500
        # Cut away the page around the slider (the corner pixel's colour), keep a thin margin.
        convert "$work/$skin.png" -fuzz 2% -trim +repage -bordercolor "$(convert "$work/$skin.png" -format '%[pixel:p{0,0}]' info:)" \
            -border 8 -resize 240x135! -strip "$dir/thumbnail.png"
        echo "skin $skin: $dir/thumbnail.png"
    done
fi

if [[ "$what" == effects || "$what" == all ]]; then
    for dir in "$templates"/effects/*/; do
        effect="$(basename "$dir")"
        wanted "$effect" || continue
        [[ -f "$dir/style.css" ]] || continue
        # One second per slide and per transition; no controls, no frame, a plain background
        # that -trim removes.
        page="$(export_slider "effect-$effect" --skin basic --effect "$effect" --size 320x180 \
            --set SlideshowDelay=10 --set SlideshowDuration=10 --set Controls=false \
            --set ShowBullets=false --set PlayPause=false --set Captions=false \
            --set noFrame=true --set PageBgColor='#ff00ff')"
        frames="$work/frames-$effect"
        mkdir -p "$frames"
        # Two slides' turns (4 s) from the first transition, every 100 ms.
        for ms in $(seq 1000 100 4900); do
            shot "file://$page" "$frames/$(printf '%05d' "$ms").png" 400 260 "$ms"
        done
        out="$root/bundle/templates/effects/$effect"
        mkdir -p "$out"
        convert "$frames"/*.png -fuzz 8% -trim +repage -resize 160x90! -strip \
            -set delay 10 -loop 0 -layers Optimize "$out/$effect.gif"
        convert "$frames/01500.png" -fuzz 8% -trim +repage -resize 240x135! -strip \
            "$dir/thumbnail.png"
        echo "effect $effect: $out/$effect.gif"
    done
fi
