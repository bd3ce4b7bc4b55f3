#!/bin/sh
# Damages files of a copy of the sample bundle and runs zibs on it. Each case must end
# with the exit status its run names and log exactly one line matching its pattern (the
# file named, what was wrong); no run may abort.
#   damaged_bundle.sh ZIBS BUNDLE
zibs="$1"; bundle="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Garbage that is the same on every run: no test result hangs on chance.
garbage() { awk -v n="$1" 'BEGIN { s = 7; for (i = 0; i < n; i++) { s = (s * 1103515245 + 12345) % 2147483648; printf "%c", 1 + int(s / 65536) % 255 } }'; }

# One start-up serves the damages of several files whose runs end alike: each file of a run
# is damaged in the same copy, and each must still be named exactly once. A file damaged two
# ways takes one run per way.
damage() {
  f="$work/b/$1"
  size=$(stat -c %s "$f")
  case "$2" in
    half) truncate -s $((size / 2)) "$f" ;;
    empty) : > "$f" ;;
    garbage) garbage "$([ "$size" -gt 0 ] && echo "$size" || echo 64)" > "$f" ;;
  esac
}

# run WANT FRAMES FILE DAMAGE PATTERN [FILE DAMAGE PATTERN]...
run() {
  want="$1"; frames="$2"; shift 2
  rm -rf "$work/b" "$work/h"
  cp -r "$bundle" "$work/b"
  while [ $# -ge 3 ]; do damage "$1" "$2"; shift 3; done
  "$zibs" --bundle "$work/b" --home "$work/h" --headless --frames "$frames" >/dev/null 2>"$work/log"
  status=$?
}

check() {
  file="$1"; how="$2"; pattern="$3"
  count=$(grep -c -E -- "$pattern" "$work/log")
  if [ "$status" -ne "$want" ] || [ "$count" -ne 1 ]; then
    echo "FAILED: $file $how: exit status $status (want $want), $count lines match '$pattern'"
    grep -E "WARN|ERROR|Abort|runtime error" "$work/log" | head -n 8
    failures=$((failures + 1))
  else
    echo "ok: $file $how: $(grep -E -- "$pattern" "$work/log")"
  fi
}

# Each case: file, damage, the one line that must name it.
cases() {
  want="$1"; frames="$2"; shift 2
  run "$want" "$frames" "$@"
  while [ $# -ge 3 ]; do check "$1" "$2" "$3"; shift 3; done
}

cases 1 30 Info.plist half 'Info\.plist: key CFBundleVersion is missing: BundleVersion not in #\.#\.# format'
cases 1 30 Info.plist garbage 'Info\.plist: key CFBundleVersion is missing: BundleVersion not in #\.#\.# format'
cases 0 30 \
  res/en.lproj/strings_generic.bin half 'strings_generic\.bin \(en\): text count past the data' \
  res/en.lproj/strings_hdr.bin half 'strings_hdr\.bin \(en\): header cut short' \
  res/anim3d.bin half 'anim3d\.bin: .*past the data.*stopped at byte' \
  res/animdata.bin half 'animdata\.bin: .*past the data.*stopped at byte' \
  res/color.bin half 'color\.bin: palette cut short' \
  res/soundevents.bin half 'soundevents\.bin: .*past the data.*stopped at byte' \
  res/image.bin garbage 'image\.bin: bytes where the image table holds none' \
  res/anim2d.bin half 'anim2d\.bin ends inside its (sprite|image) list' \
  res/sfx_ui_click.wav half 'audio: .*sfx_ui_click\.wav is cut short or damaged: RIFF : [0-9]+ \(should be [0-9]+\)'
cases 0 30 \
  res/en.lproj/strings_generic.bin garbage 'strings_generic\.bin \(en\): bad magic' \
  res/en.lproj/strings_hdr.bin empty 'strings_hdr\.bin \(en\): bad magic'
# A game without its data shows the error for a few painted frames, then ends with 1.
cases 1 600 res/zibsdata.bin half '^\[error\] zibsdata\.bin: '
cases 1 600 res/zibsdata.bin empty '^\[error\] game data: res/zibsdata\.bin is missing or empty'
exit $failures
