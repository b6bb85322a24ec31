#!/bin/sh
# Runs a command inside a private D-Bus session bus with an unlocked GNOME
# Keyring answering the Secret Service, as a desktop session would have. The
# keyring lives in a temporary folder and goes with the session: the bus, the
# daemon and the command are this shell's children, and none outlives it.
#
#   tests/support/with_keyring.sh COMMAND [ARGS...]
set -eu

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

bus_config="$(cd "$(dirname "$0")" && pwd)/keyring_session_bus.conf"
keyring_home=$(mktemp -d "${TMPDIR:-/tmp}/quarn-keyring.XXXXXX")
bus=
daemon=
command=
finish() {
  for pid in $command $daemon $bus; do kill "$pid" 2>/dev/null || :; done
  for pid in $command $daemon $bus; do wait "$pid" 2>/dev/null || :; done
  rm -rf "$keyring_home"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Whether the child is still running (one that ended stays a zombie until it
# is waited for, and a zombie takes signals).
running() {
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Each child is started through setpriv so that it ends with this shell
# even when the shell is killed outright and has no time for `finish`.

# The bus prints its address once it listens.
mkfifo "$keyring_home/bus-address"
setpriv --pdeathsig KILL -- dbus-daemon --nofork --print-address=1 --config-file="$bus_config" \
  >"$keyring_home/bus-address" 2>"$keyring_home/bus.log" &
bus=$!
if ! read -r DBUS_SESSION_BUS_ADDRESS <"$keyring_home/bus-address"; then
  echo "$0: the session bus didn't start:" >&2
  cat "$keyring_home/bus.log" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS

# Everything the daemon would look for under a home: its keyrings, its
# control socket, its configuration and cache, all in the temporary folder.
for d in data runtime config cache; do mkdir -m 700 "$keyring_home/$d"; done
# A login keyring is created with this password and unlocked at once. In
# the foreground the daemon stays this shell's child.
printf 'quarn-test' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/data" \
  XDG_RUNTIME_DIR="$keyring_home/runtime" XDG_CONFIG_HOME="$keyring_home/config" \
  XDG_CACHE_HOME="$keyring_home/cache" \
  setpriv --pdeathsig KILL -- gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$keyring_home/daemon.log" 2>&1 &
daemon=$!

# The command starts once the daemon owns the Secret Service's name and its
# default collection is unlocked: a call before that would fail. The bus
# starts nothing on demand (keyring_session_bus.conf), so until then the
# question fails rather than waking another daemon.
unlocked() {
  dbus-send --session --print-reply --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
    grep -q 'boolean false'
}
until unlocked; do
  if ! running "$daemon"; then
    echo "$0: the keyring daemon ended before its collection was unlocked:" >&2
    cat "$keyring_home/daemon.log" >&2
    exit 1
  fi
  sleep 0.01
done

# In the background, so that a signal to this shell ends the command and the
# daemon at once; the command keeps this shell's input.
exec 3<&0
setpriv --pdeathsig KILL -- "$@" <&3 3<&- &
command=$!
exec 3<&-
status=0
wait "$command" || status=$?
command=
exit "$status"
