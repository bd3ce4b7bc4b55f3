#!/usr/bin/env python3
"""Finds the alert in an xwd capture of the zibs window.

Prints "X Y" (the OK button's centre in window pixels) and exits 0 when the capture
shows a light box centred on the window over a dimmed backdrop, with dark text and a
blue button in it; exits 1 with the reason otherwise."""
import struct
import sys


def read_xwd(path):
    data = open(path, "rb").read()
    header_size = struct.unpack(">I", data[:4])[0]
    v = struct.unpack(">25I", data[:100])
    width, height, byte_order, bpp, bpl, ncolors = v[4], v[5], v[7], v[11], v[12], v[19]
    if bpp != 32:
        sys.exit("capture: %d bits per pixel, expected 32" % bpp)
    offset = header_size + ncolors * 12

    def pixel(x, y):
        at = offset + y * bpl + x * 4
        b0, b1, b2, b3 = data[at:at + 4]
        # LSB first: blue, green, red, pad; MSB first: pad, red, green, blue.
        return (b2, b1, b0) if byte_order == 0 else (b1, b2, b3)

    return width, height, pixel


def main():
    width, height, pixel = read_xwd(sys.argv[1])
    cx, cy = width // 2, height // 2
    light = lambda p: min(p) >= 0xF0
    rows = [y for y in range(height) if light(pixel(cx, y))]
    cols = [x for x in range(width) if light(pixel(x, cy))]
    if not rows or not cols:
        sys.exit("no light box on the middle lines")
    top, bottom, left, right = rows[0], rows[-1], cols[0], cols[-1]
    if abs((top + bottom) / 2 - cy) > 3 or abs((left + right) / 2 - cx) > 3 or bottom - top < 100:
        sys.exit("the box %s is not centred" % ((left, top, right, bottom),))
    # The backdrop dims whatever the game shows: no channel stays bright.
    if max(pixel(5, 5)) > 0xA0:
        sys.exit("the backdrop at (5, 5) is not dimmed: %s" % (pixel(5, 5),))
    dark = blue = 0
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            r, g, b = pixel(x, y)
            if y < bottom - 44 and max(r, g, b) < 0x60:
                dark += 1
            if y > bottom - 44 and b > 0xC0 and r < 0x80:
                blue += 1
    if dark < 400 or blue < 40:
        sys.exit("text %d and button %d pixels: too few" % (dark, blue))
    print(cx, bottom - 22)


main()
