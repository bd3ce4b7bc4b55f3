#!/usr/bin/env python3
"""Checks the pickers' pictures (scripts/picker_runs.sh).

picker_picture.py PHOTO.png MUSIC.png PICKED.png
PHOTO: portrait, the photo picker's light title bar over a white panel with three photo
thumbnails (a colourful one first, the black-and-white tiles third). MUSIC: landscape, the
music picker's title bar, three song rows with dark titles and grey separators. PICKED: the
game again (no picker bar). Exits 0, or 1 with the reason."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "app", "scripts"))
from pictures import read_png  # noqa: E402


def near(p, rgb, tolerance=12):
    return all(abs(p[i] - rgb[i]) <= tolerance for i in range(3))


BAR = (0xF2, 0xF2, 0xF4)


def bar_share(w, pixel):
    cells = [(x, 8) for x in range(0, w, 4)] + [(x, 34) for x in range(0, w // 3, 4)]
    return sum(1 for x, y in cells if near(pixel(x, y), BAR)) / len(cells)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: picker_picture.py PHOTO.png MUSIC.png PICKED.png")
    w, h, pixel = read_png(sys.argv[1])
    if w >= h:
        sys.exit("photo picker: %dx%d is not portrait" % (w, h))
    if bar_share(w, pixel) < 0.6:
        sys.exit("photo picker: no title bar (%.2f)" % bar_share(w, pixel))
    thumbs = [(4 + 79 * i, 48) for i in range(3)]
    colours = set()
    for x, y in [(thumbs[0][0] + dx, thumbs[0][1] + dy) for dx in range(5, 70, 8) for dy in range(5, 70, 8)]:
        colours.add(tuple(c // 32 for c in pixel(x, y)[:3]))
    if len(colours) < 8:
        sys.exit("photo picker: the first thumbnail is not a photo (%d colours)" % len(colours))
    tiles = [pixel(thumbs[2][0] + dx, thumbs[2][1] + dy) for dx in range(2, 73, 3) for dy in range(2, 73, 3)]
    black = sum(1 for p in tiles if max(p[:3]) < 60)
    white = sum(1 for p in tiles if min(p[:3]) > 200)
    if black < 50 or white < 50:
        sys.exit("photo picker: the third thumbnail is not the tiles (%d black, %d white)" % (black, white))
    body = [pixel(x, y) for x in range(0, w, 8) for y in range(h // 2, h, 8)]
    if sum(1 for p in body if min(p[:3]) > 245) / len(body) < 0.95:
        sys.exit("photo picker: the panel below the photos is not white")

    w, h, pixel = read_png(sys.argv[2])
    if w <= h:
        sys.exit("music picker: %dx%d is not landscape" % (w, h))
    if bar_share(w, pixel) < 0.6:
        sys.exit("music picker: no title bar (%.2f)" % bar_share(w, pixel))
    for row in range(3):
        top = 44 + 44 * row
        dark = sum(1 for x in range(w // 3, 2 * w // 3) for y in range(top + 8, top + 36) if max(pixel(x, y)[:3]) < 100)
        if dark < 60:
            sys.exit("music picker: row %d has no title (%d dark pixels)" % (row, dark))
        line = [pixel(x, top + 43) for x in range(40, w - 40, 8)]
        if sum(1 for p in line if near(p, (0xC8, 0xC7, 0xCC), 20)) / len(line) < 0.8:
            sys.exit("music picker: no separator under row %d" % row)

    w, h, pixel = read_png(sys.argv[3])
    if w <= h:
        sys.exit("after the picks: %dx%d is not the landscape game" % (w, h))
    if bar_share(w, pixel) > 0.2:
        sys.exit("after the picks: a picker is still on the screen")
    print("picker pictures: photo grid and song rows drawn, the game back after the picks")


main()
