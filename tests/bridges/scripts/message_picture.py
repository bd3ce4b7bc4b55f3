#!/usr/bin/env python3
"""Checks the menu's in-app message picture (scripts/inapp_message.sh).

message_picture.py SHOT.png
Landscape, the message alert in the middle: a light box across the centre with dark title
and text and the blue Cancel button, the menu dimmed around it. Exits 0, or 1 with the
reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: message_picture.py SHOT.png")
    w, h, pixel = read_png(sys.argv[1])
    if w <= h:
        sys.exit("%dx%d is not landscape" % (w, h))
    cx, cy = w // 2, h // 2
    box = (cx - 120, cy - 60, cx + 120, cy + 60)
    cells = [(x, y) for y in range(box[1], box[3], 2) for x in range(box[0], box[2], 2)]
    light = sum(1 for x, y in cells if min(pixel(x, y)) >= 230) / len(cells)
    if light < 0.7:
        sys.exit("no light alert box in the middle (%.2f light)" % light)
    dark = sum(1 for x in range(box[0], box[2]) for y in range(box[1], cy + 10) if max(pixel(x, y)) < 100)
    if dark < 150:
        sys.exit("no title and text on the alert (%d dark pixels)" % dark)
    blue = sum(1 for x in range(box[0], box[2]) for y in range(cy + 10, box[3])
               if pixel(x, y)[2] > 180 and pixel(x, y)[0] < 100)
    if blue < 40:
        sys.exit("no blue button on the alert (%d blue pixels)" % blue)
    corner = [sum(pixel(x, y)[:3]) / 3 for y in range(0, h // 4, 4) for x in range(0, w // 4, 4)]
    if sum(corner) / len(corner) > 150:
        sys.exit("the menu around the alert is not dimmed (%.0f)" % (sum(corner) / len(corner)))
    print("message picture: alert box %.2f light, %d dark and %d blue pixels" % (light, dark, blue))


main()
