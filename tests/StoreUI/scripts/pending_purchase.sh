#!/bin/sh
# A purchase paid but not finished when the last run ended: the next run's observer hears it
# again once the catalogue lists the product, grants it, writes the grant and finishes it;
# a third run finds nothing to hand over and the item stays granted.
#   pending_purchase.sh ZIBS BUNDLE FAKESERVICES CATALOGUE CHECK
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; check="$5"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
home="$dir/home"
mkdir -p "$home/Library/StoreKit"
python3 - "$catalogue/state.json" "$home/Library/StoreKit/state.json" <<'PY' || exit 1
import json, sys
state = json.load(open(sys.argv[1]))
state["transactions"] = [{"id": "T9", "product": "com.qz.mtx.2001", "state": "purchased"}]
state["nextTransaction"] = 10
json.dump(state, open(sys.argv[2], "w"))
PY
for run in 1 2; do
  "$here/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$home" "$dir/log$run" "" \
    "$here/open_store.txt" 600 || { cat "$dir/log$run"; echo "pending_purchase: run $run failed"; exit 1; }
  handed=$(grep -c "unfinished transaction(s) handed over again" "$dir/log$run")
  want=$([ $run = 1 ] && echo 1 || echo 0)
  if [ "$handed" != "$want" ]; then
    grep -E "storekit|store" "$dir/log$run" | tail -40
    echo "pending_purchase: run $run was handed $handed unfinished transactions, expected $want"; exit 1
  fi
  "$check" "$home" 2001 T9 || { grep -E "Transaction|Product" "$dir/log$run" | tail -40; exit 1; }
done
echo "pending_purchase: granted and finished once; nothing handed over again"
