#!/usr/bin/env bash
# A scripted quarn-invoke session against the loopback services (settings,
# instances, install, sign-in, launch, logs, errors), printed as a transcript
# with the run's own values (ids, times, temporary folders, ports) masked, so
# two builds can be compared byte for byte:
#
#   tests/support/invoke_transcript.sh build/test > after.txt
#
# Progress events (task://update, game://log) depend on timing and are left
# out; every reply and every other event is kept in the order it came.
set -euo pipefail
build=$(cd "${1:?usage: invoke_transcript.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'exec 3>&- 4>&- 5>&- 6>&- 2>/dev/null; kill $services_pid $invoke_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

mkfifo "$work/services.in" "$work/services.out" "$work/invoke.in" "$work/invoke.out"
"$build/tests/quarn-test-services" <"$work/services.in" >"$work/services.out" &
services_pid=$!
exec 3>"$work/services.in" 4<"$work/services.out"
read -r facts <&4
# The facts' keys may come in any order; the endpoints are one flat object.
endpoints=$(grep -oE '"endpoints":\{[^}]*\}' <<<"$facts" | sed -E 's/^"endpoints"://')
printf '%s' "$endpoints" >"$work/endpoints.json"
ports=$(grep -oE '127\.0\.0\.1:[0-9]+' <<<"$endpoints" | sort -u)

mkdir -p "$work/data" "$work/runtime"
XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
  "$build/quarn-invoke" --endpoints "$work/endpoints.json" --credentials memory --wait-tasks \
  <"$work/invoke.in" >"$work/invoke.out" 2>"$work/invoke.err" &
invoke_pid=$!
exec 5>"$work/invoke.in" 6<"$work/invoke.out"

transcript="$work/transcript"
: >"$transcript"

keep() {
  case "$1" in
    '{"event":"task://update"'* | '{"event":"game://log"'*) ;;
    *) printf '%s\n' "$1" >>"$transcript" ;;
  esac
}

# Reads output lines until one matches the extended regular expression.
until_line() {
  local line
  while IFS= read -r -t 120 line <&6; do
    keep "$line"
    [[ "$line" =~ $1 ]] && return 0
  done
  echo "invoke_transcript: no line matching $1" >&2
  return 1
}

call() {  # id cmd args-json
  printf '{"id":%s,"cmd":"%s","args":%s}\n' "$1" "$2" "${3:-{\}}" >&5
  until_line "^\\{\"id\":$1,"
}

# The id of the last created instance, read back from the transcript.
instance_id() { grep -oE '"id":"[a-z0-9-]+-[0-9a-f]{6}"' "$transcript" | tail -1 | cut -d'"' -f4; }

call 1 get_settings
call 2 save_settings '{"settings":{"theme":"light","blur":500,"downloadConcurrency":0}}'
call 3 reset_settings
call 4 list_tasks
call 5 no_such_command
call 6 get_instance '{}'
call 7 get_instance '{"id":"missing-000000"}'
call 8 list_instances
call 9 create_instance '{"req":{"name":"Transcript World","gameVersion":"1.20.1","loader":"vanilla","loaderVersion":null,"icon":"grass"}}'
id=$(instance_id)
call 10 get_instance "{\"id\":\"$id\"}"
call 11 list_game_versions
call 12 latest_release
call 13 install_instance_cmd "{\"id\":\"$id\",\"verify\":false}"
until_line '"state":"(done|failed)"' || true
call 14 list_tasks
call 15 install_instance_cmd "{\"id\":\"$id\",\"verify\":true}"
call 16 list_java
call 17 list_accounts
call 18 check_active_account
call 19 begin_sign_in
printf '{"approveSignIn":true}\n' >&3
until_line '^\{"event":"auth://(success|error)"'
call 20 list_accounts
call 21 check_active_account
call 22 launch_instance "{\"id\":\"$id\",\"options\":{}}"
until_line '^\{"event":"game://exited"'
call 23 running_instances
call 24 get_instance "{\"id\":\"$id\"}"
call 25 list_logs "{\"id\":\"$id\"}"
call 26 read_log "{\"id\":\"$id\",\"name\":\"latest.log\",\"kind\":\"log\"}"
call 27 read_log "{\"id\":\"$id\",\"name\":\"../x.log\",\"kind\":\"crash\"}"
call 28 list_worlds "{\"id\":\"$id\"}"
call 29 recent_worlds '{"limit":5}'
call 30 recent_screenshots '{"limit":5}'
call 31 instance_covers
call 32 duplicate_instance "{\"id\":\"$id\",\"name\":\"Transcript Copy\"}"
call 33 update_instance '{"instance":{"id":"missing-000000"}}'
call 34 stop_instance "{\"id\":\"$id\"}"
call 35 delete_instance "{\"id\":\"$id\"}"
call 36 list_instances
call 37 get_settings
call 38 open_path '{"path":"/etc/passwd"}'
call 40 read_crash_report '{"path":"/etc/passwd.txt"}'
call 41 open_instance_folder '{"id":"missing-000000"}'
call 39 clear_cache
exec 5>&-
until_line '^$' 2>/dev/null || true
wait "$invoke_pid" || echo "quarn-invoke exited with $?" >>"$transcript"

# Mask what differs between runs: the data folder, ports, instance and task
# ids, times, the Java found, durations.
sed -E \
  -e "s#$work#<work>#g" \
  -e "$(for p in $ports; do printf 's#%s#<port>#g;' "$p"; done)" \
  -e 's/-[0-9a-f]{6}(["/])/-<hex>\1/g' \
  -e 's/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/<uuid>/g' \
  -e 's/"(createdAt|lastPlayed|startTime|startedAt|endedAt|modified|lastModified|time|at|playTimeSecs|expiresAt|mtime|addedAt)":[0-9]+/"\1":<n>/g' \
  -e 's/"(pid|durationMs|elapsedMs|sizeBytes|size|bytes|done|total|secs)":[0-9]+/"\1":<n>/g' \
  "$transcript"
