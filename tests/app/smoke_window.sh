#!/usr/bin/env bash
# Starts the real program under a virtual X server: it opens a project, makes the thumbnails,
# and quits on Ctrl+Q with exit code 0. Usage: smoke_window.sh LUMARAIL TEST_DATA_DIR
set -euo pipefail
lumarail="$1"
data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A user of our own, so that no settings or recovery files of a real one are read.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

project="$work/smoke.lumrp"
"$lumarail" new "$project" "$data"/pictures/*.jpg "$data"/pictures/*.png >/dev/null
export SMOKE_LUMARAIL="$lumarail" SMOKE_PROJECT="$project" SMOKE_LOG="$work/log"
export QT_LOGGING_RULES="lumarail.thumbnails.info=true"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    "$SMOKE_LUMARAIL" "$SMOKE_PROJECT" 2>"$SMOKE_LOG" &
    pid=$!
    for _ in $(seq 1 600); do
        grep -q "thumbnails ready" "$SMOKE_LOG" && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if ! grep -q "thumbnails ready: [1-9]" "$SMOKE_LOG"; then
        echo "no thumbnails reported"; cat "$SMOKE_LOG"; kill $pid 2>/dev/null; exit 1
    fi
    window=$(xdotool search --sync --onlyvisible --name "Lumarail" | head -n 1)
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 1 100); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $pid 2>/dev/null; then
        echo "the program did not quit on Ctrl+Q"; kill $pid; exit 1
    fi
    wait $pid
    code=$?
    grep "thumbnails ready" "$SMOKE_LOG"
    echo "exit code $code"
    exit $code
'
