#!/bin/sh
# zibs in a real X window (Xvfb) played from scripts/views.txt: the views test screen's
# long list, scrolled, must show on the captured window, and the run must end with 0.
#   window_views_xvfb.sh ZIBS BUNDLE SCRIPTS_DIR
# Exits 77 (skipped) when Xvfb, xwd, xdotool or python3 is missing.
zibs="$1"; bundle="$2"; here="$3"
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

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 640x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for i in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

mkdir "$work/home"
"$zibs" --bundle "$bundle" --home "$work/home" --frames 900 --script "$here/views.txt" \
  --device preferredLanguages=en >"$work/log" 2>&1 &
zpid=$!

window=""
for i in $(seq 1 600); do
  window=$(xdotool search --name '^zibs$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$zpid" 2>/dev/null || fail "zibs ended before its window opened"
  sleep 0.1
done
[ -n "$window" ] || fail "no zibs window"

# The script plays on the real clock: look until the scrolled list is there.
seen=""
for i in $(seq 1 150); do
  if xwd -id "$window" -silent >"$work/capture.xwd" 2>/dev/null &&
     seen=$(cd "$here" && python3 views_picture.py "$work/capture.xwd" 2>"$work/why"); then
    break
  fi
  seen=""
  kill -0 "$zpid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$seen" ] || fail "the long list is not on the window: $(cat "$work/why")"
grep -q "views test screen: presented" "$work/log" || fail "the screen was not opened by its URL"
! grep -q "skipped" "$work/log" || fail "a script line found nothing: $(grep skipped "$work/log")"
echo "window test: $seen"
exit 0
