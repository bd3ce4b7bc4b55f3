#!/bin/sh
# A purchase that ends installed, in headless zibs runs against the fake services (which
# serve the garden lamp, 2003, as a real content pack) and the simulated payment service:
#  1. The store's link, Buy Now on the lamp, the payment goes through: the pack downloads,
#     the store bridge installs it, the registry lists 2003 and the card shows Installed.
#  2. A second run on that home loads the pack at start and the store's card still shows
#     Installed.
#   purchase_installed.sh ZIBS BUNDLE FAKESERVICES CATALOGUE PACKC GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; packc="$5"; gles="$6"; keep="$7"
here=$(dirname "$0")
store_scripts="$here/../../StoreUI/scripts"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "purchase_installed: $*"; exit 1; }
mkdir -p "$dir/home/Library/StoreKit" && cp "$catalogue/state.json" "$dir/home/Library/StoreKit/"
run() {  # name script frames
  ZIBS_GLES="$gles" "$store_scripts/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$dir/home" \
    "$dir/$1.log" "$dir/$1.png" "$2" "$3" || { tail -30 "$dir/$1.log"; fail "run $1 failed"; }
}
sed 's/OUTCOME/purchased/' "$store_scripts/buy_lamp.txt" >"$dir/buy.txt"
run bought "$dir/buy.txt" 1200
grep -q 'store item 2003 installed' "$dir/bought.log" || { tail -40 "$dir/bought.log"; fail "the lamp was not installed"; }
"$packc" --dump "$dir/home/Caches/dlcdata.bin" | grep -q '^registry.* 2003$\|^registry.* 2003 ' \
  || { "$packc" --dump "$dir/home/Caches/dlcdata.bin"; fail "the registry does not list 2003"; }
[ -e "$dir/home/Documents/dlc_content.zip" ] && fail "the downloaded archive was left behind"
run again "$store_scripts/open_store.txt" 700
grep -q 'content pack 2003 "Garden Lamp" loaded' "$dir/again.log" || { grep -i "content pack" "$dir/again.log"; fail "the second run did not load the pack"; }
[ -n "$keep" ] && cp "$dir/bought.png" "$keep/installed-bought-es$gles.png" && cp "$dir/again.png" "$keep/installed-again-es$gles.png"
python3 "$here/installed_picture.py" "$dir/bought.png" && python3 "$here/installed_picture.py" "$dir/again.png" || exit 1
echo "purchase_installed: bought, downloaded, installed and listed; loaded by the next run"
