#!/usr/bin/env python3
"""Checks the pictures of the gallery runs (scripts/gallery_runs.sh).

gallery_picture.py PHONE.png OFFLINE.png TABLET.png
PHONE: portrait, the dark blue top bar, the dark category bar at the bottom with the first
("you") button pressed in blue, and the white page panel between them with dark text.
OFFLINE: portrait, the alert's light box in the middle over a dimmed page. TABLET:
landscape 1024 wide, a white page from the top edge, the back button at the top left.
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


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: gallery_picture.py PHONE.png OFFLINE.png TABLET.png")
    (w, h, phone), (w2, h2, offline), (w3, h3, tablet) = [read_png(p) for p in sys.argv[1:]]
    if not (w < h and w2 < h2 and w3 > h3):
        sys.exit("orientations: phone %dx%d, offline %dx%d, tablet %dx%d" % (w, h, w2, h2, w3, h3))
    dark = lambda p: max(p) < 110  # noqa: E731
    white = lambda p: min(p) >= 235  # noqa: E731
    blue = lambda p: p[2] > 150 and p[2] > p[0] + 60  # noqa: E731
    bar = lambda p: max(p) < 160 and p[2] > p[0] + 20  # noqa: E731
    if share(phone, 50, 2, w - 50, 40, bar) < 0.5:
        sys.exit("phone: no dark top bar")
    if share(phone, 0, h - 48, w, h - 2, dark) < 0.4:
        sys.exit("phone: no dark category bar")
    if share(phone, 0, h - 48, w // 5, h - 2, blue) < 0.1:
        sys.exit("phone: the first category is not pressed")
    if share(phone, 0, h // 2, w, h - 60, white) < 0.9:
        sys.exit("phone: no white page panel")
    if share(phone, 0, 50, w, 200, dark) < 0.01:
        sys.exit("phone: no text on the page")
    if share(offline, w2 // 2 - 100, h2 // 2 - 30, w2 // 2 + 100, h2 // 2 + 30, white) < 0.6:
        sys.exit("offline: no alert box in the middle")
    if share(offline, 0, h2 - 100, w2, h2 - 60, white) > 0.1:
        sys.exit("offline: the page behind the alert is not dimmed")
    if share(tablet, 200, 0, w3, h3, white) < 0.9:
        sys.exit("tablet: the page does not fill the screen")
    if share(tablet, 5, 30, 60, 60, blue) < 0.3:
        sys.exit("tablet: no back button at the top left")
    print("gallery pictures: phone bars and page, offline alert, tablet page with back button")


main()
