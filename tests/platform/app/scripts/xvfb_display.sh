# Sourced by the window tests. start_xvfb SIZE starts Xvfb on a display of its own (Xvfb
# picks a free number and writes it to the pipe), sets xpid and exports DISPLAY for SDL's
# X11 driver. The caller has set $work (a temporary folder) and a fail function.
start_xvfb() {
  exec 5>"$work/display"
  Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xpid=$!
  # On the clock, not a count of tries: a busy machine starts it late.
  deadline=$(( $(date +%s) + 60 ))
  until [ -s "$work/display" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "Xvfb did not start within 60 s"
    sleep 0.1
  done
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}
