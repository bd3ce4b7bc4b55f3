#!/usr/bin/env python3
"""Checks the buttons of store cards in a landscape screenshot.

card_buttons_picture.py SHOT.png X:Y:FACE...
FACE is "installed" (the grey Installed badge), "install" (the blue Install button) or
"free" (the green Free button); X, Y is the button's centre. Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def kinds(r, g, b):
    if b > 180 and r < 140 and g < 190:
        return "install"
    if g > 150 and r < 100 and b < 120:
        return "free"
    if max(r, g, b) - min(r, g, b) <= 24 and 90 <= r <= 200:
        return "installed"
    return None


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: card_buttons_picture.py SHOT.png X:Y:FACE...")
    w, h, pixel = read_png(sys.argv[1])
    if w <= h:
        sys.exit("%dx%d is not landscape" % (w, h))
    for button in sys.argv[2:]:
        x, y, face = button.split(":")
        x, y = int(x), int(y)
        box = [(i, j) for i in range(x - 25, x + 26) for j in range(y - 7, y + 8)]
        counts = {}
        for i, j in box:
            k = kinds(*pixel(i, j)[:3])
            counts[k] = counts.get(k, 0) + 1
        found = max((k for k in counts if k), key=lambda k: counts[k], default=None)
        if found != face or counts[found] < 0.4 * len(box):
            sys.exit("the button at (%d, %d) is not %s: %s" % (x, y, face, counts))
    print("card buttons: %s" % " ".join(sys.argv[2:]))


main()
