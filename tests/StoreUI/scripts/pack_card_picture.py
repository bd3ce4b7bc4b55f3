#!/usr/bin/env python3
"""Checks the first card of build mode's catalogue list in a landscape screenshot: a content
pack's tag in its top right corner and a model picture in its middle.

pack_card_picture.py SHOT.png... Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def far(p, q, d):
    return sum(abs(p[i] - q[i]) for i in range(3)) > d


def check(path):
    w, h, pixel = read_png(path)
    if (w, h) != (568, 320):
        return "%s: %dx%d, not the 568x320 landscape picture" % (path, w, h)
    # The tag: a round badge of one saturated colour, a light plus across it, in the card's
    # top right corner.
    box = [pixel(x, y)[:3] for x in range(341, 352) for y in range(94, 105)]
    saturated = [p for p in box if max(p) - min(p) > 60]
    colour = max(saturated, key=lambda c: sum(1 for p in saturated if not far(p, c, 30))) if saturated else None
    same = sum(1 for p in box if colour and not far(p, colour, 30))
    light = sum(1 for p in box if min(p) > 230 and far(p, pixel(205, 150)[:3], 10))
    if same < 40 or light < 10:
        return "%s: no pack tag (%d of 121 like %s, %d light)" % (path, same, colour, light)
    # The model picture between the card's top and its name: an empty picture leaves the
    # card's own background there.
    background = pixel(205, 150)[:3]
    drawn = sum(1 for x in range(210, 335) for y in range(100, 205) if far(pixel(x, y)[:3], background, 60))
    if drawn < 300:
        return "%s: the card's model picture is empty (%d pixels drawn)" % (path, drawn)
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: pack_card_picture.py SHOT.png...")
    faults = [f for f in (check(p) for p in sys.argv[1:]) if f]
    sys.exit("\n".join(faults) if faults else 0)


if __name__ == "__main__":
    main()
