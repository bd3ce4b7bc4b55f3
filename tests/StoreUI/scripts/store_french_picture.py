#!/usr/bin/env python3
"""Checks the store opened in French over the game (scripts/store_alert.sh).

store_french_picture.py STORE.png RES_DIR
STORE: the loaded store, landscape, in French. Its exit button (50 by 33 at 5, 5) and the
free button of the second card (50 by 24 at 107, 149) must show the bundle's French
pictures (RES_DIR/store_exit_fr.png, store_free_fr.png): inside their rounded edges they
are nearer those than the English ones by a clear margin. Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def distance(shot, picture, x0, y0):
    """The mean channel difference between the picture's inside and the shot at x0, y0."""
    w, h, pixel = picture
    total = count = 0
    for y in range(4, h - 4):
        for x in range(4, w - 4):
            a, b = shot(x0 + x, y0 + y), pixel(x, y)
            total += sum(abs(a[i] - b[i]) for i in range(3))
            count += 3
    return total / count


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: store_french_picture.py STORE.png RES_DIR")
    w, h, shot = read_png(sys.argv[1])
    if w <= h:
        sys.exit("%s: %dx%d is not landscape" % (sys.argv[1], w, h))
    res = sys.argv[2]
    for stem, x, y in (("store_exit", 5, 5), ("store_free", 107, 149)):
        french = distance(shot, read_png(os.path.join(res, stem + "_fr.png")), x, y)
        english = distance(shot, read_png(os.path.join(res, stem + ".png")), x, y)
        if not (french < 12 and english > french + 8):
            sys.exit("%s: not the French picture (%.1f from it, %.1f from the English one)" % (stem, french, english))
        print("store in French: %s %.1f from the French picture, %.1f from the English one" % (stem, french, english))


main()
