#!/bin/sh
# The supporter unlock (2007) bought in the store from the menu opens, in build mode's
# bed-and-bath catalogue, the oriental bathtub that a new game's progress stage holds back:
#  1. A new game (first_start.txt's way into build mode) shows the card with its lock mark.
#  2. On another home, the store first: Extras, the expanded card's price (the payment goes
#     through), Exit; then the same new game shows the card open.
#   store_unlock_build_mode.sh ZIBS BUNDLE FAKESERVICES CATALOGUE GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; gles="$5"; keep="$6"
here=$(dirname "$0")
dir=$(mktemp -d)
trap '[ -n "$KEEP_WORK" ] || rm -rf "$dir"' EXIT
fail() { echo "store_unlock_build_mode: $*"; exit 1; }
home() {  # name: a home whose payment service state lets the platform take payments
  mkdir -p "$dir/$1/Library/StoreKit" && cp "$catalogue/state.json" "$dir/$1/Library/StoreKit/"
}
run() {  # home log script frames
  ZIBS_GLES="$gles" "$here/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$dir/$1" "$dir/$2" \
    "$dir/$2.png" "$3" "$4" || { tail -30 "$dir/$2"; fail "run $2 failed"; }
}
# first_start.txt from the telemetry question to the build-mode hint's OK, shifted by SHIFT
# frames, then Buy, the Bed & bath tab, five steps on to the oriental bathtub, its picture.
game() {  # shift name
  sed -n '/^420 touch down/,/^2543 touch up/p' "$here/../../playthrough/scripts/first_start.txt" \
    | awk -v s="$1" '/^[0-9]/ { $1 += s } { print }'
  printf '%s\n' "$((2600 + $1)) touch down 284 160" "$((2603 + $1)) touch up 284 160" \
    "$((2660 + $1)) touch down 366 100" "$((2663 + $1)) touch up 366 100"
  for i in 0 1 2 3 4; do
    printf '%s\n' "$((2740 + 40 * i + $1)) touch down 450 175" "$((2743 + 40 * i + $1)) touch up 450 175"
  done
  echo "$((3000 + $1)) shot $2"
}

# 1. No unlock: the card is locked.
home plain
game 0 bathroom-locked >"$dir/plain.txt"
run plain locked "$dir/plain.txt" 3450
grep -q "store unlock" "$dir/locked" && fail "an unlock was taken without a purchase"
python3 "$here/lock_mark_picture.py" locked "$dir/bathroom-locked.png" || fail "the held-back card shows no lock"

# 2. The store first (the menu's Store button), then the same game: the card is open.
home bought
{
  echo "420 touch down 236 216"; echo "423 touch up 236 216"
  echo "480 touch down 401 255"; echo "483 touch up 401 255"
  echo "1040 touch down 306 300"; echo "1043 touch up 306 300"
  echo "1120 touch down 265 178"; echo "1123 touch up 265 178"
  echo "1400 shot store-unlock-bought"
  echo "1420 touch down 29 21"; echo "1423 touch up 29 21"
  game 1100 bathroom-open | sed '1,2d'
} >"$dir/bought.txt"
run bought open "$dir/bought.txt" 4550
grep -q "store unlock 2007 taken: the furniture of every progress stage is open" "$dir/open" \
  || { grep "store\|alert" "$dir/open" | tail; fail "the unlock was not taken"; }
grep -q "store item 2007 unlocked" "$dir/open" || fail "the store did not mark the unlock delivered"
[ "$(cat "$dir/bought/Documents/unlocks")" = 2007 ] || fail "the game keeps no unlock for 2007"
python3 "$here/lock_mark_picture.py" open "$dir/bathroom-open.png" || fail "the unlock did not open the card"

[ -n "$keep" ] && for shot in bathroom-locked bathroom-open store-unlock-bought; do cp "$dir/$shot.png" "$keep/$shot-es$gles.png"; done
echo "store_unlock_build_mode: locked before the supporter unlock, open after it"
