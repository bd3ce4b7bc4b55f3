#!/bin/sh
# A purchase in headless zibs runs against the local online server (fakeservices with the
# sample data of content/online on a free port chosen here), found through the home's
# online.json, with the simulated payment service's next payment ending as OUTCOME:
#   purchased  the pack downloads and installs, the registry lists it, and the next start
#              loads it: its objects join the game's catalogue
#   failed 2 / cancelled   nothing is granted: no pack folder, no registry entry, no product
# Every service the runs call is answered: no connection warning in either run.
#   online_store.sh ZIBS BUNDLE FAKESERVICES CATALOGUE ONLINE PACKC OUTCOME [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; online="$5"; packc="$6"; outcome="$7"; keep="$8"
here=$(dirname "$0")
store_scripts="$here/../../StoreUI/scripts"
dir=$(mktemp -d)
fake_pid=
trap '[ -n "$fake_pid" ] && kill $fake_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "online_store ($outcome): $*"; exit 1; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start_server() {  # the request log is written when the server stops
  rm -f "$dir/port" "$dir/requests"
  "$fake" --catalogue "$catalogue" --online "$online" --port "$port" --port-file "$dir/port" \
    --log "$dir/requests" 2>"$dir/fake.log" &
  fake_pid=$!
  i=0
  while [ ! -s "$dir/port" ]; do
    i=$((i + 1)); [ $i -gt 200 ] && { cat "$dir/fake.log"; fail "the local server did not start"; }
    sleep 0.1
  done
}
stop_server() { kill $fake_pid; wait $fake_pid; fake_pid=; }
start_server
[ "$(cat "$dir/port")" = "http://127.0.0.1:$port" ] || fail "the server listens on $(cat "$dir/port"), not port $port"

home="$dir/home"
mkdir -p "$home/Library/StoreKit" && cp "$catalogue/state.json" "$home/Library/StoreKit/"
printf '{"directorURL": "http://127.0.0.1:%s"}\n' "$port" >"$home/online.json"
run() {  # name script frames
  "$zibs" --headless --bundle "$bundle" --home "$home" --frames "$3" --script "$2" --screenshot "$dir/$1.png" \
    >"$dir/$1.out" 2>"$dir/$1.log" || { tail -30 "$dir/$1.log"; fail "run $1 failed"; }
  warnings=$(grep -c "Connection Error" "$dir/$1.log")
  [ "$warnings" = 0 ] || { grep "Connection Error" "$dir/$1.log" | head; fail "run $1 logged $warnings connection warnings"; }
}

sed "s/OUTCOME/$outcome/" "$store_scripts/buy_lamp.txt" >"$dir/buy.txt"
run bought "$dir/buy.txt" 1200
stop_server
# The home's setting took the layer to the local server, and the purchase reached the payment.
grep -q '^/director/api/iphone/getDirectionByBundle$' "$dir/requests" || fail "the director was not asked"
grep -q '^/product/api/core/getAvailableItems$' "$dir/requests" || fail "the store's items were not asked"
grep -q 'alert: "" - "Purchasing item..."' "$dir/bought.log" || { tail -40 "$dir/bought.log"; fail "no purchase"; }

registry=$("$packc" --dump "$home/Caches/dlcdata.bin" 2>/dev/null | grep '^registry')
case "$outcome" in
  purchased)
    grep -q 'store item 2003 installed' "$dir/bought.log" || { tail -40 "$dir/bought.log"; fail "the lamp was not installed"; }
    echo "$registry" | grep -q ' 2003\( \|$\)' || fail "the registry does not list 2003: $registry"
    "$packc" --dump "$home/Caches/2003" >"$dir/pack.txt" 2>&1 || fail "the installed pack does not read: $(cat "$dir/pack.txt")"
    grep -q 'object 0: .* model "models/garden_lamp.m3g"' "$dir/pack.txt" || { cat "$dir/pack.txt"; fail "the installed pack has no lamp"; }
    # The next start loads the pack with the others: its objects are in the catalogue.
    : >"$dir/none.txt"
    start_server
    run again "$dir/none.txt" 30
    grep -q 'content pack 2003 "Garden Lamp" loaded at position [0-9]* from Caches' "$dir/again.log" \
      || { grep -i "content pack" "$dir/again.log"; fail "the next start did not load the pack"; }
    grep -q 'content pack .*\(skipped\|refused\|damaged\)' "$dir/again.log" && fail "a pack was refused at the next start"
    ;;
  *)
    grep -q 'store item 2003 installed' "$dir/bought.log" && fail "the lamp was installed"
    [ -e "$home/Caches/2003" ] && fail "a pack folder was written"
    echo "$registry" | grep -q ' 2003\( \|$\)' && fail "the registry lists 2003: $registry"
    grep -q '"2003"\|2003' "$home/Documents/mtxprods" 2>/dev/null && fail "the product was granted"
    ;;
esac
[ -n "$keep" ] && cp "$dir/bought.png" "$keep/store-$(echo "$outcome" | tr ' ' '-').png"
echo "online_store ($outcome): bought against the local server; $( [ "$outcome" = purchased ] && echo installed and loaded next start || echo nothing granted)"
