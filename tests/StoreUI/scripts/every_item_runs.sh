#!/bin/sh
# Every product of the sample store bought in headless zibs runs against the fake services
# and the simulated payment service, and what a player sees when an install fails:
#  1. One run buys all eight products, paid and free: each pack ends installed and listed,
#     the supporter unlock is kept by the game, the cards show Installed.
#  2. The next start loads every pack, and a new game on a home holding them shows every
#     pack piece (the products' and the bundle's packs') in build mode's catalogue, and the
#     garden lamp bought is placed.
#  3. A pack damaged on disk: the next start leaves it out, My Stuff offers its install
#     again, and a restore installs it.
#  4. A download that does not install shows its error and leaves Install offered; the
#     next try with a good download installs it.
#  5. A restore whose one item does not install says so.
#   every_item_runs.sh ZIBS BUNDLE FAKESERVICES CATALOGUE PACKC GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; packc="$5"; gles="$6"; keep="$7"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "every_item_runs: $*"; exit 1; }
home() {  # name: a home whose payment service state lets the platform take payments
  mkdir -p "$dir/$1/Library/StoreKit" && cp "$catalogue/state.json" "$dir/$1/Library/StoreKit/"
}
run() {  # catalogue home log script frames
  ZIBS_GLES="$gles" "$here/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$1" "$dir/$2" "$dir/$3" "$dir/$3.png" \
    "$4" "$5" || { tail -30 "$dir/$3"; fail "run $3 failed"; }
}
cards() { python3 "$here/card_buttons_picture.py" "$@" || fail "the cards of $1 are not as expected"; }
# A catalogue whose packs of the sofa (2001) and the jacket (2004) are cut short.
cp -r "$catalogue" "$dir/cut"
for id in 2001 2004; do head -c 200 "$catalogue/packs/$id.zip" >"$dir/cut/packs/$id.zip"; done

# 1. Everything bought.
home all
run "$catalogue" all bought "$here/buy_everything.txt" 3400
for id in 2001 2002 2003 2004 2005 2006 2008; do
  grep -q "store item $id installed" "$dir/bought" || { grep "store item" "$dir/bought"; fail "$id was not installed"; }
done
grep -q "store item 2007 unlocked" "$dir/bought" || fail "the supporter unlock was not taken"
grep -q "not installed\|not unlocked\|could not be installed" "$dir/bought" && fail "an item failed"
[ "$(cat "$dir/all/Documents/unlocks")" = 2007 ] || fail "the game keeps no unlock for 2007"
grep -q "store unlock 2007 taken: the furniture of every progress stage is open" "$dir/bought" \
  || fail "the running game did not take the supporter unlock"
registry=$("$packc" --dump "$dir/all/Caches/dlcdata.bin" | grep '^registry')
for id in 2001 2002 2003 2004 2005 2006 2008; do
  echo "$registry" | grep -q " $id\( \|$\)" || fail "the registry does not list $id: $registry"
done
# The clothes: the jacket, the hat (free) and the open shirt card show Installed.
cards "$dir/bought.png" 44:160:installed 132:160:installed 265:178:installed

# 2. The next start loads every pack with the others.
run "$catalogue" all again "$here/open_store.txt" 700
for id in 2001 2002 2003 2004 2005 2006 2008; do
  grep -q "content pack $id \".*\" loaded at position [0-9]* from Caches" "$dir/again" \
    || { grep "content pack" "$dir/again"; fail "the next start did not load $id"; }
done
grep -q "content pack .*\(skipped\|refused\|damaged\)" "$dir/again" && fail "a pack was refused at the next start"
grep -q "store unlocks held at start" "$dir/again" || fail "the next start did not read the supporter unlock"

# The packs in a new game's build mode: every pack piece in the catalogue (its model loaded
# for its card), the first card of each tab a pack's with its tag and its model's picture;
# the garden lamp bought and placed in the house, its model loaded again for it.
mkdir -p "$dir/build/Documents" && cp -r "$dir/all/Caches" "$dir/build/" && cp "$dir/all/Documents/unlocks" "$dir/build/Documents/"
sed -n '/^420 touch down/,/^2543 touch up/p' "$here/../../playthrough/scripts/first_start.txt" \
  | cat - "$here/build_mode_packs.txt" >"$dir/build.txt"
run "$catalogue" build buildmode "$dir/build.txt" 4340
# Every piece a pack sells (an object with a catalogue tab: a pack's vehicle has none), the
# bundle's packs' and the products', shown on its card with its model.
pieces=0
for folder in "$dir/build/Caches/"[0-9]*; do
  id=$(basename "$folder")
  for model in $("$packc" --dump "$folder" | sed -n 's/^  object [0-9]*: kind [0-9]* category [0-5] .* model "\([^"]*\)".*/\1/p'); do
    pieces=$((pieces + 1))
    grep -q "content pack object [0-9]*: model .*/Caches/$id/$model" "$dir/buildmode" \
      || { grep "content pack object\|SceneGame" "$dir/buildmode"; fail "build mode did not show $model of pack $id"; }
  done
done
[ "$pieces" -ge 13 ] || fail "only $pieces pieces in the packs"
python3 "$here/pack_card_picture.py" "$dir/build-mode-seating.png" "$dir/build-mode-tables.png" \
  "$dir/build-mode-beds.png" "$dir/build-mode-garden.png" "$dir/build-mode-lighting.png" \
  || fail "a tab does not open on a pack's card"
grep -q "store unlocks held at start" "$dir/buildmode" || fail "the new game did not read the supporter unlock"
grep -q "SceneGame: bought type [0-9]* into slot" "$dir/buildmode" || fail "the garden lamp was not bought"
[ "$(grep -c "content pack object [0-9]*: model .*/Caches/2003/models/garden_lamp.m3g" "$dir/buildmode")" -ge 2 ] \
  || fail "the placed garden lamp has no model"

# 3. The lamp's pack data damaged: offered for install in My Stuff, then restored.
truncate -s 20 "$dir/all/Caches/2003/packdata.bin"
run "$catalogue" all damaged "$here/open_mystuff.txt" 680
grep -q "content pack 2003 is listed but does not load" "$dir/damaged" || fail "the damaged pack loaded"
# Every item the user owns is listed, the free oak table and party hat among them: the lamp
# is the third card.
cards "$dir/damaged.png" 132:160:installed 220:160:installed 308:160:install 396:160:installed
printf '5 url qz9999://store/\n600 tap-label My Stuff\n700 touch down 416 21\n702 touch up 416 21\n' >"$dir/restore.txt"
run "$catalogue" all restored "$dir/restore.txt" 1100
grep -q "store item 2003 installed" "$dir/restored" || { grep "store item\|alert" "$dir/restored"; fail "the restore did not install the lamp"; }
grep -q 'alert: "" - "Your items are restored."' "$dir/restored" || fail "the restore did not end with its message"

# 4. The sofa's download does not install: the error shows, Install stays; then it installs.
home sofa
furniture='5 url qz9999://store/\n560 touch down 170 300\n562 touch up 170 300\n620 tap-row 0 0\n'
printf "${furniture}660 store next purchased\n670 touch down 89 178\n672 touch up 89 178\n" >"$dir/sofa.txt"
run "$dir/cut" sofa failed "$dir/sofa.txt" 1000
grep -q "store item 2001 not installed" "$dir/failed" || fail "the damaged sofa pack was not refused"
grep -q 'alert: "" - "The item could not be installed. Please try again."' "$dir/failed" || fail "no error shown"
printf "${furniture}670 touch down 89 178\n672 touch up 89 178\n" >"$dir/retry.txt"
run "$catalogue" sofa retried "$dir/retry.txt" 950
grep -q "store item 2001 installed" "$dir/retried" || { grep "store item\|alert" "$dir/retried"; fail "the second try did not install"; }

# 5. A restore of the owned jacket whose pack does not install.
home jacket
run "$dir/cut" jacket partly "$dir/restore.txt" 1000
grep -q "store item 2004 not installed" "$dir/partly" || fail "the damaged jacket pack was not refused"
grep -q 'alert: "" - "1 of your 1 items could not be restored. Please try again."' "$dir/partly" \
  || { grep "alert" "$dir/partly"; fail "the restore did not say an item failed"; }

[ -n "$keep" ] && for shot in bought build-mode-seating build-mode-tables build-mode-beds build-mode-garden build-mode-lighting build-mode-placed damaged failed; do cp "$dir/$shot.png" "$keep/every-item-$shot-es$gles.png"; done
echo "every_item_runs: all eight products delivered; a damaged pack offered again and restored; failures shown"
