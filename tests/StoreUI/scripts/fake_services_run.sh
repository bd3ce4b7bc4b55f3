#!/bin/sh
# A headless zibs run whose director is the fake services on loopback.
#   fake_services_run.sh ZIBS BUNDLE FAKESERVICES CATALOGUE HOME LOG SCREENSHOT SCRIPT FRAMES [--hold PATH]...
# Leaves the fake services' request log in LOG.requests (with bodies in LOG.bodies) and
# zibs's stderr in LOG. ZIBS_GLES picks the GL version, ZIBS_DEVICE holds --device settings
# (KEY=VALUE, separated by spaces).
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; home="$5"; log="$6"; shot="$7"; script="$8"; frames="$9"
shift 9
portfile="$log.port"
rm -f "$portfile" "$log.requests" "$log.bodies"
"$fake" --catalogue "$catalogue" --port-file "$portfile" --log "$log.requests" --body-log "$log.bodies" "$@" \
  2>"$log.fake" &
fake_pid=$!
trap 'kill $fake_pid 2>/dev/null; wait $fake_pid 2>/dev/null' EXIT
i=0
while [ ! -s "$portfile" ]; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "fake services did not start"; cat "$log.fake"; exit 1; }
  sleep 0.1
done
set -- --headless --bundle "$bundle" --home "$home" --frames "$frames" --script "$script"
[ -n "$shot" ] && set -- "$@" --screenshot "$shot"
[ -n "$ZIBS_GLES" ] && set -- "$@" --gles "$ZIBS_GLES"
for device in $ZIBS_DEVICE; do set -- "$@" --device "$device"; done
ZIBS_DIRECTOR_URL=$(cat "$portfile") "$zibs" "$@" >"$log.out" 2>"$log"
