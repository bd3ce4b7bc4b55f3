#!/bin/sh
# Damages one file of a copy of the sample bundle at a time and runs zibs on it. Each row
# of the table must end with the exit status it names and log exactly one line matching
# its pattern (the file named, what was wrong); no run may abort.
#   damaged_bundle.sh ZIBS BUNDLE
zibs="$1"; bundle="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Garbage that is the same on every run: no test result hangs on chance.
garbage() { awk -v n="$1" 'BEGIN { s = 7; for (i = 0; i < n; i++) { s = (s * 1103515245 + 12345) % 2147483648; printf "%c", 1 + int(s / 65536) % 255 } }'; }

row() {
  file="$1"; damage="$2"; want="$3"; pattern="$4"; frames="${5:-30}"
  rm -rf "$work/b" "$work/h"
  cp -r "$bundle" "$work/b"
  f="$work/b/$file"
  size=$(stat -c %s "$f")
  case "$damage" in
    half) truncate -s $((size / 2)) "$f" ;;
    empty) : > "$f" ;;
    garbage) garbage "$([ "$size" -gt 0 ] && echo "$size" || echo 64)" > "$f" ;;
  esac
  "$zibs" --bundle "$work/b" --home "$work/h" --headless --frames "$frames" >/dev/null 2>"$work/log"
  status=$?
  count=$(grep -c -E -- "$pattern" "$work/log")
  if [ "$status" -ne "$want" ] || [ "$count" -ne 1 ]; then
    echo "FAILED: $file $damage: exit status $status (want $want), $count lines match '$pattern'"
    grep -E "WARN|ERROR|Abort|runtime error" "$work/log" | head -n 8
    failures=$((failures + 1))
  else
    echo "ok: $file $damage: $(grep -E -- "$pattern" "$work/log")"
  fi
}

row Info.plist half 1 'Info\.plist: key CFBundleVersion is missing: BundleVersion not in #\.#\.# format'
row Info.plist garbage 1 'Info\.plist: key CFBundleVersion is missing: BundleVersion not in #\.#\.# format'
row res/en.lproj/strings_generic.bin half 0 'strings_generic\.bin \(en\): text count past the data'
row res/en.lproj/strings_generic.bin garbage 0 'strings_generic\.bin \(en\): bad magic'
row res/en.lproj/strings_hdr.bin half 0 'strings_hdr\.bin \(en\): header cut short'
row res/en.lproj/strings_hdr.bin empty 0 'strings_hdr\.bin \(en\): bad magic'
row res/anim3d.bin half 0 'anim3d\.bin: .*past the data.*stopped at byte'
row res/animdata.bin half 0 'animdata\.bin: .*past the data.*stopped at byte'
row res/color.bin half 0 'color\.bin: palette cut short'
row res/soundevents.bin half 0 'soundevents\.bin: .*past the data.*stopped at byte'
row res/image.bin garbage 0 'image\.bin: bytes where the image table holds none'
row res/anim2d.bin half 0 'anim2d\.bin ends inside its (sprite|image) list'
# A game without its data shows the error for a few painted frames, then ends with 1.
row res/zibsdata.bin half 1 '^\[error\] zibsdata\.bin: ' 600
row res/zibsdata.bin empty 1 '^\[error\] game data: res/zibsdata\.bin is missing or empty' 600
row res/sfx_ui_click.wav half 0 'audio: .*sfx_ui_click\.wav is cut short or damaged: RIFF : [0-9]+ \(should be [0-9]+\)'
exit $failures
