#!/usr/bin/env python3
"""Tells whether the centre card of build mode's catalogue (the landscape picture) shows the
lock mark: the padlock is the only neutral grey on the light card.

lock_mark_picture.py locked|open SHOT.png. Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def main():
    want, path = sys.argv[1], sys.argv[2]
    w, h, pixel = read_png(path)
    if (w, h) != (568, 320):
        print("%s: %dx%d, not the 568x320 landscape picture" % (path, w, h))
        return 1
    grey = 0
    for y in range(115, 180):
        for x in range(245, 315):
            r, g, b = pixel(x, y)[:3]
            grey += max(r, g, b) - min(r, g, b) < 20 and 70 < r < 200
    # The mark is about 1100 such pixels; an open card's model has next to none.
    if want == "locked" and grey < 600:
        print("%s: no lock mark on the centre card (%d grey pixels)" % (path, grey))
        return 1
    if want == "open" and grey > 100:
        print("%s: the centre card still shows the lock mark (%d grey pixels)" % (path, grey))
        return 1
    return 0


sys.exit(main())
