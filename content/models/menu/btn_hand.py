#!/usr/bin/env python3
"""Writes btn_hand.png, the create-a-person arrow: a rounded arrow pointing left, white
with a dark rim; the game draws it mirrored for the right-hand arrow.
Usage: btn_hand.py OUT.png"""
import math
import struct
import sys
import zlib

W, H = 40, 32


def inside(x, y, grow):
    # The arrow: a triangle head (tip at x 3) and a shaft to the right.
    cx, cy = x + 0.5, y + 0.5
    head = cx >= 3 - grow and abs(cy - 16) <= (cx - 3) * 0.85 + grow and cx <= 20 + grow
    shaft = 18 - grow <= cx <= 37 + grow and abs(cy - 16) <= 5 + grow
    return head or shaft


rows = []
for y in range(H):
    row = bytearray([0])
    for x in range(W):
        if inside(x, y, 0):
            row += bytes([255, 255, 255, 255])
        elif inside(x, y, 2.2):
            row += bytes([30, 60, 110, 255])
        else:
            row += bytes([0, 0, 0, 0])
    rows.append(bytes(row))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
with open(sys.argv[1], "wb") as out:
    out.write(png)
