#!/usr/bin/env python3
"""Checks the pictures of the headless purchase runs (scripts/purchase_runs.sh).

purchase_picture.py PROGRESS.png MYSTUFF.png
PROGRESS: landscape, the progress alert in the middle (a light box with text) whose green
fill bar is part-way: some green, and grey track still to its right. MYSTUFF: landscape,
no alert, the blue "Install" face of the owned item. Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def near(pixel, rgb, tolerance=40):
    return all(abs(pixel[i] - rgb[i]) <= tolerance for i in range(3))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: purchase_picture.py PROGRESS.png MYSTUFF.png")
    (w, h, progress), (w2, h2, mystuff) = [read_png(p) for p in sys.argv[1:]]
    if w <= h or w2 <= h2:
        sys.exit("the pictures are not landscape (%dx%d, %dx%d)" % (w, h, w2, h2))
    cx, cy = w // 2, h // 2
    box = [(x, y) for y in range(cy - 60, cy + 40, 2) for x in range(cx - 120, cx + 120, 2)]
    light = sum(1 for x, y in box if min(progress(x, y)) >= 230) / len(box)
    if light < 0.6:
        sys.exit("progress: no light alert box in the middle (%.2f light)" % light)
    green = [(x, y) for y in range(cy - 80, cy + 60) for x in range(cx - 140, cx + 140)
             if near(progress(x, y), (0x3C, 0xC8, 0x5A))]
    track = [(x, y) for y in range(cy - 80, cy + 60) for x in range(cx - 140, cx + 140)
             if near(progress(x, y), (0x50, 0x5A, 0x66), 20)]
    if len(green) < 100:
        sys.exit("progress: the fill bar shows no progress (%d green pixels)" % len(green))
    if not track or max(x for x, _ in track) <= max(x for x, _ in green):
        sys.exit("progress: the fill bar is full or has no track beside it")
    blue = sum(1 for y in range(0, h2) for x in range(0, w2) if near(mystuff(x, y), (0x2C, 0x6F, 0xD0), 30))
    if blue < 300:
        sys.exit("mystuff: no Install face (%d blue pixels)" % blue)
    print("purchase pictures: progress box %.2f light, %d green of the bar; Install face %d pixels" %
          (light, len(green), blue))


main()
