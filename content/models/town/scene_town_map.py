#!/usr/bin/env python3
"""Writes scene_town_map.json, the town map, for m3gwriter.

Map coordinates: x along the file's x, the map's y along z, height along y; one tile is 32
units and the map's centre is the origin. The shown model (5002) holds the walkable ground
(5000, grass), the roads (5001: one along x at z 0..64, one along z at x 0..64), street
lamps and trees, the night part (5003: the lamps' glow) and one group per building type,
named by its model id and placed where the town creates the building. Surfaces carry no
vertex colours (the town's light tints them) and map into the town atlas
"texture_townmap.m3g", a 4 x 4 grid of cells drawn by zibgen:
    0 grass  1 asphalt  2 pavement  3 sand
    4-6 tiled roofs (red, blue, green)  7 flat roof (gravel)  8-11 walls (cream, brick, white, shop)
    12 water  13 leaves  14 wood  15 metal
Appearance user ids choose the shared appearances: 60 the atlas (opaque, fogged), 64 the
windows texture "texture_townmap_windows_daylight.m3g" (blended), 65 the same texture
added at night. Run it after changing the town:
    python3 content/models/town/scene_town_map.py > content/models/town/scene_town_map.json
"""
import json
import random

objects = []


def add(obj):
    objects.append(obj)
    return obj["name"]


add({"type": "Appearance", "name": "atlas", "userId": 60})
add({"type": "Appearance", "name": "windows", "userId": 64})
add({"type": "Appearance", "name": "glow", "userId": 65})

INSET = 1.0 / 256  # half a texel of the 256-pixel atlas on each side, so cells do not bleed


def cell_uv(cell, su, sv):
    """Texture coordinates of (su, sv) in 0..1 inside atlas cell `cell`."""
    u0, v0 = (cell % 4) / 4.0, (cell // 4) / 4.0
    return [round(u0 + INSET + su * (0.25 - 2 * INSET), 5), round(v0 + INSET + sv * (0.25 - 2 * INSET), 5)]


def facing(corners, uvs, normal):
    c0, c1, c2 = corners[0], corners[1], corners[2]
    e1 = [c1[i] - c0[i] for i in range(3)]
    e2 = [c2[i] - c0[i] for i in range(3)]
    n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
    if normal is None:
        if abs(n[1]) > abs(n[0]) + abs(n[2]):
            normal = (0, 1, 0)
        else:
            centre = [sum(c[i] for c in corners) / len(corners) for i in range(3)]
            normal = (centre[0], 0, centre[2])
    if sum(n[i] * normal[i] for i in range(3)) < 0:
        corners = [corners[0], corners[2], corners[1]] + list(corners[3:])
        uvs = [uvs[0], uvs[2], uvs[1]] + list(uvs[3:])
    return corners, uvs


class Mesh:
    """Quads and triangles as triangle strips, with positions and texture coordinates."""

    def __init__(self):
        self.pos, self.uv, self.strips = [], [], []

    def quad(self, corners, uvs, normal=None):
        # corners in strip order: (0, 0), (1, 0), (0, 1), (1, 1); the first triangle is
        # turned counter-clockwise about the outward normal (given, else its centre's
        # direction from the origin of the group, or up for flat faces).
        corners, uvs = facing(corners, uvs, normal)
        for p, t in zip(corners, uvs):
            self.pos += [int(round(c)) for c in p]
            self.uv += t
        self.strips.append(4)

    def tri(self, corners, uvs, normal=None):
        corners, uvs = facing(corners, uvs, normal)
        for p, t in zip(corners, uvs):
            self.pos += [int(round(c)) for c in p]
            self.uv += t
        self.strips.append(3)

    def cell_quad(self, corners, cell, turn=False, normal=None):
        order = [(0, 0), (1, 0), (0, 1), (1, 1)]
        if turn:
            order = [(0, 0), (0, 1), (1, 0), (1, 1)]
        self.quad(corners, [cell_uv(cell, su, sv) for su, sv in order], normal)

    def box(self, lo, hi, side_cell, top_cell):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        # Four sides, outward, then the top.
        self.cell_quad([(x0, y1, z1), (x1, y1, z1), (x0, y0, z1), (x1, y0, z1)], side_cell, normal=(0, 0, 1))
        self.cell_quad([(x1, y1, z0), (x0, y1, z0), (x1, y0, z0), (x0, y0, z0)], side_cell, normal=(0, 0, -1))
        self.cell_quad([(x1, y1, z1), (x1, y1, z0), (x1, y0, z1), (x1, y0, z0)], side_cell, normal=(1, 0, 0))
        self.cell_quad([(x0, y1, z0), (x0, y1, z1), (x0, y0, z0), (x0, y0, z1)], side_cell, normal=(-1, 0, 0))
        self.cell_quad([(x0, y1, z0), (x1, y1, z0), (x0, y1, z1), (x1, y1, z1)], top_cell, normal=(0, 1, 0))

    def write(self, name, look, user_id=0):
        add({"type": "VertexArray", "name": name + "Pos", "componentType": "SHORT", "componentCount": 3,
             "values": self.pos})
        add({"type": "VertexArray", "name": name + "Uv", "componentType": "FLOAT", "componentCount": 2,
             "values": self.uv})
        add({"type": "VertexBuffer", "name": name + "Vb", "positions": name + "Pos", "positionScale": 1,
             "texCoords": [{"array": name + "Uv", "bias": [0, 0, 0], "scale": 1}]})
        add({"type": "TriangleStripArray", "name": name + "Strip", "startIndex": 0, "stripLengths": self.strips})
        m = {"type": "Mesh", "name": name, "vertexBuffer": name + "Vb",
             "submeshes": [{"indexBuffer": name + "Strip", "appearance": look}]}
        if user_id:
            m["userId"] = user_id
        return add(m)


GROUND = 2816
ROAD_END = 2560

# The walkable ground: grass in 256-unit squares, so the cell repeats.
ground = Mesh()
for gx in range(-GROUND, GROUND, 256):
    for gz in range(-GROUND, GROUND, 256):
        ground.cell_quad([(gx, 0, gz), (gx + 256, 0, gz), (gx, 0, gz + 256), (gx + 256, 0, gz + 256)], 0)
model_children = [ground.write("ground", "atlas", 5000)]

# Roads: asphalt in 64-unit squares with the centre line along the road, pavement beside.
road_x, road_z = Mesh(), Mesh()
for a in range(-ROAD_END, ROAD_END, 64):
    road_x.cell_quad([(a, 2, 0), (a + 64, 2, 0), (a, 2, 64), (a + 64, 2, 64)], 1, turn=True)
    road_z.cell_quad([(0, 2, a), (64, 2, a), (0, 2, a + 64), (64, 2, a + 64)], 1)
road_nodes = [road_x.write("roadX", "atlas", 5010), road_z.write("roadY", "atlas", 5011)]
add({"type": "Group", "name": "roads", "userId": 5001, "children": road_nodes})
model_children.append("roads")

kerb = Mesh()
for a in range(-ROAD_END, ROAD_END, 64):
    if 0 <= a < 64:
        continue
    for z0, z1 in ((-12, 0), (64, 76)):
        kerb.cell_quad([(a, 3, z0), (a + 64, 3, z0), (a, 3, z1), (a + 64, 3, z1)], 2)
        kerb.cell_quad([(z0, 3, a), (z1, 3, a), (z0, 3, a + 64), (z1, 3, a + 64)], 2)
model_children.append(kerb.write("pavement", "atlas"))

# Street lamps every 384 units along both roads; their glow is the night part.
lamps, glow = Mesh(), Mesh()
for a in range(-2304, 2305, 384):
    for x, z in ((a, -20), (-20, a)):
        if -64 < a < 128:
            continue
        lamps.box((x - 2, 0, z - 2), (x + 2, 44, z + 2), 15, 15)
        lamps.box((x - 5, 44, z - 5), (x + 5, 48, z + 5), 15, 15)
        glow.box((x - 9, 36, z - 9), (x + 9, 52, z + 9), 14, 14)
model_children.append(lamps.write("lamps", "atlas"))
# The glow samples one warm pane of the windows texture, added to the picture.
glow.uv = [0.3] * len(glow.uv)
add({"type": "Group", "name": "night", "userId": 5003, "children": [glow.write("glowMesh", "glow")]})
model_children.insert(0, "night")

# Buildings: (model id, node name, x, z, footprint in tiles, style). A walk is searched
# within 80 x 80 tiles, so no two doors may lie 80 tiles apart (the lake and the
# restaurant are the farthest pair). The camera pans freely within 1000 units of (106, 276),
# slows beyond and stops at 1400, so every building stands within 1000 of that point,
# where a drag brings the view over it at full speed (the restaurant, the farthest, at
# 987). The grocery and the lake lie west of the home along the road, the restaurant and
# the hobby shop east of it.
BUILDINGS = [
    (440, "building_mm_player_home", 256, -160, 4, "home"),
    (441, "building_mm_npc_house_01", -256, 224, 4, "house"),
    (442, "building_mm_npc_house_02", -160, -256, 4, "house"),
    (443, "building_mm_npc_house_03", 224, 256, 4, "house"),
    (444, "building_mm_npc_house_04", 512, -160, 4, "house"),
    (445, "building_mm_npc_house_05", 512, 224, 4, "house"),
    (446, "building_mm_npc_house_06", -160, -512, 4, "house"),
    (447, "building_mm_npc_house_07", 224, 512, 4, "house"),
    (448, "building_mm_npc_house_08", 768, -160, 4, "house"),
    (449, "building_mm_npc_house_09", 768, 224, 4, "house"),
    (450, "building_mm_npc_house_10", -160, 512, 4, "house"),
    (451, "building_mm_store_townhall", 224, 768, 4, "store"),
    (452, "building_mm_store_restaurant", 992, -160, 4, "store"),
    (453, "building_mm_store_quickmart", -512, 224, 4, "store"),
    (454, "building_mm_store_laboratory", -512, -160, 4, "store"),
    (455, "building_mm_store_pawnshop", 224, 1024, 4, "store"),
    (456, "building_mm_store_hobbyshop", 1024, 224, 4, "store"),
    (457, "building_mm_lake", -768, 224, 6, "lake"),
    (458, "building_mm_store_caryard", 224, -512, 4, "store"),
]


def windows_on(mesh, half, y0, y1, count):
    """Window panes just outside the four walls of a building of half-width `half`."""
    full = [[0, 0], [1, 0], [0, 1], [1, 1]]
    step = 2.0 * half / count
    d = half + 0.6
    for i in range(count):
        a0 = -half + step * i + step * 0.25
        a1 = a0 + step * 0.5
        mesh.quad([(a0, y1, d), (a1, y1, d), (a0, y0, d), (a1, y0, d)], full)
        mesh.quad([(a1, y1, -d), (a0, y1, -d), (a1, y0, -d), (a0, y0, -d)], full)
        mesh.quad([(-d, y1, a0), (-d, y1, a1), (-d, y0, a0), (-d, y0, a1)], full)
        if not (-12 < (a0 + a1) / 2 < 12):  # the door's side keeps its middle free
            mesh.quad([(d, y1, a1), (d, y1, a0), (d, y0, a1), (d, y0, a0)], full)


# The building's model is turned a quarter (its facing 1, front turned to the use point on
# the map's +y), so the door sits on the local +x side.
for i, (model_id, name, x, z, tiles, style) in enumerate(BUILDINGS):
    half = tiles * 16 - 8
    body, panes = Mesh(), Mesh()
    if style == "lake":
        body.cell_quad([(-half - 4, 1, -half - 4), (half + 4, 1, -half - 4), (-half - 4, 1, half + 4),
                        (half + 4, 1, half + 4)], 3)
        body.cell_quad([(-half + 10, 2, -half + 10), (half - 10, 2, -half + 10), (-half + 10, 2, half - 10),
                        (half - 10, 2, half - 10)], 12)
        body.box((half - 4, 2, -20), (half + 30, 6, 20), 14, 14)  # the jetty
    else:
        height = 58 if style != "store" else 72
        wall = 8 + i % 3 if style != "store" else 11
        # Houses take the tiled roofs (red, blue, green); the grey cell is the shops' flat
        # roof, so no house roof looks like one.
        roof = 4 + i % 3 if style != "store" else 7
        if style == "home":
            wall, roof = 8, 4
        body.box((-half, 0, -half), (half, height, half), wall, roof)
        if style == "store":
            # A flat roof reads as flat from above when a parapet rims it and plant stands
            # on it: a cream coping round the edge and two metal boxes.
            rim, t = height + 8, 5
            for lo, hi in (((-half - 1, height, -half - 1), (half + 1, rim, -half + t)),
                           ((-half - 1, height, half - t), (half + 1, rim, half + 1)),
                           ((-half - 1, height, -half + t), (-half + t, rim, half - t)),
                           ((half - t, height, -half + t), (half + 1, rim, half - t))):
                body.box(lo, hi, 8, 8)
            body.box((-half + 14, height, -half + 14), (-half + 34, height + 12, -half + 30), 15, 15)
            body.box((4, height, 6), (18, height + 9, 24), 15, 15)
        else:
            top = (0, height + 34, 0)
            corners = [(-half - 4, height, -half - 4), (half + 4, height, -half - 4), (half + 4, height, half + 4),
                       (-half - 4, height, half + 4)]
            for k in range(4):
                a, b = corners[k], corners[(k + 1) % 4]
                body.tri([a, b, top], [cell_uv(roof, 0, 1), cell_uv(roof, 1, 1), cell_uv(roof, 0.5, 0)])
        # The door on the front (+x) side.
        body.cell_quad([(half + 0.8, 34, 10), (half + 0.8, 34, -10), (half + 0.8, 0, 10), (half + 0.8, 0, -10)], 14)
        windows_on(panes, half, height - 28, height - 10, 3 if style != "store" else 2)
    children = [body.write(name + "_body", "atlas")]
    if panes.strips:
        children.append(panes.write(name + "_windows", "windows"))
    add({"type": "Group", "name": name, "userId": model_id, "translation": [x, 0, z], "scale": [1, 1, 1],
         "orientationAngle": 0, "orientationAxis": [0, 1, 0], "children": children})
    model_children.append(name)

# Trees on the grass, away from the roads, the buildings and the clearings where
# buildings stood before they were brought nearer the middle (so the trees stay put).
OPEN_GROUND = [(-160, -768), (-160, -1024), (-160, -1280), (-1024, 224), (-1280, 224), (1024, -160)]
rng = random.Random(5002)
trees = Mesh()
placed = 0
while placed < 60:
    x, z = rng.randint(-1800, 1800), rng.randint(-1800, 1800)
    if -96 < x < 160 or -96 < z < 160:
        continue
    if any(abs(x - bx) < 130 and abs(z - bz) < 130 for _, _, bx, bz, _, _ in BUILDINGS):
        continue
    if any(abs(x - bx) < 130 and abs(z - bz) < 130 for bx, bz in OPEN_GROUND):
        continue
    trees.box((x - 3, 0, z - 3), (x + 3, 22, z + 3), 14, 14)
    trees.box((x - 14, 22, z - 14), (x + 14, 50, z + 14), 13, 13)
    placed += 1
model_children.append(trees.write("trees", "atlas"))

add({"type": "Group", "name": "model", "userId": 5002, "children": model_children})
add({"type": "Group", "name": "root", "userId": 1, "children": ["model"]})

# One object a line keeps the file short and its diffs readable.
print('{\n "authoring": "zibs sample bundle: town map (ground 5000, roads 5001, model 5002, night 5003, one node '
      'per building type)",\n "objects": [')
print(",\n".join("  " + json.dumps(o) for o in objects))
print(" ]\n}")
