#!/usr/bin/env bash
# Audits the demo slider (the nature photos of Debian's mate-backgrounds, 960x540 slides) with
# Lighthouse in Debian's chromium, served over HTTP on 127.0.0.1. Prints, per run, the four
# category scores, the largest contentful paint and the bytes the page downloaded, and the
# requests that left 127.0.0.1 (there should be none):
#   "mobile"    Lighthouse's default mobile audit (simulated slow 4G, 412 px at scale 1.75);
#   "375@1", "375@2", "1440@1", "1440@2"  the bytes a viewport of that width and scale fetches.
# Lighthouse comes from npm, pinned in bench/lighthouse/package-lock.json. On a machine much
# slower than Lighthouse expects (it says so in its warnings), LIGHTHOUSE_CPU_SLOWDOWN=1 stops
# it from slowing the processor down a further four times for the mobile audit.
# LIGHTHOUSE_VIEWPORTS="" runs the mobile audit alone.
# Usage: bench/lighthouse.sh [--set KEY=VALUE]...   (settings for the demo project, for example
#        --set ResponsiveImages=false for the base pictures alone, as before they had sizes)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build}"
lumarail="$build/bin/lumarail"

"$root/scripts/install-deps.sh" --tests --demo >/dev/null
[[ -x "$lumarail" ]] || "$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
(cd "$here/lighthouse" && npm ci --no-audit --no-fund --loglevel=error)

work="$here/work/lighthouse"
rm -rf "$work"
mkdir -p "$work"
"$lumarail" new "$work/demo.lumrp" /usr/share/backgrounds/mate/nature --size 960x540 \
    --set GalleryName="Nature" --set SlideshowDelay=40 --set SlideshowDuration=12 "$@" >/dev/null
page="$("$lumarail" export "$work/demo.lumrp" --out "$work/site" 2>"$work/export.log")"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
url="http://127.0.0.1:$port/$(basename "$page")"
for _ in $(seq 50); do
    curl -fs -o /dev/null "$url" && break
    sleep 0.1
done

lighthouse() { # NAME, then Lighthouse options
    local name="$1"
    shift
    CHROME_PATH=/usr/bin/chromium "$here/lighthouse/node_modules/.bin/lighthouse" "$url" \
        --quiet --output=json --output-path="$work/$name.json" \
        --chrome-flags="--headless=new --no-sandbox --disable-gpu --user-data-dir=$work/profile-$name" "$@"
    node - "$work/$name.json" "$name" "127.0.0.1:$port" <<'EOF'
const [file, name, host] = process.argv.slice(2);
const r = JSON.parse(require('fs').readFileSync(file, 'utf8'));
const score = k => r.categories[k] && r.categories[k].score !== null ? r.categories[k].score.toFixed(2) : '-';
const requests = r.audits['network-requests'].details.items;
const away = requests.filter(i => !i.url.startsWith(`http://${host}/`) && !i.url.startsWith('data:'));
const kib = n => (n / 1024).toFixed(0) + ' KiB';
const images = requests.filter(i => i.resourceType === 'Image').reduce((n, i) => n + i.transferSize, 0);
const fonts = requests.filter(i => i.resourceType === 'Font').reduce((n, i) => n + i.transferSize, 0);
console.log(`${name.padEnd(7)} performance ${score('performance')}  accessibility ${score('accessibility')}  `
    + `best practices ${score('best-practices')}  SEO ${score('seo')}  `
    + `LCP ${(r.audits['largest-contentful-paint'].numericValue / 1000).toFixed(2)} s  `
    + `bytes ${kib(r.audits['total-byte-weight'].numericValue)} (pictures ${kib(images)}, fonts ${kib(fonts)})  `
    + `requests ${requests.length}, elsewhere ${away.length}  (CPU benchmark ${Math.round(r.environment.benchmarkIndex)})`);
for (const i of away)
    console.log(`        left 127.0.0.1: ${i.url}`);
EOF
}

echo "Lighthouse $("$here/lighthouse/node_modules/.bin/lighthouse" --version) on $url"
lighthouse mobile ${LIGHTHOUSE_CPU_SLOWDOWN:+--throttling.cpuSlowdownMultiplier="$LIGHTHOUSE_CPU_SLOWDOWN"}
for viewport in ${LIGHTHOUSE_VIEWPORTS-375x812@1 375x812@2 1440x900@1 1440x900@2}; do
    size="${viewport%@*}"
    scale="${viewport#*@}"
    lighthouse "${size%x*}@$scale" --only-categories=performance --throttling-method=provided \
        --form-factor=desktop --screenEmulation.mobile=false --screenEmulation.width="${size%x*}" \
        --screenEmulation.height="${size#*x}" --screenEmulation.deviceScaleFactor="$scale"
done
