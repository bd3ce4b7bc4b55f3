#!/bin/sh
# The photo and music pickers over the running game in headless zibs runs on a home with
# photos and songs (soundgen --home-media): each picker shown (screenshots), then a run that
# picks a photo and a song and is back in the game.
#   picker_runs.sh ZIBS BUNDLE SOUNDGEN GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; soundgen="$3"; gles="$4"; keep="$5"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "picker_runs: $*"; exit 1; }
run() {  # name script-lines... : a fresh home, 300 frames, the screenshot name.png
  name="$1"; shift
  mkdir -p "$dir/$name" && "$soundgen" --home-media "$dir/$name" || fail "soundgen failed"
  printf '%s\n' "$@" >"$dir/$name.txt"
  "$zibs" --headless --bundle "$bundle" --home "$dir/$name" --frames 300 --gles "$gles" --device musicPlayer=true \
    --script "$dir/$name.txt" --screenshot "$dir/$name.png" >"$dir/$name.out" 2>"$dir/$name.log" \
    || { tail -30 "$dir/$name.log"; fail "run $name failed"; }
}
run photo "200 picker show photo"
run music "200 picker show music"
run picked "150 picker show photo" "200 picker pick 1" "230 picker show music" "270 picker pick 2"
grep -q 'photo picker: picked a 128 x 128 picture' "$dir/picked.log" || { tail -30 "$dir/picked.log"; fail "no photo picked"; }
grep -q 'music player: playing "Night Drive"' "$dir/picked.log" || { tail -30 "$dir/picked.log"; fail "no song playing"; }
if grep -q 'script line' "$dir/picked.log"; then grep 'script line' "$dir/picked.log"; fail "a picker line was not carried out"; fi
[ -n "$keep" ] && for n in photo music picked; do cp "$dir/$n.png" "$keep/picker-$n-es$gles.png"; done
python3 "$here/picker_picture.py" "$dir/photo.png" "$dir/music.png" "$dir/picked.png" || exit 1
echo "picker_runs: both pickers drawn over the game; a photo and a song picked and the game back"
