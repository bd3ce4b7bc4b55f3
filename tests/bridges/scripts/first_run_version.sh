#!/bin/sh
# Telemetry's session start end to end: a headless zibs run on a fresh home against the
# fake services leaves the "version" file (2-byte length, "1.3.156") and its first-start
# event 10002 with the version reaches the tracking post; a second run on that home sends
# the launch event 10000 and no 10002.
#   first_run_version.sh ZIBS BUNDLE FAKESERVICES CATALOGUE
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"
here=$(dirname "$0")
store_scripts="$here/../../StoreUI/scripts"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "first_run_version: $*"; exit 1; }
mkdir -p "$dir/home/Library/StoreKit" && cp "$catalogue/state.json" "$dir/home/Library/StoreKit/"
printf '# Nothing to do: the session starts with the game.\n' >"$dir/wait.txt"
events() {  # the tracking posts' events of a run, "type:value1" one a line
  python3 - "$1" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    path, _, body = line.rstrip("\n").partition(" ")
    if path != "/tracking/api/core/logEvent":
        continue
    for e in json.loads(body.replace("\\n", "\n")).get("events", []):
        print("%s:%s" % (e.get("eventType"), e.get("eventValue01", "")))
PY
}
for run in first second; do
  ZIBS_GLES=2 "$store_scripts/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$dir/home" \
    "$dir/$run.log" "" "$dir/wait.txt" 600 || { tail -30 "$dir/$run.log"; fail "the $run run failed"; }
  events "$dir/$run.log.bodies" >"$dir/$run.events"
done
grep -qx '10002:1.3.156' "$dir/first.events" || { cat "$dir/first.events"; fail "no 10002 with the version in the first run's posts"; }
grep -q '^1000[01]:' "$dir/first.events" && fail "a launch event in the first run"
[ "$(od -An -tx1 "$dir/home/Documents/version" | tr -d ' \n')" = "0007312e332e313536" ] || fail "the version file does not hold 1.3.156"
grep -q '^10002:' "$dir/second.events" && fail "10002 again in the second run"
grep -qx '10000:' "$dir/second.events" || { cat "$dir/second.events"; fail "no launch event 10000 in the second run"; }
echo "first_run_version: 10002 with the version on the first run, the launch event on the second"
