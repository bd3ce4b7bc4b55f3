#!/bin/sh
# zibs in a real X window (Xvfb): the low-storage alert must be on the captured window
# as in the headless picture, and a mouse click on "OK" must end the run with status 0.
#   window_alert_xvfb.sh ZIBS BUNDLE SCRIPTS_DIR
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

# A display of its own: Xvfb picks a free number and writes it to the pipe.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 640x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xpid=$!
for i in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
unset SDL_VIDEODRIVER WAYLAND_DISPLAY

mkdir "$work/home"
"$zibs" --bundle "$bundle" --home "$work/home" --frames 6000 --device freeDiskBytes=10000 \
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

# Frames reach the window a little after it maps: look until the alert is there.
target=""
for i in $(seq 1 100); do
  if xwd -id "$window" -silent >"$work/capture.xwd" 2>/dev/null &&
     target=$(python3 "$here/xwd_alert.py" "$work/capture.xwd" 2>"$work/why"); then
    break
  fi
  target=""
  sleep 0.2
done
[ -n "$target" ] || fail "the alert is not on the window: $(cat "$work/why")"

set -- $target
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
