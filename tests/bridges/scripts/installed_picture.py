#!/usr/bin/env python3
"""Checks the expanded store card after a purchase (scripts/purchase_installed.sh).

installed_picture.py SHOT.png
Landscape, the expanded third card's button is the grey Installed badge (not a blue price
or green Free button). Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: installed_picture.py SHOT.png")
    w, h, pixel = read_png(sys.argv[1])
    if w <= h:
        sys.exit("%dx%d is not landscape" % (w, h))
    box = [(x, y) for x in range(235, 296) for y in range(171, 186)]
    grey = sum(1 for x, y in box if all(abs(a - b) <= 12 for a, b in zip(pixel(x, y)[:3], (106, 116, 128))))
    coloured = sum(1 for x, y in box if (pixel(x, y)[2] > 180 and pixel(x, y)[0] < 100)
                   or (pixel(x, y)[1] > 150 and pixel(x, y)[0] < 100))
    if grey < 0.5 * len(box) or coloured > 10:
        sys.exit("the card's button is not the Installed badge (%d grey, %d coloured of %d)" % (grey, coloured, len(box)))
    print("installed picture: the card shows the Installed badge (%d of %d grey)" % (grey, len(box)))


main()
