#!/bin/sh
# The more-games gallery in headless zibs runs against the fake services.
#  1. A phone online: the gallery shows its bars and the page; a tap on the featured game
#     records 30017, which reaches the fake services' tracking post, and the address goes
#     to the system opener after the flush; the offline copy refers to saved images, one
#     for every image served whole.
#  2. A phone offline: the offline alert over the static page.
#  3. A tablet: the page fills the screen with the back button.
#  4. Opened twice in a row: the second gallery shows over the game in the first one's place.
#  5. Left by the page's own back link: the game's menu is on screen again and takes a tap.
#   gallery_runs.sh ZIBS BUNDLE FAKESERVICES CATALOGUE GLES [KEEP_DIR]
zibs="$1"; bundle="$2"; fake="$3"; catalogue="$4"; gles="$5"; keep="$6"
here=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "gallery_runs: $*"; exit 1; }
run() {  # name frames script
  mkdir -p "$dir/$1"
  ZIBS_GLES="$gles" "$here/fake_services_run.sh" "$zibs" "$bundle" "$fake" "$catalogue" "$dir/$1" \
    "$dir/$1.log" "$dir/$1.png" "$3" "$2" || { tail -30 "$dir/$1.log"; fail "run $1 failed"; }
}

ZIBS_DEVICE="networkType=W" run phone 520 "$here/open_gallery.txt"
grep -q '^/frimbo-iphone-gameframe/moregames.jsp$' "$dir/phone.log.requests" || fail "the page was not asked for"
grep -q 'system opener: http://127.0.0.1:[0-9]*/games/open?p=\*\*\*&ft=\*\*\*&cat=\*\*\*' "$dir/phone.log" \
  || { grep -i "gallery\|vxg\|web" "$dir/phone.log" | tail -20; fail "the featured game did not reach the system opener"; }
grep -q '"eventType":"30017"\|30017' "$dir/phone.log.bodies" || fail "30017 did not reach the fake services"
python3 - "$dir/phone" "$dir/phone.log.requests" <<'PY' || exit 1
import hashlib, json, os, re, sys
home, requests = sys.argv[1], sys.argv[2]
archive = json.load(open(os.path.join(home, "Caches", "cachedPage")))
page = archive["$root"]
names = set(re.findall(r"images/([0-9A-F]{32})", page))
folder = os.path.join(home, "Caches", "images")
saved = set(os.listdir(folder)) if os.path.isdir(folder) else set()
if not names:
    sys.exit("gallery_runs: the cached page refers to no saved image")
whole = [n for n in names if n in saved]
missing = [n for n in names if n not in saved]
# The 404 and the empty image are never saved; every other reference has its file.
if len(whole) != 3 or len(missing) != 2:
    sys.exit("gallery_runs: %d referenced images saved, %d not (expected 3 and 2)" % (len(whole), len(missing)))
for n in whole:
    if os.path.getsize(os.path.join(folder, n)) == 0:
        sys.exit("gallery_runs: image %s is empty" % n)
print("gallery_runs: cached page refers to %d saved images" % len(whole))
PY

ZIBS_DEVICE="networkType=N" run offline 240 "$here/open_gallery.txt"
grep -q 'alert: "" - "No network connection' "$dir/offline.log" || { tail -20 "$dir/offline.log"; fail "no offline alert"; }
ZIBS_DEVICE="networkType=W idiom=tablet screenWidth=768 screenHeight=1024" run tablet 300 "$here/open_gallery.txt"
ZIBS_DEVICE="networkType=W" run twice 420 "$here/open_gallery_twice.txt"
ZIBS_DEVICE="networkType=W" run left 520 "$here/leave_gallery.txt"

[ -n "$keep" ] && for n in phone offline tablet twice left; do cp "$dir/$n.png" "$keep/gallery-$n-es$gles.png"; done
python3 "$here/gallery_picture.py" "$dir/phone.png" "$dir/offline.png" "$dir/tablet.png" "$dir/twice.png" \
  "$dir/left.png" || exit 1
echo "gallery_runs: bars and page, featured game reported and opened, offline alert, tablet page, opened twice, left"
