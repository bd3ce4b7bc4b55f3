#!/usr/bin/env python3
"""Checks the pictures of the store opened over the game (scripts/store_alert.sh).

store_picture.py LOADING.png LOADED.png
LOADING: landscape, with the store's message alert in the middle: a light box across the
centre, dark text on it, the game dimmed around it. LOADED: the same run with every reply
served: no box, the game not dimmed. Exits 0, or 1 with the reason."""
import os
import sys

# The PNG reader of the platform's picture checks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def light_share(pixel, x0, y0, x1, y1):
    """The share of near-white pixels in the rectangle."""
    light = total = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            total += 1
            light += min(pixel(x, y)) >= 230
    return light / total


def brightness(pixel, x0, y0, x1, y1):
    values = [sum(pixel(x, y)) / 3 for y in range(y0, y1, 4) for x in range(x0, x1, 4)]
    return sum(values) / len(values)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: store_picture.py LOADING.png LOADED.png")
    pictures = [read_png(p) for p in sys.argv[1:]]
    for (w, h, _), path in zip(pictures, sys.argv[1:]):
        if w <= h:
            sys.exit("%s: %dx%d is not landscape" % (path, w, h))
    (w, h, loading), (_, _, loaded) = pictures
    cx, cy = w // 2, h // 2
    # The alert's box: its message, indicator and Cancel button across the middle.
    box = (cx - 120, cy - 60, cx + 120, cy + 40)
    if light_share(loading, *box) < 0.8:
        sys.exit("loading: no light alert box in the middle (%.2f light)" % light_share(loading, *box))
    dark_text = sum(1 for y in range(box[1], box[3]) for x in range(box[0], box[2]) if max(loading(x, y)) < 120)
    if dark_text < 40:
        sys.exit("loading: no text on the alert box (%d dark pixels)" % dark_text)
    if light_share(loaded, *box) > 0.5:
        sys.exit("loaded: the alert box is still there (%.2f light)" % light_share(loaded, *box))
    # Outside the box the game is dimmed while the alert shows.
    corner = (0, 0, w // 4, h // 4)
    if not brightness(loading, *corner) < brightness(loaded, *corner) - 10:
        sys.exit("loading: the game behind the alert is not dimmed (%.0f against %.0f)" %
                 (brightness(loading, *corner), brightness(loaded, *corner)))
    # The loaded store: the exit button's red face at the top left, the third card open with
    # its 170-point screenshot (one colour across, where collapsed cards have 88-point
    # columns), the red badge of "New" in the category bar.
    r, g, b = loaded(10, 10)
    if not (r > 120 and r > g + 40 and r > b + 40):
        sys.exit("loaded: no exit button at the top left (%d,%d,%d)" % (r, g, b))
    run = best = 0
    for x in range(0, w):
        picture, behind = loaded(x, 120), loaded(x, 250)
        run = run + 1 if max(abs(picture[i] - behind[i]) for i in range(3)) > 40 else 0
        best = max(best, run)
    if best < 150:
        sys.exit("loaded: no card is open (the widest picture at y 120 is %d wide)" % best)
    red = sum(1 for x in range(111, 131) for y in range(276, 296)
              if loaded(x, y)[0] > 150 and loaded(x, y)[1] < 90 and loaded(x, y)[2] < 90)
    if red < 100:
        sys.exit("loaded: no badge on New (%d red pixels)" % red)
    print("store pictures: alert box %.2f light with text, gone after loading; game dimmed %.0f -> %.0f" %
          (light_share(loading, *box), brightness(loading, *corner), brightness(loaded, *corner)))


main()
