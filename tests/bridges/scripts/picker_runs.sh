#!/bin/sh
# The photo and music pickers over the running game in headless zibs runs on a home with
# photos and songs (soundgen --home-media): each picker shown (screenshots), then a run that
# picks a photo and a song and is back in the game. Each run waits for the menu to load, and
# ends with its script's last line, a picture of the frame before it: the frames counted from
# the load are the same however busy the machine is.
#   picker_runs.sh ZIBS BUNDLE SOUNDGEN GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; soundgen="$3"; gles="$4"; keep="$5"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "picker_runs: $*"; exit 1; }
run() {  # name script-lines... : a fresh home, the loaded menu, then the lines; shot name.png
  name="$1"; shift
  mkdir -p "$dir/$name" && "$soundgen" --home-media "$dir/$name" || fail "soundgen failed"
  printf '%s\n' "0 wait-loaded" "$@" >"$dir/$name.txt"
  "$zibs" --headless --bundle "$bundle" --home "$dir/$name" --gles "$gles" --device musicPlayer=true \
    --script "$dir/$name.txt" --screenshot "$dir/$name-end.png" >"$dir/$name.out" 2>"$dir/$name.log" \
    || { tail -30 "$dir/$name.log"; fail "run $name failed"; }
  [ -f "$dir/$name.png" ] || { tail -30 "$dir/$name.log"; fail "run $name wrote no picture"; }
}
run photo "10 picker show photo" "110 shot photo"
run music "10 picker show music" "110 shot music"
run picked "10 picker show photo" "60 picker pick 1" "90 picker show music" "130 picker pick 2" "160 shot picked"
grep -q 'photo picker: picked a 128 x 128 picture' "$dir/picked.log" || { tail -30 "$dir/picked.log"; fail "no photo picked"; }
grep -q 'music player: playing "Night Drive"' "$dir/picked.log" || { tail -30 "$dir/picked.log"; fail "no song playing"; }
if grep -q 'script line' "$dir/picked.log"; then grep 'script line' "$dir/picked.log"; fail "a picker line was not carried out"; fi
[ -n "$keep" ] && for n in photo music picked; do cp "$dir/$n.png" "$keep/picker-$n-es$gles.png"; done
python3 "$here/picker_picture.py" "$dir/photo.png" "$dir/music.png" "$dir/picked.png" || exit 1
echo "picker_runs: both pickers drawn over the game; a photo and a song picked and the game back"
