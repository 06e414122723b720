#!/usr/bin/env bash
# Times a small whole-tree upload (30 files, about 5 MB, in nested folders) to a local
# pyftpdlib server: once through FtpFileManager (one session, as an export does) and once with
# curl uploading the same files one by one with --ftp-create-dirs, alternating, in one run.
# Prints each time and the ratio of the medians. Usage: bench/ftp_upload.sh [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build}"
rounds="${1:-5}"

cmake -S "$root" -B "$build" -G Ninja -DLUMARAIL_BENCH=ON >/dev/null
cmake --build "$build" --target ftp_upload_bench >/dev/null
driver="$build/bin/ftp_upload_bench"

work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The tree: 30 files from 16 KiB to about 330 KiB, 5 MB in all, in three levels of folders.
src="$work/src"
for i in $(seq 1 30); do
    dir="$src/level$((i % 3))/sub$((i % 5))"
    [[ $((i % 4)) -eq 0 ]] && dir="$src"
    mkdir -p "$dir"
    head -c $((16384 + (i * 10007) % 327680)) /dev/urandom >"$dir/file$i.bin"
done
total=$(find "$src" -type f -printf '%s\n' | awk '{s += $1} END {print s}')

home="$work/home"
mkdir -p "$home"
/usr/bin/python3 "$root/tests/data/ftp/pyftpd_server.py" --home "$home" --user bench \
    --password bench >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
    grep -q '^PORT ' "$work/server.out" 2>/dev/null && break
    sleep 0.1
done
port="$(awk '/^PORT /{print $2}' "$work/server.out")"
[[ -n "$port" ]] || { cat "$work/server.out"; exit 1; }

now_ms() { date +%s%3N; }
ours=()
theirs=()
for round in $(seq 1 "$rounds"); do
    start=$(now_ms)
    "$driver" 127.0.0.1 "$port" bench bench "$src" "/ours$round" >/dev/null
    ours+=($(($(now_ms) - start)))

    start=$(now_ms)
    (cd "$src" && find . -type f | sort | while read -r f; do
        curl -sS --ftp-create-dirs -T "$f" "ftp://bench:bench@127.0.0.1:$port/curl$round/${f#./}"
    done)
    theirs+=($(($(now_ms) - start)))

    diff -r "$src" "$home/ours$round" >/dev/null || { echo "upload $round differs"; exit 1; }
    diff -r "$src" "$home/curl$round" >/dev/null || { echo "curl upload $round differs"; exit 1; }
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
m_ours=$(median "${ours[@]}")
m_theirs=$(median "${theirs[@]}")
echo "tree: 30 files, $total bytes; $rounds rounds against pyftpdlib on 127.0.0.1"
echo "FtpFileManager (ms): ${ours[*]}  median $m_ours"
echo "curl -T per file (ms): ${theirs[*]}  median $m_theirs"
awk -v a="$m_ours" -v b="$m_theirs" \
    'BEGIN {printf "ratio FtpFileManager / curl: %.2f\n", a / b}'
