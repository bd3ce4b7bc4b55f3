#!/usr/bin/env python3
"""Writes scene_mkz.json, the create-a-person room, for m3gwriter.

The room is a few boxes in vertex colours (appearance user id 80, the room texture
modulated; 81 for the mirror glass) around a turntable at the origin, a back wall with a
mirror opening in the plane z = -60, and the named points the menu scene reads by user id:
camera eyes and targets, the Zib's places, the mirror plane, the arrow points of each body
region and the markers hidden at run time. Everything stays in front of the mirror plane,
so the reflected copy lies wholly behind it. Run it after changing the room:
    python3 content/models/menu/scene_mkz.py > content/models/menu/scene_mkz.json
"""
import json
import math

objects = []


def add(obj):
    objects.append(obj)
    return obj["name"]


add({"type": "Appearance", "name": "roomLook", "userId": 80})
add({"type": "Appearance", "name": "glassLook", "userId": 81})

FACES = [  # normal axis, sign, u axis, v axis (u x v = normal)
    (0, 1, 2, 1), (0, -1, 1, 2), (1, 1, 0, 2), (1, -1, 2, 0), (2, 1, 1, 0), (2, -1, 0, 1)]


def signed(c):
    return c - 256 if c > 127 else c


def box_vertices(lo, hi, rgba, wallpaper):
    pos, col, uv = [], [], []
    c = [(lo[i] + hi[i]) / 2 for i in range(3)]
    h = [(hi[i] - lo[i]) / 2 for i in range(3)]
    for axis, sign, ua, va in FACES:
        u = [0, 0, 0]
        v = [0, 0, 0]
        u[ua] = h[ua]
        v[va] = h[va]
        n = [0, 0, 0]
        n[axis] = sign
        # Orient u, v so that u x v points along the outward normal.
        cx = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        if sum(cx[i] * n[i] for i in range(3)) < 0:
            u = [-x for x in u]
        f = [c[i] + n[i] * h[i] for i in range(3)]
        for su, sv in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            p = [f[i] + su * u[i] + sv * v[i] for i in range(3)]
            pos += [int(round(x)) for x in p]
            col += [signed(x) for x in rgba]
            if wallpaper:
                uv += [round((p[0] + p[2]) / 48.0, 4), round(p[1] / 48.0, 4)]
            else:
                uv += [0.02, 0.02]
    return pos, col, uv


def mesh(name, boxes, look="roomLook", user_id=0, rendering=True):
    """boxes: (lo, hi, rgba, wallpaper)."""
    pos, col, uv = [], [], []
    for lo, hi, rgba, paper in boxes:
        p, c, t = box_vertices(lo, hi, rgba, paper)
        pos += p
        col += c
        uv += t
    add({"type": "VertexArray", "name": name + "Pos", "componentType": "SHORT", "componentCount": 3,
         "values": pos})
    add({"type": "VertexArray", "name": name + "Col", "componentType": "BYTE", "componentCount": 4,
         "values": col})
    add({"type": "VertexArray", "name": name + "Uv", "componentType": "FLOAT", "componentCount": 2,
         "values": uv})
    add({"type": "VertexBuffer", "name": name + "Vb", "positions": name + "Pos", "positionScale": 1,
         "colors": name + "Col", "texCoords": [{"array": name + "Uv", "bias": [0, 0, 0], "scale": 1}]})
    add({"type": "TriangleStripArray", "name": name + "Strip", "startIndex": 0,
         "stripLengths": [4] * (6 * len(boxes))})
    m = {"type": "Mesh", "name": name, "vertexBuffer": name + "Vb",
         "submeshes": [{"indexBuffer": name + "Strip", "appearance": look}]}
    if user_id:
        m["userId"] = user_id
    if not rendering:
        m["renderingEnabled"] = False
    return add(m)


def point(name, user_id, at, yaw=None):
    g = {"type": "Group", "name": name, "userId": user_id, "translation": at}
    if yaw is not None:
        g["orientationAngle"] = yaw
        g["orientationAxis"] = [0, 1, 0]
    return add(g)


def rgb(hexcode, alpha=255):
    v = int(hexcode, 16)
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255, alpha]


WALL = rgb("F4E6D8")
TRIM = rgb("9C7A5A")
children = []

# Floor, side walls and the back wall around the mirror opening (x -34..34, y 8..72).
children.append(mesh("floor", [([-160, -4, -60], [160, 0, 220], rgb("B08A64"), False),
                               ([-60, 0, -40], [60, 1, 70], rgb("5A7FB0"), False)]))
children.append(mesh("walls", [
    ([-160, 0, -60], [-156, 120, 220], WALL, True),
    ([156, 0, -60], [160, 120, 220], WALL, True),
    ([-156, 0, -60], [-34, 120, -56], WALL, True),
    ([34, 0, -60], [156, 120, -56], WALL, True),
    ([-34, 0, -60], [34, 8, -56], WALL, True),
    ([-34, 72, -60], [34, 120, -56], WALL, True),
    ([-156, 0, -55], [156, 6, -53], TRIM, False)]))
# The turntable under the Zib.
children.append(mesh("turntable", [([-22, 0, -22], [22, 2, 22], rgb("E8E0D0"), False),
                                   ([-18, 2, -18], [18, 3, 18], rgb("C9B79C"), False)]))
# Furniture: a sofa on the left, a plant and a side table on the right.
children.append(mesh("sofa", [([-150, 0, 20], [-120, 14, 110], rgb("C0504A"), False),
                              ([-156, 14, 20], [-146, 36, 110], rgb("A8403A"), False),
                              ([-150, 14, 20], [-120, 26, 28], rgb("A8403A"), False),
                              ([-150, 14, 102], [-120, 26, 110], rgb("A8403A"), False)]))
children.append(mesh("plant", [([110, 0, -40], [130, 18, -20], rgb("8A5A3A"), False),
                               ([104, 18, -46], [136, 52, -14], rgb("3C8C46"), False),
                               ([112, 52, -38], [128, 66, -22], rgb("4CA456"), False)]))
children.append(mesh("sideTable", [([96, 0, 30], [140, 24, 70], rgb("7A5A40"), False),
                                   ([110, 24, 44], [124, 38, 56], rgb("E0C060"), False)]))
# The mirror: frame, glass (a light tint over the reflection) and a lamp above it; none of
# them is shown in the reflection.
children.append(mesh("mirrorFrame", [([-40, 4, -56], [-34, 76, -54], TRIM, False),
                                     ([34, 4, -56], [40, 76, -54], TRIM, False),
                                     ([-40, 72, -56], [40, 78, -54], TRIM, False),
                                     ([-40, 2, -56], [40, 8, -54], TRIM, False)], user_id=10049))
children.append(mesh("mirrorGlass", [([-34, 8, -59], [34, 72, -58], rgb("D8E8FF", 40), False)],
                      look="glassLook", user_id=10048))
children.append(mesh("lamp", [([-10, 96, -56], [10, 104, -48], rgb("FFF0C0"), False)], user_id=10050))
# Markers that only place the arrows: hidden every frame, but only in the room itself. The
# mirror's copy of the room shows every node (a duplicate is always enabled), so each marker
# is a box of no size: nothing of it can be drawn, in the room or in its reflection.
markers = [10027, 10030, 10033, 10036, 10039, 10042, 10045]
for i, m in enumerate(markers):
    corner = [-150 + 8 * i, 110, 200]
    children.append(mesh("marker%d" % m, [(corner, corner, rgb("FF0000"), False)], user_id=m))

points = [
    # Camera targets and eyes.
    ("tgtEyes", 9998, [0, 48, 0]), ("tgtFeet", 10000, [0, 5, 0]), ("tgtOverview", 10001, [0, 30, 0]),
    ("tgtHead", 10002, [0, 47, 0]), ("tgtWish", 10003, [-40, 32, 0]), ("tgtTraits", 10004, [40, 32, 0]),
    ("tgtLegs", 10005, [0, 18, 0]), ("tgtName", 10006, [0, 36, 0]), ("tgtGender", 10007, [0, 30, 0]),
    ("tgtSkin", 10008, [0, 32, 0]), ("tgtTorso", 10009, [0, 35, 0]),
    ("eyeEyes", 10010, [0, 50, 46]), ("eyeFeet", 10011, [0, 14, 62]), ("eyeOverview", 10012, [0, 42, 170]),
    ("eyeHead", 10013, [0, 50, 72]), ("eyeWish", 10014, [-40, 42, 150]), ("eyeTraits", 10015, [40, 42, 150]),
    ("eyeLegs", 10016, [0, 24, 84]), ("eyeName", 10017, [0, 44, 150]), ("eyeGender", 10018, [0, 36, 124]),
    ("eyeSkin", 10019, [26, 36, 112]), ("eyeTorso", 10020, [0, 40, 84]),
    # The mirror plane.
    ("mirror0", 10024, [-34, 8, -60]), ("mirror1", 10025, [34, 8, -60]), ("mirror2", 10026, [-34, 72, -60]),
    # Arrow points: previous, next.
    ("feetA", 10028, [-20, 9, 0]), ("feetB", 10029, [13, 9, 0]),
    ("legsA", 10031, [-24, 24, 0]), ("legsB", 10032, [17, 24, 0]),
    ("torsoA", 10034, [-28, 42, 0]), ("torsoB", 10035, [21, 42, 0]),
    ("headA", 10037, [-22, 56, 0]), ("headB", 10038, [15, 56, 0]),
    ("eyesA", 10040, [-15, 53, 0]), ("eyesB", 10041, [10, 53, 0]),
    ("genderA", 10043, [-40, 42, 0]), ("genderB", 10044, [32, 42, 0]),
    ("skinA", 10046, [-38, 34, 0]), ("skinB", 10047, [30, 34, 0]),
]
for name, uid, at in points:
    children.append(point(name, uid, at))
# The Zib's places: turned a little toward the camera's side on the overview.
children.append(point("placeUsual", 10021, [0, 2, 0], yaw=15))
children.append(point("placeHead", 10022, [0, 2, 0], yaw=0))
children.append(point("placeName", 10023, [0, 2, 10], yaw=0))

add({"type": "Group", "name": "mkzRoom", "userId": 176, "children": children})

print(json.dumps({
    "authoring": "zibs sample bundle: the create-a-person room, written by scene_mkz.py. Surfaces bind the "
                 "room slot (user id 80) and the mirror glass slot (81); the named points are groups.",
    "objects": objects}, indent=1))
