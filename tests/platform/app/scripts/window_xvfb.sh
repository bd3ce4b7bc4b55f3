#!/bin/sh
# zibs in a real X window (Xvfb), the captured window checked by pictures.py:
#   window_xvfb.sh ZIBS BUNDLE SCRIPTS_DIR alert|views
# alert: the low-storage alert must be on the window as in the headless picture, and a
#        mouse click on "OK" must end the run with status 0.
# views: played from scripts/views.txt, the views test screen's long list, scrolled, must
#        show on the window, every script line finding its view.
# Exits 77 (skipped) when Xvfb, xwd, xdotool or python3 is missing.
zibs="$1"; bundle="$2"; here="$3"; what="$4"
case "$what" in alert|views) ;; *) echo "window test: alert or views, not '$what'"; exit 2 ;; esac
for tool in Xvfb xwd xdotool python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "window test: no $tool; skipped"; exit 77; }
done
work=$(mktemp -d)
xpid=""; zpid=""
cleanup() {
  [ -n "$zpid" ] && kill "$zpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "window test: $*"; [ -f "$work/log" ] && tail -20 "$work/log"; exit 1; }

. "$here/xvfb_display.sh"
start_xvfb 640x800x24

mkdir "$work/home"
if [ "$what" = alert ]; then
  set -- --frames 6000 --device freeDiskBytes=10000
else
  set -- --frames 900 --script "$here/views.txt"
fi
"$zibs" --bundle "$bundle" --home "$work/home" "$@" --device preferredLanguages=en >"$work/log" 2>&1 &
zpid=$!

# A sanitizer build on a busy machine can take minutes to open its window: wait on the
# clock, not on a count of tries (each search itself slows down under load).
window=""
deadline=$(( $(date +%s) + 200 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
  window=$(xdotool search --name '^zibs$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$zpid" 2>/dev/null || fail "zibs ended before its window opened"
  sleep 0.2
done
[ -n "$window" ] || fail "no zibs window after 200 s (windows on the display: $(xdotool search --name '.' getwindowname %@ 2>/dev/null | tr '\n' ' '))"

# Frames reach the window a little after it maps, and a script plays on the real clock:
# look until the picture is there.
seen=""
deadline=$(( $(date +%s) + 150 ))
while [ "$(date +%s)" -lt "$deadline" ]; do
  if xwd -id "$window" -silent >"$work/capture.xwd" 2>/dev/null &&
     seen=$(python3 "$here/pictures.py" "$what" "$work/capture.xwd" 2>"$work/why"); then
    break
  fi
  seen=""
  kill -0 "$zpid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$seen" ] || fail "the $what picture is not on the window: $(cat "$work/why")"

if [ "$what" = views ]; then
  grep -q "views test screen: presented" "$work/log" || fail "the screen was not opened by its URL"
  ! grep -q "skipped" "$work/log" || fail "a script line found nothing: $(grep skipped "$work/log")"
  echo "window test: $seen"
  exit 0
fi

set -- $seen
xdotool mousemove --window "$window" "$1" "$2" click 1
status=""
for i in $(seq 1 300); do
  if ! kill -0 "$zpid" 2>/dev/null; then wait "$zpid"; status=$?; zpid=""; break; fi
  sleep 0.1
done
[ -n "$status" ] || fail "the click on OK at $1,$2 did not end the run"
[ "$status" -eq 0 ] || fail "zibs ended with status $status"
grep -q "low storage: the player confirmed" "$work/log" || fail "the run did not end through OK"
echo "window test: alert seen, OK clicked at $1,$2, status 0"
exit 0
