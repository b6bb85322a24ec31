#!/bin/sh
# Runs a command inside a private D-Bus session bus with an unlocked GNOME
# Keyring answering the Secret Service, as a desktop session would have. The
# keyring lives in a temporary folder and goes with the session.
#
#   tests/support/with_keyring.sh COMMAND [ARGS...]
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

if [ -z "${QUARN_KEYRING_SESSION:-}" ]; then
  export QUARN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

keyring_home=$(mktemp -d "${TMPDIR:-/tmp}/quarn-keyring.XXXXXX")
trap 'rm -rf "$keyring_home"' EXIT
# A login keyring is created with this password and unlocked at once; the
# daemon leaves when the session bus closes.
printf 'quarn-test' | XDG_DATA_HOME="$keyring_home" XDG_RUNTIME_DIR="$keyring_home" \
  gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
