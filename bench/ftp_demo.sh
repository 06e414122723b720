#!/usr/bin/env bash
# Times a whole-slider FTP upload of the demo project (the nature photos of mate-backgrounds) to
# a local pyftpdlib server: `lumarail export --type ftp` (render and upload in one session)
# against curl uploading the files of the same slider, exported locally beforehand, one by one
# with --ftp-create-dirs. Rounds alternate; prints the medians and their ratio, and checks that
# both uploads equal the local export byte for byte.
# Usage: bench/ftp_demo.sh [ROUNDS]   (needs a built program in build/ or $LUMARAIL_BUILD_DIR)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-5}"
lumarail="${LUMARAIL_BUILD_DIR:-$root/build}/bin/lumarail"
[[ -x "$lumarail" ]] || "$root/scripts/build.sh" -DLUMARAIL_TESTS=OFF
for p in mate-backgrounds python3-pyftpdlib curl; do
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

"$lumarail" new "$work/demo.lumrp" /usr/share/backgrounds/mate/nature --size 960x540 >/dev/null
"$lumarail" export "$work/demo.lumrp" --type file --out "$work/local" >/dev/null 2>&1
rm -f "$work/local/howto-lumarail.html" # local exports only
count=$(find "$work/local" -type f | wc -l)
bytes=$(du -sb "$work/local" | cut -f1)

mkdir -p "$work/home"
/usr/bin/python3 "$root/tests/data/ftp/pyftpd_server.py" --home "$work/home" --user bench \
    --password bench >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do grep -q '^PORT ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port="$(awk '/^PORT /{print $2}' "$work/server.out")"

now_ms() { date +%s%3N; }
ours=(); theirs=(); render=()
for r in $(seq 1 "$rounds"); do
    start=$(now_ms)
    "$lumarail" export "$work/demo.lumrp" --type file --out "$work/render$r" >/dev/null 2>&1
    render+=($(($(now_ms) - start)))
    start=$(now_ms)
    LUMARAIL_FTP_PASSWORD=bench "$lumarail" export "$work/demo.lumrp" --type ftp \
        --ftp "ftp://bench@127.0.0.1:$port/ours$r" >/dev/null 2>&1
    ours+=($(($(now_ms) - start)))
    start=$(now_ms)
    (cd "$work/local" && find . -type f | sort | while read -r f; do
        curl -sS --ftp-create-dirs -T "$f" "ftp://bench:bench@127.0.0.1:$port/curl$r/${f#./}"
    done)
    theirs+=($(($(now_ms) - start)))
    diff -r "$work/local" "$work/home/ours$r" >/dev/null && diff -r "$work/local" "$work/home/curl$r" >/dev/null \
        || { echo "round $r: uploaded trees differ from the local export"; exit 1; }
    echo "round $r: lumarail export --type ftp ${ours[-1]} ms (local export alone ${render[-1]} ms), curl -T per file ${theirs[-1]} ms"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
mo=$(median "${ours[@]}"); mt=$(median "${theirs[@]}"); mr=$(median "${render[@]}")
echo
echo "demo slider: $count files, $bytes bytes; both uploads equal the local export"
echo "medians over $rounds rounds: lumarail export --type ftp $mo ms (of which rendering, as a local export takes, $mr ms), curl -T per file $mt ms"
awk -v a="$mo" -v b="$mt" -v r="$mr" 'BEGIN {printf "ratio whole run/curl: %.2f; upload part (ftp run minus local run)/curl: %.2f\n", a / b, (a - r) / b}'
