#!/bin/sh
# Starts the sharing service with gunicorn (Debian packages python3-flask and gunicorn).
# Usage: service/run.sh [CONFIG.toml] [BIND]   (defaults: service/config.toml, 127.0.0.1:8750)
# Behind a TLS-terminating proxy set public_url in the configuration to the https address.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
export LUMASHARE_CONFIG="${1:-${LUMASHARE_CONFIG:-$here/config.toml}}"
bind="${2:-127.0.0.1:8750}"
if [ ! -f "$LUMASHARE_CONFIG" ]; then
    echo "No configuration at $LUMASHARE_CONFIG; copy $here/config.example.toml there and add users." >&2
    exit 2
fi
cd "$here"
# Threaded workers: a sync worker serves one connection at a time, and a browser's idle
# preconnected sockets held both test workers until the page load gave up.
exec /usr/bin/gunicorn --bind "$bind" --workers "${LUMASHARE_WORKERS:-4}" \
    --worker-class gthread --threads "${LUMASHARE_THREADS:-8}" --timeout 60 --graceful-timeout 10 \
    --access-logfile - --pythonpath "$here" 'lumashare.wsgi:app'
