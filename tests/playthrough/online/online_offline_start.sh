#!/bin/sh
# Without a local server (no ZIBS_DIRECTOR_URL, no online.json in the home) a headless start
# runs offline quietly: one line says so, and nothing else of the run speaks of servers,
# connections or the network, while the menu asks the store bridge for its banner.
#   online_offline_start.sh ZIBS BUNDLE
zibs="$1"; bundle="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "online_offline_start: $*"; exit 1; }
env -u ZIBS_DIRECTOR_URL -u ZIBS_FACEBOOK_URL -u ZIBS_CONTACTS_URL \
  "$zibs" --headless --bundle "$bundle" --home "$dir/home" --frames 300 >"$dir/out" 2>"$dir/log" \
  || { tail -30 "$dir/log"; fail "zibs failed"; }
grep -q 'menu scene started' "$dir/log" || { tail -30 "$dir/log"; fail "the menu did not start"; }
grep -iE '\b(offline|connection|director|network|servers?)\b|online services' "$dir/log" >"$dir/online"
count=$(grep -c . "$dir/online")
[ "$count" = 1 ] || { cat "$dir/online"; fail "$count lines about the online services, expected 1"; }
grep -q '^\[info\] online services: .* is not configured; running offline$' "$dir/online" \
  || { cat "$dir/online"; fail "the one line is not the offline notice"; }
echo "online_offline_start: one line of $(grep -c . "$dir/log"): $(cat "$dir/online")"
