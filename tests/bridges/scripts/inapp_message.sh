#!/bin/sh
# The menu's in-app message in a headless zibs run whose director is the fake services:
# the services answer the message request with a pending message, the menu asks through
# the store bridge once loaded, and the message alert is on the screen.
#   inapp_message.sh ZIBS BUNDLE FAKESERVICES CATALOGUE GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; gles="$5"; keep="$6"
here=$(dirname "$0")
store_scripts="$here/../../StoreUI/scripts"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The catalogue's replies with the message added.
cp -r "$catalogue" "$dir/catalogue"
python3 - "$dir/catalogue/services.json" <<'PY' || exit 1
import json, sys
services = json.load(open(sys.argv[1]))
services["/m2u/api/core/getMessage"] = {"resultCode": 0, "messageId": "77", "title": "Garden party",
                                        "message": "New garden items are waiting in the store."}
json.dump(services, open(sys.argv[1], "w"))
PY
printf '# Nothing to do: the menu asks for its in-app message once loaded.\n' > "$dir/wait.txt"
mkdir -p "$dir/home/Library/StoreKit" && cp "$catalogue/state.json" "$dir/home/Library/StoreKit/"
ZIBS_GLES="$gles" "$store_scripts/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$dir/catalogue" "$dir/home" \
  "$dir/run.log" "$dir/shot.png" "$dir/wait.txt" 480 \
  || { tail -30 "$dir/run.log"; echo "inapp_message: run failed"; exit 1; }
grep -q '^/m2u/api/core/getMessage' "$dir/run.log.requests" || { cat "$dir/run.log.requests"; echo "inapp_message: no message request"; exit 1; }
grep -q 'alert: "Garden party" - "New garden items are waiting in the store."' "$dir/run.log" \
  || { tail -30 "$dir/run.log"; echo "inapp_message: no message alert"; exit 1; }
[ -n "$keep" ] && cp "$dir/shot.png" "$keep/inapp-message-es$gles.png"
python3 "$here/message_picture.py" "$dir/shot.png" || exit 1
echo "inapp_message: the message alert is on the screen"
