#!/bin/sh
# Runs a test program with a keyring of its own or without one.
#   keyring_session.sh running PROGRAM [ARGS]  a private D-Bus session with an unlocked
#                                              gnome-keyring in a private home folder
#   keyring_session.sh none PROGRAM [ARGS]     no session bus at all
#   keyring_session.sh silent PROGRAM [ARGS]   a session bus that never answers (the program
#                                              makes it itself)
# The program learns the mode from LUMARAIL_TEST_KEYRING.
set -eu
mode="$1"
shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" LUMARAIL_TEST_KEYRING="$mode"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
case "$mode" in
running)
    # A non-empty password creates and unlocks the login keyring without a prompt.
    dbus-run-session -- sh -c '
        printf %s test-unlock | gnome-keyring-daemon --daemonize --unlock --components=secrets >/dev/null
        exec "$@"' sh "$@"
    ;;
none | silent)
    "$@"
    ;;
*)
    echo "usage: $0 running|none|silent PROGRAM [ARGS]" >&2
    exit 2
    ;;
esac
