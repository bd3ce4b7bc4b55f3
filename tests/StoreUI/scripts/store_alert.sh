#!/bin/sh
# The store opened by its link in a headless zibs run whose director is the fake services:
# while the item list is held back the loading alert is on the screen; with every reply
# served the chain asks for items, categories, thumbs, tickers and the banner in that order
# and the alert goes. With the device in French the store's buttons show the French pictures
# and its products and categories have their French names.
#   store_alert.sh ZIBS BUNDLE FAKESERVICES CATALOGUE GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; gles="$5"; keep="$6"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
run() {  # name frames [--hold PATH]   (SCRIPT: another script than open_store.txt)
  name="$1"; frames="$2"; shift 2
  # The home holds the payment service's state: the platform can take payments.
  mkdir -p "$dir/$name/Library/StoreKit" && cp "$catalogue/state.json" "$dir/$name/Library/StoreKit/"
  ZIBS_GLES="$gles" "$here/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$dir/$name" \
    "$dir/$name.log" "$dir/$name.png" "${SCRIPT:-$here/open_store.txt}" "$frames" "$@" \
    || { tail -30 "$dir/$name.log"; echo "store_alert: run $name failed"; exit 1; }
}
run loading 240 --hold /product/api/core/getAvailableItems
grep -q 'alert: "" - "Loading items..."' "$dir/loading.log" || { tail -30 "$dir/loading.log"; echo "store_alert: no loading alert"; exit 1; }
run loaded 600

# The chain's requests in order, each once (the first run's are held or never made).
chain=$(grep -E '^/(product/api/core/(getAvailableItems|getMTXGameCategories)|m2u/api/core/(getBanners|getTickers|getBanner))$' \
  "$dir/loaded.log.requests" | tr '\n' ' ')
want="/product/api/core/getAvailableItems /product/api/core/getMTXGameCategories /m2u/api/core/getBanners /m2u/api/core/getTickers /m2u/api/core/getBanner "
if [ "$chain" != "$want" ]; then
  cat "$dir/loaded.log.requests"; echo "store_alert: chain was: $chain"; exit 1
fi
[ -n "$keep" ] && cp "$dir/loading.png" "$dir/loaded.png" "$keep/"
python3 "$here/store_picture.py" "$dir/loading.png" "$dir/loaded.png" || exit 1
python3 "$here/store_french_picture.py" "$dir/loaded.png" "$bundle/res" >/dev/null 2>&1 \
  && { echo "store_alert: the English store passes for French"; exit 1; }
ZIBS_DEVICE="preferredLanguages=fr" run french 600
[ -n "$keep" ] && cp "$dir/french.png" "$keep/store-french-es$gles.png"
python3 "$here/store_french_picture.py" "$dir/french.png" "$bundle/res" || exit 1
SCRIPT="$here/store_french_texts.txt" ZIBS_DEVICE="preferredLanguages=fr" run french-texts 600
if grep -q 'nothing called' "$dir/french-texts.log"; then
  grep 'nothing called' "$dir/french-texts.log"; echo "store_alert: the French store lacks its French texts"; exit 1
fi
[ -n "$keep" ] && cp "$dir/loading.png" "$keep/store-loading-es$gles.png" && cp "$dir/loaded.png" "$keep/store-loaded-es$gles.png"
echo "store_alert: loading alert shown, chain in order, alert gone; French buttons and texts in French"
