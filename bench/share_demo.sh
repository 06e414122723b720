#!/usr/bin/env bash
# Times publishing the demo project (the nature photos of mate-backgrounds) to our own sharing
# service on 127.0.0.1 (gunicorn, service/): `lumarail export --type facebook` (render and
# upload in one run) against curl uploading the files of the same slider, exported locally
# beforehand, one `curl -F` per file into a slider created for it. Rounds alternate; prints the
# medians and their ratio, and checks that both uploads equal the local export byte for byte.
# Usage: bench/share_demo.sh [ROUNDS]   (needs a built program in build/ or $LUMARAIL_BUILD_DIR)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-5}"
lumarail="${LUMARAIL_BUILD_DIR:-$root/build}/bin/lumarail"
[[ -x "$lumarail" ]] || "$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
for p in mate-backgrounds python3-flask gunicorn curl; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$p"
done

work="$(mktemp -d)"
server_pid=""
cleanup() {
    [[ -n "$server_pid" ]] && { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen

"$lumarail" new "$work/demo.lumrp" /usr/share/backgrounds/mate/nature --size 960x540 >/dev/null
"$lumarail" export "$work/demo.lumrp" --type file --out "$work/local" >/dev/null 2>&1
rm -f "$work"/local/howto-* "$work"/local/iframe-* # not part of a shared slider
count=$(find "$work/local" -type f | wc -l)
bytes=$(du -sb "$work/local" | cut -f1)

mkdir -p "$work/service"
/usr/bin/python3 "$root/service/tests/servicerunner.py" "$work/service" bench:bench >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 300); do grep -q '^URL ' "$work/server.out" 2>/dev/null && break; sleep 0.2; done
url="$(awk '/^URL /{print $2}' "$work/server.out")"
[[ -n "$url" ]] || { cat "$work/server.out"; exit 1; }
token="$(cd "$root/service" && /usr/bin/python3 -m lumashare --config "$work/service/config.toml" issue-token bench)"
export LUMARAIL_SHARE_TOKEN="$token"
slider_dir() { # link -> folder on disk
    /usr/bin/python3 -c 'import sys; c=sys.argv[1].rstrip("/").rsplit("/",1)[1]; a="0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
n=0
for ch in reversed(c): n=n*62+a.index(ch)
print(n)' "$1"
}

now_ms() { date +%s%3N; }
ours=(); theirs=(); render=()
for r in $(seq 1 "$rounds"); do
    start=$(now_ms)
    "$lumarail" export "$work/demo.lumrp" --type file --out "$work/render$r" >/dev/null 2>&1
    render+=($(($(now_ms) - start)))
    start=$(now_ms)
    link="$("$lumarail" export "$work/demo.lumrp" --type facebook --service "$url" 2>/dev/null)"
    ours+=($(($(now_ms) - start)))
    id="$(curl -sS -b "token=$token" "$url/?call=sliders_new" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["slider_id"])')"
    start=$(now_ms)
    (cd "$work/local" && find . -type f | sort | while read -r f; do
        name="${f#./}"
        curl -sS -f -o /dev/null -b "token=$token" -F action=x -F "uploaded=@$f;filename=$name" \
            -F "filename=$name" "$url/?call=upload&param=$id"
    done)
    theirs+=($(($(now_ms) - start)))
    diff -r "$work/local" "$work/service/data/sliders/$(slider_dir "$link")" >/dev/null \
        && diff -r "$work/local" "$work/service/data/sliders/$id" >/dev/null \
        || { echo "round $r: uploaded trees differ from the local export"; exit 1; }
    echo "round $r: lumarail export --type facebook ${ours[-1]} ms (local export alone ${render[-1]} ms), curl -F per file ${theirs[-1]} ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mo=$(median "${ours[@]}"); mt=$(median "${theirs[@]}"); mr=$(median "${render[@]}")
echo
echo "demo slider: $count files, $bytes bytes; both uploads equal the local export"
echo "medians over $rounds rounds: lumarail export --type facebook $mo ms (of which rendering, as a local export takes, $mr ms), curl -F per file $mt ms"
awk -v a="$mo" -v b="$mt" -v r="$mr" 'BEGIN {printf "ratio whole run/curl: %.2f; upload part (share run minus local run)/curl: %.2f\n", a / b, (a - r) / b}'
