#!/usr/bin/env python3
"""Checks what a picture of zibs shows:   pictures.py alert|views|start PICTURE

Reads a PNG (8-bit RGB or RGBA, as zibs --screenshot writes) or an xwd window capture.
  alert  the low-storage alert: a light box centred over a dimmed backdrop, with dark
         text and a blue button; prints "X Y", the OK button's centre in pixels.
  views  the views test screen's long list, scrolled (scripts/views.txt): landscape, the
         navigation bar's light grey across the top and white rows parted by thin grey
         lines below it.
  start  a drawn frame of the start (the loading screen or the menu): landscape, blue
         sky or backdrop across the top, and a picture of many colours, not one.
Exits 0 when the picture shows it, 1 with the reason otherwise."""
import struct
import sys
import zlib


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


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    at, idat, width = 8, b"", 0
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                sys.exit("PNG form %d/%d/%d not read here" % (depth, colour, interlace))
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b, c = prev[x], prev[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line

    def pixel(x, y):
        at = x * channels
        return tuple(rows[y][at:at + 3])

    return width, height, pixel


def check_alert(width, height, pixel):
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


def check_views(width, height, pixel):
    if width <= height:
        sys.exit("the picture %dx%d is not landscape" % (width, height))
    unit = height / 320.0
    grey = lambda p: 0xC0 < p[0] < 0xFA and abs(p[0] - p[1]) < 12 and abs(p[0] - p[2]) < 16
    bar = pixel(width // 2, int(4 * unit))
    if not grey(bar):
        sys.exit("no light grey bar at the top: %s" % (bar,))
    x = int(400 * unit)
    white = separators = 0
    for y in range(int(50 * unit), height):
        p = pixel(x, y)
        white += p == (255, 255, 255)
        separators += grey(p) and not grey(pixel(x, y - 1))
    if white < (height - 50 * unit) * 0.85 or not 5 <= separators <= 7:
        sys.exit("rows: %d white pixels, %d separators" % (white, separators))
    print("views picture: bar, %d separators" % separators)


def check_start(width, height, pixel):
    if width <= height:
        sys.exit("the picture %dx%d is not landscape" % (width, height))
    top = [pixel(x, y) for y in range(0, height // 5, 4) for x in range(0, width, 4)]
    blue = sum(1 for r, g, b in top if b > r + 25)
    if blue < 0.7 * len(top):
        sys.exit("the top is not blue: %d of %d pixels" % (blue, len(top)))
    colours = {pixel(x, y) for y in range(0, height, 3) for x in range(0, width, 3)}
    if len(colours) < 50:
        sys.exit("only %d colours: not a drawn frame" % len(colours))
    print("start picture: blue top, %d colours" % len(colours))


CHECKS = {"alert": check_alert, "views": check_views, "start": check_start}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CHECKS:
        sys.exit("usage: pictures.py alert|views|start PICTURE")
    path = sys.argv[2]
    CHECKS[sys.argv[1]](*(read_xwd if path.endswith(".xwd") else read_png)(path))


if __name__ == "__main__":
    main()
