#!/bin/sh
# zibs in a real X window (Xvfb with a window manager) on an input script, ended in play the
# way a player or the system ends it, not killed:
#   end_in_play.sh ZIBS BUNDLE HOME SCRIPT close|term|lose|away OUT_DIR [ZIBS_ARGS...]
# close: the window manager's close (wmctrl asks openbox, which sends WM_DELETE_WINDOW);
# away:  first another window focused and the game's window focused again, then the game's
#        window minimised and restored (each step waits for the game's log line saying it
#        came), then the close; OUT_DIR/away.xwd is the window once focused again;
# term:  SIGTERM to the process;
# term2: SIGTERM, and another as soon as the log shows the first one's ending under way
#        (the game saving);
# lose:  the display goes away under the window (the X server is killed).
# The end comes once the script's last line, a wait-loaded, has logged; OUT_DIR then holds
# the run's log, its standard output (the state digest) and its exit status.
# Exits 77 (skipped) when Xvfb, openbox or wmctrl is missing.
zibs="$1"; bundle="$2"; home="$3"; script="$4"; how="$5"; out="$6"
shift 6
case "$how" in close|term|term2|lose|away) ;; *) echo "end_in_play: close, term, term2, lose or away, not '$how'"; exit 2 ;; esac
tools="Xvfb openbox wmctrl"
[ "$how" = away ] && tools="$tools xdotool xclock xwd"
for tool in $tools; do
  command -v "$tool" >/dev/null 2>&1 || { echo "end_in_play: no $tool; skipped"; exit 77; }
done
mkdir -p "$out"
work=$(mktemp -d)
xpid=""; wpid=""; zpid=""; epid=""
cleanup() {
  [ -n "$zpid" ] && kill -KILL "$zpid" 2>/dev/null
  [ -n "$epid" ] && kill "$epid" 2>/dev/null
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "end_in_play: $*"; [ -f "$out/log" ] && tail -20 "$out/log"; exit 1; }

. "$(dirname "$0")/../../platform/app/scripts/xvfb_display.sh"
start_xvfb 1280x800x24
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wpid=$!
deadline=$(( $(date +%s) + 60 ))
until wmctrl -m >/dev/null 2>&1; do
  [ "$(date +%s)" -lt "$deadline" ] || fail "the window manager did not start within 60 s"
  sleep 0.1
done

"$zibs" --bundle "$bundle" --home "$home" --script "$script" --seed 7 --print-digest \
  --device preferredLanguages=en "$@" >"$out/stdout" 2>"$out/log" &
zpid=$!

# The script plays on the real clock; a sanitizer build on a busy machine is slow: wait on
# the clock for its last line.
last=$(grep -c '' "$script")
deadline=$(( $(date +%s) + 400 ))
until grep -q "script: line $last: the scene has loaded" "$out/log" 2>/dev/null; do
  kill -0 "$zpid" 2>/dev/null || fail "zibs ended before the script's last line"
  [ "$(date +%s)" -lt "$deadline" ] || fail "the script's last line (line $last) never came"
  sleep 0.2
done

# Waits until the log holds a line with the text COUNT times.
await_line() {
  deadline=$(( $(date +%s) + 120 ))
  until [ "$(grep -c -F "$1" "$out/log" 2>/dev/null)" -ge "$2" ]; do
    kill -0 "$zpid" 2>/dev/null || fail "zibs ended before \"$1\""
    [ "$(date +%s)" -lt "$deadline" ] || fail "no \"$1\" (x$2) within 120 s"
    sleep 0.2
  done
}
if [ "$how" = away ]; then
  window=$(xdotool search --name '^zibs$' | head -n1)
  [ -n "$window" ] || fail "no zibs window"
  xclock -geometry 200x200+0+0 >/dev/null 2>&1 &
  epid=$!
  deadline=$(( $(date +%s) + 60 ))
  until other=$(xdotool search --class xclock 2>/dev/null | head -n1) && [ -n "$other" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "no other window"
    sleep 0.2
  done
  # The input focus given to the other window, as a click on it would.
  xdotool windowfocus "$other"
  await_line "window: another window has the focus" 1
  # Paused: in play in its menu or under a card, or on another screen of the game (an offer
  # that came late on a slow machine).
  await_line "SceneGame: paused " 1
  xdotool windowactivate "$window"
  await_line "window: focused again; the application is active" 1
  # The game back, waiting in its menu (frames are drawn again: give them a moment).
  sleep 3
  xwd -id "$window" -out "$out/away.xwd" || fail "xwd could not read the window"
  xdotool windowminimize "$window"
  await_line "window: minimised or hidden; the application goes to the background" 1
  wmctrl -i -a "$window"
  await_line "the application comes back from the background" 1
  wmctrl -c zibs || fail "wmctrl found no zibs window"
elif [ "$how" = close ]; then
  wmctrl -c zibs || fail "wmctrl found no zibs window"
elif [ "$how" = lose ]; then
  kill -KILL "$xpid"
  wait "$xpid" 2>/dev/null
  xpid=""
elif [ "$how" = term2 ]; then
  kill -TERM "$zpid"
  for i in $(seq 1 3000); do grep -q "signal 15: ending" "$out/log" && break; sleep 0.01; done
  kill -TERM "$zpid"
else
  kill -TERM "$zpid"
fi
status=""
for i in $(seq 1 1200); do
  if ! kill -0 "$zpid" 2>/dev/null; then wait "$zpid"; status=$?; zpid=""; break; fi
  sleep 0.1
done
[ -n "$status" ] || fail "zibs did not end within 120 s of the $how"
echo "$status" >"$out/status"
exit 0
