#!/usr/bin/env python3
"""Checks the pictures of the gallery runs (scripts/gallery_runs.sh).

gallery_picture.py PHONE.png OFFLINE.png TABLET.png [TWICE.png LEFT.png]
PHONE, and TWICE (the gallery opened a second time over the first): portrait, the dark blue top bar, the dark category bar at the bottom with the first
("you") button pressed in blue, and the white page panel between them with dark text.
OFFLINE: portrait, the alert's light box in the middle over a dimmed page. TABLET:
landscape 1024 wide, a white page from the top edge, the back button at the top left.
LEFT (the gallery left by its back link, the menu tapped): the game's landscape menu again,
blue sky across the top and no white page.
Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def share(pixel, x0, y0, x1, y1, test):
    n = hit = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            n += 1
            hit += test(pixel(x, y))
    return hit / n


dark = lambda p: max(p) < 110  # noqa: E731
white = lambda p: min(p) >= 235  # noqa: E731
blue = lambda p: p[2] > 150 and p[2] > p[0] + 60  # noqa: E731
bar = lambda p: max(p) < 160 and p[2] > p[0] + 20  # noqa: E731


def check_phone(name, w, h, phone):
    if w >= h:
        sys.exit("%s: %dx%d is not portrait" % (name, w, h))
    if share(phone, 50, 2, w - 50, 40, bar) < 0.5:
        sys.exit("%s: no dark top bar" % name)
    if share(phone, 0, h - 48, w, h - 2, dark) < 0.4:
        sys.exit("%s: no dark category bar" % name)
    if share(phone, 0, h - 48, w // 5, h - 2, blue) < 0.1:
        sys.exit("%s: the first category is not pressed" % name)
    if share(phone, 0, h // 2, w, h - 60, white) < 0.9:
        sys.exit("%s: no white page panel" % name)
    if share(phone, 0, 50, w, 200, dark) < 0.01:
        sys.exit("%s: no text on the page" % name)


def check_left(w, h, menu):
    if w <= h:
        sys.exit("left: %dx%d is not the game's landscape screen" % (w, h))
    sky = lambda p: p[2] > p[0] + 25  # noqa: E731
    if share(menu, 0, 0, w, h // 6, sky) < 0.7:
        sys.exit("left: no blue sky across the top")
    if share(menu, 0, 0, w, h, white) > 0.3:
        sys.exit("left: a white page is still shown")


def main():
    if len(sys.argv) not in (4, 6):
        sys.exit("usage: gallery_picture.py PHONE.png OFFLINE.png TABLET.png [TWICE.png LEFT.png]")
    (w, h, phone), (w2, h2, offline), (w3, h3, tablet) = [read_png(p) for p in sys.argv[1:4]]
    if not (w2 < h2 and w3 > h3):
        sys.exit("orientations: offline %dx%d, tablet %dx%d" % (w2, h2, w3, h3))
    check_phone("phone", w, h, phone)
    if len(sys.argv) == 6:
        check_phone("twice", *read_png(sys.argv[4]))
        check_left(*read_png(sys.argv[5]))
    if share(offline, w2 // 2 - 100, h2 // 2 - 30, w2 // 2 + 100, h2 // 2 + 30, white) < 0.6:
        sys.exit("offline: no alert box in the middle")
    if share(offline, 0, h2 - 100, w2, h2 - 60, white) > 0.1:
        sys.exit("offline: the page behind the alert is not dimmed")
    if share(tablet, 200, 0, w3, h3, white) < 0.9:
        sys.exit("tablet: the page does not fill the screen")
    if share(tablet, 5, 30, 60, 60, blue) < 0.3:
        sys.exit("tablet: no back button at the top left")
    print("gallery pictures: phone bars and page, offline alert, tablet page with back button%s"
          % (", opened twice, left for the menu" if len(sys.argv) == 6 else ""))


main()
