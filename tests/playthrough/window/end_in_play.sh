#!/bin/sh
# zibs in a real X window (Xvfb with a window manager) on an input script, ended in play the
# way a player or the system ends it, not killed:
#   end_in_play.sh ZIBS BUNDLE HOME SCRIPT close|term|lose OUT_DIR [ZIBS_ARGS...]
# close: the window manager's close (wmctrl asks openbox, which sends WM_DELETE_WINDOW);
# term:  SIGTERM to the process;
# lose:  the display goes away under the window (the X server is killed).
# The end comes once the script's last line, a wait-loaded, has logged; OUT_DIR then holds
# the run's log, its standard output (the state digest) and its exit status.
# Exits 77 (skipped) when Xvfb, openbox or wmctrl is missing.
zibs="$1"; bundle="$2"; home="$3"; script="$4"; how="$5"; out="$6"
shift 6
case "$how" in close|term|lose) ;; *) echo "end_in_play: close, term or lose, not '$how'"; exit 2 ;; esac
for tool in Xvfb openbox wmctrl; do
  command -v "$tool" >/dev/null 2>&1 || { echo "end_in_play: no $tool; skipped"; exit 77; }
done
mkdir -p "$out"
work=$(mktemp -d)
xpid=""; wpid=""; zpid=""
cleanup() {
  [ -n "$zpid" ] && kill -KILL "$zpid" 2>/dev/null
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

if [ "$how" = close ]; then
  wmctrl -c zibs || fail "wmctrl found no zibs window"
elif [ "$how" = lose ]; then
  kill -KILL "$xpid"
  wait "$xpid" 2>/dev/null
  xpid=""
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
