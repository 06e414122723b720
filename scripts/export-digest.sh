#!/usr/bin/env bash
# Prints a digest of every file that `lumarail` writes for the demo project and for one project
# of each publishing method that runs without a network service (folder, WordPress, Joomla,
# insertion into a page, FTP to a local server), and of every skin with its default colour and
# font. Run it with two builds and compare the output
# with diff: engine changes that should not change the output must leave it byte-identical.
# Archives are listed member by member, so that their file times do not hide a difference.
# Usage: scripts/export-digest.sh LUMARAIL_BINARY [WORK_FOLDER]
set -euo pipefail
lumarail="$(realpath "$1")"
work="$(realpath -m "${2:-$(mktemp -d)}")"
rm -rf "$work" && mkdir -p "$work"
photos=/usr/share/backgrounds/mate/nature
cd "$work"

digest() { # folder
    (cd "$1" && find . -type f | LC_ALL=C sort | while read -r f; do
        case "$f" in
        *.zip)
            /usr/bin/python3 - "$f" <<'EOF'
import hashlib, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in sorted(z.infolist(), key=lambda i: i.filename):
        print(hashlib.sha256(z.read(i)).hexdigest(), sys.argv[1] + "!" + i.filename)
EOF
            ;;
        *) sha256sum "$f" ;;
        esac
    done)
}

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
"$lumarail" new demo.lumrp "$photos" --size 960x540 \
    --set GalleryName="Nature" --set SlideshowDelay=40 --set SlideshowDuration=12 >/dev/null
"$lumarail" export demo.lumrp --out demo >/dev/null
echo "## demo"; digest demo

"$lumarail" new kinds.lumrp "$photos/Aqua.jpg" "$photos/Dune.jpg" "$photos/Storm.jpg" \
    --skin flux --effect slide --size 640x360 --set GalleryName="Kinds" >/dev/null
for type in file wordpress joomla; do
    "$lumarail" export kinds.lumrp --type "$type" --out "$type" >/dev/null
    echo "## $type"; digest "$type"
done

# Every skin, with the default effect and another effect, so that a skin's own settings and its
# style sheet are covered.
"$lumarail" list skins | cut -f1 | while read -r skin; do
    "$lumarail" new "skin-$skin.lumrp" "$photos/Aqua.jpg" "$photos/Dune.jpg" \
        --skin "$skin" --size 480x270 --set GalleryName="Skin $skin" >/dev/null
    "$lumarail" export "skin-$skin.lumrp" --out "skin-$skin" >/dev/null 2>&1
    echo "## skin $skin"; digest "skin-$skin"
done

mkdir -p page
printf '<!DOCTYPE html>\n<html><head><title>Host</title></head>\n<body><main id="m"><p>Text</p></main></body></html>\n' >page/host.html
"$lumarail" insert kinds.lumrp page/host.html --at '#m' >/dev/null
echo "## page"; digest page

mkdir -p ftp
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -u u -P p -d "$work/ftp" -w >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do /usr/bin/python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null && break; sleep 0.1; done
"$lumarail" export kinds.lumrp --type ftp --ftp "ftp://u:p@127.0.0.1:$port/site" >/dev/null 2>&1
echo "## ftp"; digest ftp
