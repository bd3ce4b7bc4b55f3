#!/bin/sh
# Buying the expanded card's item in headless zibs runs against the fake services and the
# simulated payment service.
#  1. The payment goes through: the download starts (the fake services send half the pack
#     and hold on) and the progress alert shows.
#  2. The payment is charged but the run ends before the game finishes it; a second run on
#     that home is handed the transaction again, grants it, finishes it once, and "My Stuff"
#     shows the item owned with Install offered.
#   purchase_runs.sh ZIBS BUNDLE FAKESERVICES CATALOGUE CHECK GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; check="$5"; gles="$6"; keep="$7"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "purchase_runs: $*"; exit 1; }
home() {  # name: a home whose payment service state lets the platform take payments
  mkdir -p "$dir/$1/Library/StoreKit" && cp "$catalogue/state.json" "$dir/$1/Library/StoreKit/"
}
run() {  # home log screenshot script frames [fakeservices flags]
  h="$1"; log="$2"; shot="$3"; script="$4"; frames="$5"; shift 5
  ZIBS_GLES="$gles" "$here/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$dir/$h" \
    "$dir/$log" "$shot" "$script" "$frames" "$@" || { tail -30 "$dir/$log"; fail "run $log failed"; }
}

# 1. Purchased: the pack's second request (the first is the card's screenshot) stalls half-way.
home bought
sed 's/OUTCOME/purchased/' "$here/buy_lamp.txt" >"$dir/purchased.txt"
run bought purchased "$dir/progress.png" "$dir/purchased.txt" 720 --stall /packs/2003.zip
grep -q 'alert: "" - "Downloading item..."' "$dir/purchased" || { tail -40 "$dir/purchased"; fail "no download alert"; }
packs=$(grep -c '^/packs/2003.zip$' "$dir/purchased.requests")
[ "$packs" = 2 ] || fail "the pack was asked $packs times, expected 2 (screenshot, download)"

# 2. Interrupted: the run ends (status 0) when the game finishes the transaction.
home kept
sed 's/OUTCOME/interrupted/' "$here/buy_lamp.txt" >"$dir/interrupted.txt"
run kept interrupted "" "$dir/interrupted.txt" 1200
transaction=$(sed -n 's/.*run interrupted before transaction \(T[0-9]*\) was finished.*/\1/p' "$dir/interrupted")
[ -n "$transaction" ] || { tail -40 "$dir/interrupted"; fail "the run was not interrupted at the finish"; }
run kept again "$dir/mystuff.png" "$here/open_mystuff.txt" 680
handed=$(grep -c "unfinished transaction(s) handed over again" "$dir/again")
[ "$handed" = 1 ] || fail "the second run was handed $handed unfinished transactions, expected 1"
"$check" "$dir/kept" 2003 "$transaction" || fail "the second run did not grant and finish $transaction once"

[ -n "$keep" ] && cp "$dir/progress.png" "$keep/store-progress-es$gles.png" && cp "$dir/mystuff.png" "$keep/store-mystuff-es$gles.png"
python3 "$here/purchase_picture.py" "$dir/progress.png" "$dir/mystuff.png" || exit 1
echo "purchase_runs: download under way with its progress alert; an interrupted purchase granted and finished once next run"
