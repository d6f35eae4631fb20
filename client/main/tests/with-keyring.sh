#!/bin/sh
# Runs a command against a private Secret Service: a session bus of its own
# (dbus-run-session) and gnome-keyring-daemon unlocked with a throw-away password, in a
# temporary HOME, so the user's keyring is never touched. Exits 77 (skipped) when either
# program is missing.
#
#   with-keyring.sh COMMAND [ARGS...]
set -eu
if [ -z "${QELU_KEYRING_INNER:-}" ]; then
    command -v dbus-run-session >/dev/null 2>&1 || { echo "dbus-run-session missing: skipped"; exit 77; }
    command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "gnome-keyring-daemon missing: skipped"; exit 77; }
    QELU_KEYRING_INNER=1 exec dbus-run-session -- "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '%s' "keyring-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
QELU_EXPECT_KEYRING=1 "$@"
