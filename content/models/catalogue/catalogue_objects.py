#!/usr/bin/env python3
"""Writes catalogue_objects.json, a zibgen description of the furniture and fixtures of the
catalogue that content/models/zibgen.json does not describe, one plain model per file.

Each model follows the conventions of zibgen.json's objects: boxes in units (a tile is 32),
the front towards +z, the width along x, the origin at the middle of the footprint (doors
and windows run along z, in their wall); "tile" picks a square of the 4 x 4 object atlas
"texture_objects.m3g":
    0 red  1 green  2 blue  3 yellow  4 brown  5 white  6 black  7 purple
    8 teal  9 orange  10 slate  11 pink  12 tan  13 olive  14 wine  15 grey
and "look" 92 is chrome, 54 and 58 the television screens of the action and comedy
channels ("uv" a frame of the screen atlas). Node ids as the simulation reads them:
1050.. use and attach points (surface items stand on a table's or a worktop's; a tap near
any of them picks the piece, so a tall piece has one halfway up, a tree two), 1100/1101
the on and off parts of lamps and beds (1101-1103 a TV's dark screen and channels), 2006/2007 the inner and outer faces of doors and
windows, 2020 a door leaf's hinge, 3000-3003 the pan places of a stove.

Each style has its colours (main, second, accent), so the pieces of one style read as a
set. Run it after changing a model:
    python3 content/models/catalogue/catalogue_objects.py > content/models/catalogue/catalogue_objects.json
"""
import json

STYLES = {
    "cheap": (4, 6, 12),
    "basic": (5, 15, 6),
    "mission": (4, 12, 13),
    "colonial": (14, 12, 3),
    "fun": (7, 9, 8),
    "modern": (15, 6, 5),
    "retro": (9, 3, 8),
    "unique": (8, 1, 11),
    "oriental": (14, 3, 6),
    "bohemian": (7, 11, 3),
    "atomic": (8, 11, 5),
    "comfy": (1, 13, 4),
    "outdoor": (13, 4, 15),
    "loft": (15, 5, 2),
}

CHROME = 92
SCREEN = 54
# The comedy channel's screen, and where each channel's first frame lies in the TV screen
# atlas (4 x 8 frames): the action channel's in row 0, the comedy channel's in row 4.
COMEDY_SCREEN = 58
ACTION_FRAME = (1 / 128, 1 / 256, 0.25 - 1 / 128, 0.125 - 1 / 256)
COMEDY_FRAME = (1 / 128, 0.5 + 1 / 256, 0.25 - 1 / 128, 0.625 - 1 / 256)


def screen(at, size):
    """A TV screen: dark (1101) while off, else the picture of its channel (1102 action,
    1103 comedy)."""
    return [box(at, size, 6, parent=1101), box(at, size, look=SCREEN, parent=1102, uv=ACTION_FRAME),
            box(at, size, look=COMEDY_SCREEN, parent=1103, uv=COMEDY_FRAME)]


def box(at, size, tile=None, look=None, parent=None, uv=None):
    b = {"at": list(at), "size": list(size)}
    if look is not None:
        b["look"] = look
    else:
        b["tile"] = tile
    if uv is not None:
        b["uv"] = list(uv)
    if parent is not None:
        b["parent"] = parent
    return b


def group(node, at=None, parent=None):
    g = {"id": node}
    if at is not None:
        g["at"] = list(at)
    if parent is not None:
        g["parent"] = parent
    return g


def legs(x0, z0, x1, z1, height, side, tile=None, look=None):
    """Four square legs of the given side at the corners of (x0, z0) - (x1, z1)."""
    return [box((x, 0, z), (side, height, side), tile, look)
            for x in (x0, x1 - side) for z in (z0, z1 - side)]


def model(file, boxes, groups=()):
    m = {"file": file}
    if groups:
        m["groups"] = list(groups)
    m["boxes"] = boxes
    return m


# Bathroom

def sink(file, style, pedestal):
    main, second, accent = STYLES[style]
    if pedestal:
        body = [box((-4, 0, -6), (8, 24, 8), main), box((-15, 24, -12), (30, 6, 22), main)]
    else:
        body = [box((-16, 0, -12), (32, 28, 24), main), box((-12, 10, 12), (24, 1, 1), accent)]
    top = 30 if pedestal else 28
    return model(file, body + [
        box((-12, top, -9), (24, 2, 17), second),
        box((-2, top, -11), (4, 9, 4), look=CHROME),
        box((-2, top + 7, -9), (4, 2, 6), look=CHROME),
    ], [group(1050, (0, 0, 30))])


def bathtub(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-20, 4, -36), (40, 18, 72), main),
        box((-21, 20, -37), (42, 3, 74), accent),
        box((-16, 21, -32), (32, 2, 64), 8),
        box((-4, 23, -38), (8, 10, 4), look=CHROME),
    ] + legs(-19, -35, 19, 35, 4, 5, second), [group(1050, (0, 0, 40))])


def shower(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-20, 0, -20), (40, 4, 40), second),
        box((-20, 4, -20), (40, 70, 2), main),
        box((-20, 4, -18), (2, 70, 38), 8),
        box((18, 4, -18), (2, 70, 38), 8),
        box((-20, 72, -18), (40, 2, 38), main),
        box((-2, 60, -18), (4, 4, 8), look=CHROME),
        box((-1, 30, -19), (2, 30, 2), look=CHROME),
    ], [group(1050, (0, 0, 36)), group(1051, (0, 37, 0))])


# Bedroom and living room

def bed(file, style, headboard):
    main, second, accent = STYLES[style]
    boxes = [
        box((-30, 0, -30), (60, 12, 60), main),
        box((-28, 12, -28), (56, 6, 56), 5),
        box((-26, 18, -26), (52, 3, 10), 11 if accent != 11 else 5),
        box((-28, 18, -12), (56, 2, 40), second, parent=1100),
        box((-28, 18, -12), (56, 2, 40), accent, parent=1101),
    ]
    if headboard == "round":
        boxes += [box((-30, 12, -32), (60, 20, 4), main), box((-20, 32, -32), (40, 8, 4), main)]
    elif headboard == "low":
        boxes += [box((-32, 0, -32), (64, 22, 4), second), box((-32, 8, 28), (64, 2, 4), second)]
    else:  # posts of a canopy with a cloth over them
        boxes += [box((-30, 12, -32), (60, 18, 4), main)]
        boxes += [box((x, 0, z), (3, 60, 3), main) for x in (-31, 28) for z in (-31, 28)]
        boxes += [box((-31, 60, -31), (62, 2, 62), accent)]
    return model(file, boxes, [group(1100), group(1101), group(1050, (-14, 20, 0)), group(1051, (14, 20, 0))])


def living_chair(file, style, shape):
    main, second, accent = STYLES[style]
    if shape == "wood":  # a wooden frame with a cushion
        boxes = [box((-13, 10, -12), (26, 4, 24), main), box((-11, 14, -10), (22, 3, 20), second),
                 box((-13, 14, -12), (26, 20, 3), main), box((-13, 14, -9), (3, 10, 21), main),
                 box((10, 14, -9), (3, 10, 21), main)] + legs(-13, -12, 13, 12, 10, 3, main)
    elif shape == "wing":  # a high back with wings
        boxes = [box((-14, 4, -12), (28, 10, 26), main), box((-14, 14, -12), (28, 28, 6), main),
                 box((-14, 26, -6), (4, 16, 6), main), box((10, 26, -6), (4, 16, 6), main),
                 box((-14, 14, -6), (4, 9, 20), main), box((10, 14, -6), (4, 9, 20), main),
                 box((-10, 14, -6), (20, 3, 18), second)] + legs(-13, -11, 13, 13, 4, 3, accent)
    elif shape == "round":  # a tub of bright colours
        boxes = [box((-13, 0, -11), (26, 14, 24), main), box((-15, 4, -13), (30, 10, 4), main),
                 box((-15, 14, -13), (30, 18, 6), main), box((-15, 14, -7), (5, 10, 18), accent),
                 box((10, 14, -7), (5, 10, 18), accent), box((-10, 14, -7), (20, 4, 18), second)]
    else:  # a low block on chrome feet
        boxes = [box((-14, 4, -12), (28, 9, 26), main), box((-14, 13, -12), (28, 16, 5), main),
                 box((-14, 13, -7), (4, 6, 21), second), box((10, 13, -7), (4, 6, 21), second),
                 box((-10, 13, -7), (20, 3, 19), accent)] + legs(-13, -11, 13, 13, 4, 2, look=CHROME)
    return model(file, boxes, [group(1050, (0, 12, 4))])


def sofa(file, style, tiles):
    main, second, accent = STYLES[style]
    half = tiles * 16 - 2
    seats = tiles
    seat_w = (2 * half - 12) / seats
    boxes = [
        box((-half, 4, -14), (2 * half, 10, 28), main),
        box((-half, 14, -14), (2 * half, 20, 8), main),
        box((-half, 14, -6), (6, 9, 20), main),
        box((half - 6, 14, -6), (6, 9, 20), main),
    ]
    boxes += [box((-half + 6 + i * seat_w + 0.5, 14, -6), (seat_w - 1, 4, 18), second) for i in range(seats)]
    boxes += [box((-half + 6 + i * seat_w + 3, 18, -9), (seat_w - 6, 8, 3), accent) for i in range(seats)]
    boxes += legs(-half + 2, -12, half - 2, 12, 4, 3, look=CHROME if style == "comfy" else None,
                  tile=None if style == "comfy" else 6)
    return model(file, boxes, [group(1050, (-16, 12, 4)), group(1051, (16, 12, 4))])


def bookcase(file, style):
    main, second, accent = STYLES[style]
    boxes = [
        box((-30, 0, -12), (60, 64, 3), main),
        box((-30, 0, -9), (3, 64, 20), main),
        box((27, 0, -9), (3, 64, 20), main),
        box((-27, 0, -9), (54, 3, 20), main),
    ]
    boxes += [box((-27, y, -9), (54, 2, 20), main) for y in (21, 42, 62)]
    boxes += [box((-25, 3, -8), (16, 16, 10), second), box((-6, 3, -8), (10, 14, 10), accent),
              box((4, 23, -8), (20, 17, 10), accent), box((-24, 23, -8), (12, 12, 10), 0),
              box((-18, 44, -8), (28, 16, 10), second), box((14, 44, -8), (8, 10, 10), 3)]
    return model(file, boxes, [group(1050, (0, 32, 0))])


def coffee_table(file, style, wide):
    main, second, accent = STYLES[style]
    half = 26 if wide else 12
    boxes = [box((-half, 11, -11), (2 * half, 3, 22), main),
             box((-half + 3, 4, -8), (2 * half - 6, 1.5, 16), second)]
    boxes += legs(-half + 2, -9, half - 2, 9, 11, 3, accent)
    return model(file, boxes, [group(1050, (0, 15, 0))])


def dining_table(file, style, umbrella=False):
    main, second, accent = STYLES[style]
    boxes = [box((-30, 22, -14), (60, 3, 28), main), box((-28, 18, -12), (56, 4, 2), second),
             box((-28, 18, 10), (56, 4, 2), second)]
    boxes += legs(-28, -12, 28, 12, 22, 3, second)
    if umbrella:
        boxes += [box((-1, 25, -1), (2, 40, 2), look=CHROME), box((-24, 64, -20), (48, 3, 40), accent),
                  box((-16, 67, -13), (32, 3, 26), 5)]
    return model(file, boxes, [group(1050, (-16, 26, 0)), group(1051, (16, 26, 0))])


def television(file, style, flat):
    main, second, accent = STYLES[style]
    if flat:
        boxes = [box((-22, 0, -10), (44, 14, 20), second), box((-2, 14, -3), (4, 4, 2), look=CHROME),
                 box((-24, 18, -4), (48, 28, 3), main)] + screen((-22, 20, -1), (44, 24, 1))
    else:
        boxes = [box((-20, 0, -10), (40, 4, 20), accent), box((-18, 4, -8), (36, 30, 16), main),
                 box((11, 12, 8), (5, 14, 1), second),
                 box((-6, 34, -2), (2, 14, 2), look=CHROME), box((4, 34, -2), (2, 14, 2), look=CHROME)]
        boxes += screen((-14, 8, 8), (24, 22, 1))
    return model(file, boxes, [group(1050, (0, 0, 40)), group(1101), group(1102), group(1103)])


def stereo(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-14, 0, -8), (28, 12, 16), main),
        box((-16, 0, -8), (7, 30, 14), second),
        box((9, 0, -8), (7, 30, 14), second),
        box((-7, 12, -6), (14, 6, 12), look=CHROME),
        box((-14, 16, 6), (5, 8, 1), accent),
        box((9, 16, 6), (5, 8, 1), accent),
        box((-14, 5, 6), (5, 5, 1), accent),
        box((9, 5, 6), (5, 5, 1), accent),
    ])


def tall_lamp(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-7, 0, -7), (14, 3, 14), main),
        box((-1, 3, -1), (2, 48, 2), look=CHROME),
        box((-9, 48, -9), (18, 14, 18), 3, parent=1100),
        box((-9, 48, -9), (18, 14, 18), accent, parent=1101),
        box((-6, 62, -6), (12, 2, 12), main),
    ], [group(1100), group(1101), group(1050, (0, 32, 0))])


def computer(file):
    return model(file, [
        box((-8, 0, -6), (16, 2, 10), 6),
        box((-1.5, 2, -4), (3, 4, 2), 15),
        box((-9, 6, -5), (18, 13, 3), 15),
        box((-8, 7, -2), (16, 11, 1), look=SCREEN),
        box((-8, 0, 5), (16, 1, 5), 5),
    ])


def coffee_machine(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-6, 0, -6), (12, 3, 11), main),
        box((-6, 3, -6), (12, 14, 5), main),
        box((-6, 15, -6), (12, 3, 11), second),
        box((-2.5, 3, -0.5), (5, 5, 4), look=CHROME),
    ])


# Kitchen

def fridge(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-14, 0, -14), (28, 64, 26), main),
        box((-13, 42, 12), (26, 1, 1), second),
        box((-13, 2, 12), (26, 39, 1), main),
        box((-13, 44, 12), (26, 19, 1), main),
        box((9, 46, 13), (2, 12, 2), look=CHROME),
        box((9, 24, 13), (2, 12, 2), look=CHROME),
        box((-10, 10, 13), (6, 6, 0.5), accent),
    ], [group(1050, (0, 32, 0))])


def oven(file, style):
    main, second, accent = STYLES[style]
    return model(file, [
        box((-15, 0, -14), (30, 28, 28), main),
        box((-15, 28, -14), (30, 3, 28), second),
        box((-10, 6, 14), (20, 14, 1), 6),
        box((-12, 22, 14), (24, 3, 1), look=CHROME),
        box((-15, 31, -14), (30, 8, 3), main),
    ] + [box((x, 31, z), (8, 1, 8), accent) for x in (-11, 3) for z in (-10, 3)],
        [group(1050, (0, 31, 0))] + [group(3000 + i, (x, 31, z)) for i, (x, z) in
                                      enumerate(((-7, -7), (7, -7), (-7, 7), (7, 7)))])


def benchtop(file, style, variant):
    main, second, accent = STYLES[style]
    boxes = [box((-16, 0, -15), (32, 28, 29), main), box((-16, 28, -16), (32, 3, 32), second),
             box((-16, 0, 13), (32, 3, 1), 6)]
    if variant == "a":  # a door
        boxes += [box((-14, 4, 14), (28, 22, 1), main), box((8, 12, 15), (2, 8, 1), look=CHROME)]
    elif variant == "b":  # three drawers
        boxes += [box((-14, 4 + 8 * i, 14), (28, 6, 1), accent) for i in range(3)]
        boxes += [box((-4, 6 + 8 * i, 15), (8, 1.5, 1), look=CHROME) for i in range(3)]
    else:  # the corner piece: its front turns away behind a side panel
        boxes += [box((-16, 3, 14), (14, 25, 1), main), box((-2, 3, 0), (1, 25, 15), accent)]
    return model(file, boxes, [group(1050, (0, 31, -2))])


# Doors, windows and fences

def door(file, style, leaves):
    main, second, accent = STYLES[style]
    half = 15 + 16 * (leaves - 1)
    inner = half - 3
    boxes = [box((-2, 0, -half), (4, 46, 3), second), box((-2, 0, half - 3), (4, 46, 3), second),
             box((-2, 43, -inner), (4, 3, 2 * inner), second),
             box((0, 0, -inner), (1.5, 43, 2 * inner), main, parent=2006),
             box((-1.5, 0, -inner), (1.5, 43, 2 * inner), main, parent=2007)]
    if leaves == 2:
        boxes += [box((1.5, 4, -0.5), (0.5, 39, 1), accent), box((-2, 4, -0.5), (0.5, 39, 1), accent)]
    # Panels or a pane at eye height, and the handles on both faces.
    boxes += [box((1.5, 26, -inner + 3), (0.5, 12, 2 * inner - 6), accent),
              box((-2, 26, -inner + 3), (0.5, 12, 2 * inner - 6), accent),
              box((1.5, 20, inner - 6), (1.5, 3, 3), look=CHROME),
              box((-3, 20, inner - 6), (1.5, 3, 3), look=CHROME)]
    leaf = hinged_leaf(model(file, boxes, [group(2006), group(2007)]))
    # The pick point halfway up the doorway, on no hinge: it stays put as the leaf swings.
    leaf["groups"].append(group(1050, (0, 23, 0)))
    return leaf


# The door's body animations (3D animations 264 opening, 265 closing, on the shared time
# line; content/assets/anim3d.json) swing its leaf about the jamb at -z.
DOOR_SWING = [[7400, 0], [7412, 85], [7413, 85], [7425, 0]]
HINGE = 2020


def hinged_leaf(door):
    """Hangs a door's leaf (its faces 2006/2007 and what sits on them: handles, panes,
    strips) on a hinge group at the leaf's -z edge that the door's animations turn."""
    inner = -min(b["at"][2] for b in door["boxes"] if b.get("parent") in (2006, 2007))
    for b in door["boxes"]:
        parent = b.get("parent")
        if parent in (2006, 2007) or (parent is None and b["size"][0] <= 1.5):
            b["at"][2] += inner
            if parent is None:
                b["parent"] = HINGE
    door["groups"] = [{"id": HINGE, "at": [0, 0, -inner], "swing": DOOR_SWING}] + [
        dict(g, parent=HINGE) for g in door["groups"]]
    return door


def window(file, style, panes):
    main, second, accent = STYLES[style]
    half = 13 + 16 * (panes - 1)
    boxes = [box((-2, 16, -half), (4, 3, 2 * half), main), box((-2, 41, -half), (4, 3, 2 * half), main),
             box((-2, 19, -half), (4, 22, 3), main), box((-2, 19, half - 3), (4, 22, 3), main),
             box((-2, 19, -1.5), (4, 22, 3), main), box((-3, 15, -half - 1), (6, 1.5, 2 * half + 2), second),
             box((0, 19, -half + 3), (1, 22, 2 * half - 6), 8, parent=2006),
             box((-1, 19, -half + 3), (1, 22, 2 * half - 6), 8, parent=2007)]
    return model(file, boxes, [group(2006), group(2007)])


def fence(file, style, corner):
    """A straight piece runs along x through its tile; a corner turns from +x to -z."""
    main, second, accent = STYLES[style]
    boxes = [box((-2, 0, -2), (4, 24, 4), main), box((-2, 24, -2), (4, 2, 4), accent),
             box((14, 0, -2), (2, 22, 4), main)]
    boxes.append(box((-2, 0, -16), (4, 22, 2), main) if corner else box((-16, 0, -2), (2, 22, 4), main))
    for y in (7, 17):
        if corner:
            boxes += [box((2, y, -1), (14, 3, 2), second), box((-1, y, -16), (2, 3, 14), second)]
        else:
            boxes.append(box((-14, y, -1), (28, 3, 2), second))
    return model(file, boxes)


# Plants and the garden

def potted_plant(file, style, plant):
    main, second, accent = STYLES[style]
    boxes = [box((-6, 0, -6), (12, 10, 12), main), box((-7, 9, -7), (14, 2, 14), second),
             box((-5, 10, -5), (10, 1, 10), 4)]
    if plant == "posies":
        boxes += [box((-4, 11, -4), (8, 5, 8), 13)] + [box((x, 15, z), (3, 3, 3), c) for x, z, c in
                                                       ((-4, -3, 11), (1, -4, 0), (-1, 1, 3), (2, 2, 7))]
    elif plant == "sunflower":
        boxes += [box((-1, 11, -1), (2, 30, 2), 13), box((-6, 38, -1), (12, 12, 2), 3),
                  box((-2.5, 42, 0.5), (5, 5, 1), 4), box((1, 22, -1), (6, 3, 2), 1)]
    elif plant == "houseplant":
        boxes += [box((-1, 11, -1), (2, 12, 2), 4), box((-9, 20, -3), (18, 3, 6), 1),
                  box((-3, 22, -9), (6, 3, 18), 1), box((-5, 25, -5), (10, 8, 10), 13)]
    elif plant == "cactus":
        boxes += [box((-3, 11, -3), (6, 26, 6), 13), box((3, 20, -1.5), (5, 3, 3), 13),
                  box((6, 20, -1.5), (3, 10, 3), 13), box((-8, 16, -1.5), (5, 3, 3), 13),
                  box((-8, 16, -1.5), (3, 8, 3), 13), box((-1, 37, -1), (2, 2, 2), 11)]
    else:  # a clipped ball on a stem
        boxes += [box((-1, 11, -1), (2, 14, 2), 4), box((-8, 24, -8), (16, 16, 16), 1),
                  box((-6, 40, -6), (12, 3, 12), 1)]
    return model(file, boxes)


def flower_bed(file):
    boxes = [box((-15, 0, -15), (30, 3, 30), 4), box((-13, 3, -13), (26, 4, 26), 13)]
    boxes += [box((x, 7, z), (4, 3, 4), c) for x, z, c in
              ((-11, -10, 0), (-3, -11, 3), (6, -9, 11), (-9, 0, 7), (0, -1, 0), (8, 2, 3), (-6, 7, 11),
               (3, 8, 7))]
    return model(file, boxes)


def fir(file):
    boxes = [box((-3, 0, -3), (6, 20, 6), 4)]
    for i, half in enumerate((22, 17, 12, 7)):
        boxes.append(box((-half, 16 + 18 * i, -half), (2 * half, 20, 2 * half), 13))
    return model(file, boxes, [group(1050, (0, 30, 0)), group(1051, (0, 64, 0))])


def blossom(file):
    return model(file, [
        box((-3, 0, -3), (6, 40, 6), 4),
        box((3, 30, -1.5), (10, 3, 3), 4),
        box((-24, 36, -22), (46, 26, 44), 11),
        box((-16, 62, -16), (32, 12, 32), 11),
        box((-20, 48, 12), (10, 10, 12), 5),
        box((8, 44, -24), (12, 10, 10), 5),
    ], [group(1050, (0, 25, 0)), group(1051, (0, 55, 0))])


def road_path(file):
    return model(file, [
        box((-14, 0, -16), (28, 0.5, 32), 12),
        box((-16, 0, 16), (32, 0.5, 44), 6),
        box((-1, 0.5, 20), (2, 0.5, 36), 5),
    ])


# Held objects: a person's model holds them at its root (no hand node), so each is modelled
# where the hand is in the stance that holds it (the person faces +z; seated, its body sits
# one tile back, on the seat).

def held_props():
    return [
        model("prop_coffeecup.m3g", [box((7.5, 27, 2), (3, 4, 3), 5), box((10.5, 28, 3), (1, 2, 1), 5),
                                     box((8, 30.5, 2.5), (2, 0.5, 2), 4)]),
        model("prop_dinnerplate.m3g", [box((-6, 29, 4), (12, 1, 10), 5), box((-3, 30, 6), (6, 1.5, 5), 9),
                                       box((1, 30, 6), (3, 2, 3), 1)]),
        model("prop_mop.m3g", [box((9, 1, 7), (1.5, 40, 1.5), 4), box((5, 0, 5), (10, 2, 6), 15),
                               box((5.5, 0, 5.5), (9, 1, 5), 5)]),
        # Open on the lap of a seated reader.
        model("prop_readingbook.m3g", [box((-4.5, 25, -20), (9, 1, 6), 0), box((-4, 26, -19.5), (3.8, 0.8, 5), 5),
                                       box((0.2, 26, -19.5), (3.8, 0.8, 5), 5)]),
        model("prop_watering_can.m3g", [box((7, 14, 1), (6, 7, 8), 1), box((9, 21, 1), (2, 4, 2), 1),
                                        box((9, 18, 9), (2, 2, 8), 1), box((8.5, 17, 16), (3, 3, 1), 15)]),
    ]


# Effects shown with an object: the bath's water (held by the tub), the running water and
# steam of basins and showers and the flies of a smelly person (model 1, turned to the
# camera about the object's middle), the notes over a playing stereo (held).

def effects():
    flies = [box((x, y, z), (1.2, 1.2, 1.2), 6) for x, y, z in
             ((-7, 58, 2), (6, 61, -3), (2, 66, 5), (-4, 64, -6), (8, 54, 4), (-9, 52, -2))]
    notes = lambda colour: [box((-9, 32, 0), (1, 8, 1), colour), box((-12, 31, 0), (3.5, 2.5, 1), colour),
                            box((4, 38, 0), (1, 8, 1), colour), box((1, 37, 0), (3.5, 2.5, 1), colour),
                            box((4, 45, 0), (5, 1, 1), colour)]
    return [
        model("fx_bathwater.m3g", [box((-16, 22.5, -32), (32, 1.5, 64), 8)] +
              [box((x, 24, z), (3, 1.5, 3), 5) for x, z in ((-10, -20), (4, -8), (-6, 10), (8, 22))]),
        model("fx_steam_add.m3g", [box((-0.75, 30, -0.75), (1.5, 9, 1.5), 2), box((-4, 40, -2), (6, 4, 4), 5),
                                   box((1, 45, -1), (4, 3, 3), 5), box((-3, 49, 0), (3, 3, 3), 5)]),
        model("fx_stereo_cheap_on_add.m3g", notes(3)),
        model("fx_stereo_unique_on_add.m3g", notes(11)),
        model("fx_stink_cloud_add.m3g", flies + [box((-6, 50, -5), (12, 2, 10), 13)]),
        # A puddle on the floor under a person who could not hold on.
        model("prop_pee_puddle.m3g", [box((-9, 0, -7), (18, 0.4, 14), 3), box((-13, 0, -3), (6, 0.4, 8), 3),
                                      box((7, 0, -2), (6, 0.4, 7), 3)]),
    ]


# The garden: a plot's plants (held by the plot) carry the places 4200-4205 where its six
# crops hang, in two rows of three across the tile.

CROP_PLACES = [(x, z) for x in (-7, 7) for z in (-10, 0, 10)]


def plant(file, tall):
    boxes, groups = [], []
    for i, (x, z) in enumerate(CROP_PLACES):
        if tall:
            boxes += [box((x - 0.75, 0, z - 0.75), (1.5, 20, 1.5), 13), box((x - 3, 8, z - 3), (6, 3, 6), 1),
                      box((x - 2.5, 16, z - 2.5), (5, 3, 5), 13)]
            groups.append(group(4200 + i, (x + 2.5, 13, z)))
        else:
            boxes += [box((x - 3, 0, z - 3), (6, 4, 6), 13), box((x - 2, 4, z - 2), (4, 1.5, 4), 1)]
            groups.append(group(4200 + i, (x, 6, z)))
    return model(file, boxes, groups)


def crops():
    return [
        model("gardening_fruit_bellpepper.m3g", [box((-1.5, -3, -1.5), (3, 3.5, 3), 0),
                                                 box((-0.5, 0.5, -0.5), (1, 1, 1), 1)]),
        model("gardening_fruit_carrot.m3g", [box((-1, -4, -1), (2, 4, 2), 9), box((-1.5, 0, -1.5), (3, 2, 3), 1)]),
        model("gardening_fruit_corn.m3g", [box((-1.5, -2, -1.5), (3, 7, 3), 3), box((-2, -2, -2), (4, 3, 4), 1)]),
        model("gardening_fruit_lettuce.m3g", [box((-3, -1, -3), (6, 4, 6), 1), box((-2, 3, -2), (4, 1.5, 4), 13)]),
        model("gardening_fruit_tomato.m3g", [box((-1.75, -3.5, -1.75), (3.5, 3.5, 3.5), 0)]),
        plant("gardening_plant_short.m3g", False),
        plant("gardening_plant_tall.m3g", True),
    ]


OBJECTS = [
    road_path("house_path_and_road.m3g"),
    sink("object_sink_mission.m3g", "mission", False),
    sink("object_sink_modern.m3g", "modern", True),
    bathtub("object_bathtub_oriental.m3g", "oriental"),
    bed("object_bed_retro.m3g", "retro", "round"),
    bed("object_bed_modern.m3g", "modern", "low"),
    bed("object_bed_bohemian.m3g", "bohemian", "canopy"),
    benchtop("object_benchtop_atomic_age_a.m3g", "atomic", "a"),
    benchtop("object_benchtop_atomic_age_b.m3g", "atomic", "b"),
    benchtop("object_benchtop_atomic_age_corner.m3g", "atomic", "corner"),
    benchtop("object_benchtop_mission_b.m3g", "mission", "b"),
    benchtop("object_benchtop_mission_corner.m3g", "mission", "corner"),
    benchtop("object_benchtop_modern_a.m3g", "modern", "a"),
    benchtop("object_benchtop_modern_b.m3g", "modern", "b"),
    benchtop("object_benchtop_modern_corner.m3g", "modern", "corner"),
    bookcase("object_bookcase_modern.m3g", "modern"),
    living_chair("object_chair_living_mission.m3g", "mission", "wood"),
    living_chair("object_chair_living_colonial.m3g", "colonial", "wing"),
    living_chair("object_chair_living_fun.m3g", "fun", "round"),
    living_chair("object_chair_living_modern.m3g", "modern", "block"),
    coffee_machine("object_coffeemaker_modern.m3g", "modern"),
    computer("object_computer.m3g"),
    door("object_door_basic_double.m3g", "basic", 2),
    door("object_door_modern.m3g", "modern", 1),
    door("object_door_retro.m3g", "retro", 1),
    *[fence("object_fence_%s%s.m3g" % ("corner_" if corner else "", style), style, corner)
      for style in ("cheap", "mission", "modern", "unique") for corner in (False, True)],
    fridge("object_fridge_basic.m3g", "basic"),
    fridge("object_fridge_fun.m3g", "fun"),
    tall_lamp("object_lamp_tall_fun.m3g", "fun"),
    tall_lamp("object_lamp_tall_modern.m3g", "modern"),
    oven("object_oven_unique.m3g", "unique"),
    oven("object_oven_modern.m3g", "modern"),
    potted_plant("object_plant_potted_posies_cheap.m3g", "cheap", "posies"),
    potted_plant("object_plant_potted_sunflower_retro.m3g", "retro", "sunflower"),
    potted_plant("object_plant_potted_houseplant_unique.m3g", "unique", "houseplant"),
    potted_plant("object_plant_potted_cactus_mission.m3g", "mission", "cactus"),
    potted_plant("object_plant_potted_topiary_modern.m3g", "modern", "topiary"),
    flower_bed("object_plant_garden_flowers_cheap.m3g"),
    fir("object_plant_tree_tallfir.m3g"),
    blossom("object_plant_tree_cherryblossom.m3g"),
    shower("object_shower_loft.m3g", "loft"),
    sofa("object_sofa_comfy.m3g", "comfy", 3),
    sofa("object_sofa_mission.m3g", "mission", 2),
    sofa("object_sofa_colonial.m3g", "colonial", 2),
    stereo("object_stereo_unique.m3g", "unique"),
    coffee_table("object_coffeetable_mission.m3g", "mission", True),
    coffee_table("object_coffeetable_colonial.m3g", "colonial", True),
    coffee_table("object_coffeetable_fun.m3g", "fun", True),
    coffee_table("object_endtable_mission.m3g", "mission", False),
    dining_table("object_diningtable_mission.m3g", "mission"),
    dining_table("object_diningtable_colonial.m3g", "colonial"),
    dining_table("object_diningtable_fun.m3g", "fun"),
    dining_table("object_diningtable_modern.m3g", "modern"),
    dining_table("object_diningtable_outdoor.m3g", "outdoor", umbrella=True),
    television("object_tv_fun.m3g", "fun", False),
    television("object_tv_modern.m3g", "modern", True),
    window("object_window_colonial_double.m3g", "colonial", 2),
    window("object_window_retro_double.m3g", "retro", 2),
    # Build mode's placement markers: a blue plate on the floor of each tile a bought or
    # moved piece may take.
    model("object_marker.m3g", [box((-13, 0, -13), (26, 1, 26), 2)]),
    *held_props(),
    *effects(),
    *crops(),
]

if __name__ == "__main__":
    description = {
        "comment": "Written by catalogue_objects.py: the catalogue's remaining furniture and fixtures "
                   "for tools/zibgen, in the conventions of content/models/zibgen.json.",
        "persons": [],
        "objects": OBJECTS,
        "textures": [],
    }
    # One box or group a line, so a change to a model reads as a change to its lines.
    def listed(items):
        return "[\n" + ",\n".join("    " + json.dumps(i) for i in items) + "\n   ]"

    objects = []
    for o in OBJECTS:
        fields = ['   "file": ' + json.dumps(o["file"])]
        if "groups" in o:
            fields.append('   "groups": ' + listed(o["groups"]))
        fields.append('   "boxes": ' + listed(o["boxes"]))
        objects.append("  {\n" + ",\n".join(fields) + "\n  }")
    print("{\n" + ",\n".join([
        ' "comment": ' + json.dumps(description["comment"]),
        ' "persons": []',
        ' "objects": [\n' + ",\n".join(objects) + "\n ]",
        ' "textures": []',
    ]) + "\n}")
