#!/usr/bin/env bash
# Times uploading the demo slider (the nature photos of mate-backgrounds, exported locally
# first) by FTPS to a local vsftpd (TLS required, with session reuse on data connections; its
# anonymous login writes below /pub) and by SFTP to a local OpenSSH sshd, through
# the program's targets (one session for the whole tree, as an export does) against curl
# uploading the same files one per call (`curl --ssl-reqd -T` and `curl -T sftp://`). Rounds
# alternate; prints the medians and their ratios and checks every upload byte for byte.
# Usage: bench/ftps_demo.sh [ROUNDS]   (as root: sshd locks the session into its folder)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LUMARAIL_BUILD_DIR:-$root/build}"
rounds="${1:-3}"
[[ $(id -u) -eq 0 ]] || { echo "run as root (sshd's chroot)"; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DLUMARAIL_BENCH=ON >/dev/null
cmake --build "$build" --target ftp_upload_bench lumarail >/dev/null
driver="$build/bin/ftp_upload_bench"
lumarail="$build/bin/lumarail"

# sshd's chroot wants every parent owned by root and writable only by it, which /tmp is not.
work="$(mktemp -d "$build/ftps-bench.XXXXXX")"
chmod 755 "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

"$lumarail" new "$work/demo.lumrp" /usr/share/backgrounds/mate/nature --size 960x540 >/dev/null
"$lumarail" export "$work/demo.lumrp" --type file --out "$work/src" >/dev/null 2>&1
rm -f "$work/src/howto-lumarail.html" # local exports only
src="$work/src"
count=$(find "$src" -type f | wc -l)
bytes=$(du -sb "$src" | cut -f1)

# FTPS: vsftpd with a certificate made here.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
fingerprint="SHA256:$(openssl x509 -in "$work/cert.pem" -outform der | openssl dgst -sha256 -binary | base64 | tr -d '=')"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
ftp_port=$(free_port)
pasv_port=$(free_port)
mkdir -p "$work/ftphome/pub" "$work/empty"
chown ftp:ftp "$work/ftphome/pub"
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$ftp_port
background=NO
anonymous_enable=YES
local_enable=NO
anon_root=$work/ftphome
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_umask=022
secure_chroot_dir=$work/empty
pasv_enable=YES
pasv_min_port=$pasv_port
pasv_max_port=$((pasv_port + 20))
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=NO
syslog_enable=NO
vsftpd_log_file=$work/vsftpd.log
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
require_ssl_reuse=YES
ssl_ciphers=HIGH
rsa_cert_file=$work/cert.pem
rsa_private_key_file=$work/key.pem
CONF
chmod 600 "$work/vsftpd.conf"
/usr/sbin/vsftpd "$work/vsftpd.conf" &
pids+=($!)
for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$ftp_port) 2>/dev/null && break; sleep 0.1; done

# SFTP: sshd with its own host key and the user's key, locked into $work/sftproot.
mkdir -p "$work/sftproot" "$work/client" /run/sshd
chmod 755 "$work/sftproot"
ssh-keygen -q -t ed25519 -N '' -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$work/client/id_ed25519"
sftp_port=$(free_port)
cat >"$work/sshd_config" <<CONF
Port $sftp_port
ListenAddress 127.0.0.1
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/client/id_ed25519.pub
StrictModes no
UsePAM no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
ForceCommand internal-sftp
ChrootDirectory $work/sftproot
LogLevel ERROR
CONF
/usr/sbin/sshd -D -e -f "$work/sshd_config" &
pids+=($!)
echo "[127.0.0.1]:$sftp_port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$work/client/known_hosts"
for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/$sftp_port) 2>/dev/null && break; sleep 0.1; done 2>/dev/null
export LUMARAIL_SSH_DIR="$work/client"

now_ms() { date +%s%3N; }
curl_each() { # SCHEME-URL-PREFIX then extra curl options
    local prefix="$1"; shift
    (cd "$src" && find . -type f | sort | while read -r f; do
        curl -sS --ftp-create-dirs "$@" -T "$f" "$prefix/${f#./}"
    done)
}
ftps_ours=(); ftps_curl=(); sftp_ours=(); sftp_curl=()
for round in $(seq 1 "$rounds"); do
    start=$(now_ms)
    "$driver" "ftps://127.0.0.1:$ftp_port?fingerprint=$(printf %s "$fingerprint" | sed 's/+/%2B/g; s|/|%2F|g')" \
        "$src" "/pub/ours$round" >/dev/null
    ftps_ours+=($(($(now_ms) - start)))
    start=$(now_ms)
    # TLS 1.2 as the target uses: with 1.3, vsftpd loses the end of some files from curl too.
    curl_each "ftp://127.0.0.1:$ftp_port/pub/curl$round" --ssl-reqd -k --tls-max 1.2
    ftps_curl+=($(($(now_ms) - start)))
    diff -r "$src" "$work/ftphome/pub/ours$round" >/dev/null || { echo "FTPS upload $round differs"; exit 1; }
    diff -r "$src" "$work/ftphome/pub/curl$round" >/dev/null || { echo "curl FTPS upload $round differs"; exit 1; }

    start=$(now_ms)
    "$driver" "sftp://root@127.0.0.1:$sftp_port" "$src" "/ours$round" >/dev/null
    sftp_ours+=($(($(now_ms) - start)))
    start=$(now_ms)
    curl_each "sftp://root@127.0.0.1:$sftp_port/curl$round" -k --key "$work/client/id_ed25519" \
        --pubkey "$work/client/id_ed25519.pub"
    sftp_curl+=($(($(now_ms) - start)))
    diff -r "$src" "$work/sftproot/ours$round" >/dev/null || { echo "SFTP upload $round differs"; exit 1; }
    diff -r "$src" "$work/sftproot/curl$round" >/dev/null || { echo "curl SFTP upload $round differs"; exit 1; }
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "demo slider: $count files, $bytes bytes; $rounds rounds on 127.0.0.1"
for kind in ftps sftp; do
    eval "o=(\"\${${kind}_ours[@]}\"); c=(\"\${${kind}_curl[@]}\")"
    mo=$(median "${o[@]}"); mc=$(median "${c[@]}")
    echo "$kind: target (ms) ${o[*]} median $mo | curl per file (ms) ${c[*]} median $mc"
    awk -v a="$mo" -v b="$mc" -v k="$kind" 'BEGIN {printf "ratio %s target / curl: %.2f\n", k, a / b}'
done
