#!/usr/bin/env python3
"""Writes centralpark.json, the lakeside park, for m3gwriter.

Map coordinates: x along the file's x, the map's y along z, height along y; one tile is 32
units. The shown model (5002) holds the walkable ground (5000: grass around the lake, one
mesh per side, so the lake's tiles stay blocked), the lake's water and the markers
(6200-6234) where the map creates its objects. Each fishing spot's marker carries its own
look: a plank jetty from the tile where the person stands out over the water, and a post
with a red float on the spot's tile. Spots face as the map creates them (facing 1), so the
person stands on the tile at -x of the spot and turns to the water by the spot's type:
SW (6200, 6201) on the lake's north shore look along +z, NW (6202, 6203) on its east shore
along -x. Surfaces carry vertex colours. Run it after changing the park:
    python3 content/models/town/centralpark.py > content/models/town/centralpark.json
"""
import json

TILE = 32
GROUND = 4000
# The lake: tiles 12..23 along x, 16..23 along z.
LAKE = (12 * TILE, 16 * TILE, 24 * TILE, 24 * TILE)

GRASS = (70, 140, 60)
WATER = (52, 112, 196)
SHORE = (196, 180, 120)
WOOD = (140, 96, 52)
FLOAT = (220, 40, 32)

objects = []


def add(obj):
    objects.append(obj)
    return obj["name"]


def signed(c):
    return c - 256 if c > 127 else c


add({"type": "PolygonMode", "name": "bothSides", "culling": "CULL_NONE"})
add({"type": "CompositingMode", "name": "opaque", "blending": "REPLACE"})
add({"type": "Appearance", "name": "flat", "compositingMode": "opaque", "polygonMode": "bothSides"})


class Mesh:
    """Quads as triangle strips with one colour each."""

    def __init__(self):
        self.pos, self.col, self.strips = [], [], []

    def quad(self, corners, colour, normal=(0, 1, 0)):
        # The first triangle turns counter-clockwise about the outward normal: the park's
        # appearance is bound to a shared one that culls back faces.
        c0, c1, c2 = corners[0], corners[1], corners[2]
        e1 = [c1[i] - c0[i] for i in range(3)]
        e2 = [c2[i] - c0[i] for i in range(3)]
        n = [e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]]
        if sum(n[i] * normal[i] for i in range(3)) < 0:
            corners = [corners[0], corners[2], corners[1], corners[3]]
        for p in corners:
            self.pos += [int(round(c)) for c in p]
            self.col += [signed(c) for c in colour]
        self.strips.append(4)

    def flat(self, x0, z0, x1, z1, y, colour):
        self.quad([(x0, y, z0), (x1, y, z0), (x0, y, z1), (x1, y, z1)], colour)

    def box(self, lo, hi, colour):
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        side = tuple(c * 3 // 4 for c in colour)
        self.quad([(x0, y1, z1), (x1, y1, z1), (x0, y0, z1), (x1, y0, z1)], side, (0, 0, 1))
        self.quad([(x1, y1, z0), (x0, y1, z0), (x1, y0, z0), (x0, y0, z0)], side, (0, 0, -1))
        self.quad([(x1, y1, z1), (x1, y1, z0), (x1, y0, z1), (x1, y0, z0)], side, (1, 0, 0))
        self.quad([(x0, y1, z0), (x0, y1, z1), (x0, y0, z0), (x0, y0, z1)], side, (-1, 0, 0))
        self.flat(x0, z0, x1, z1, y1, colour)

    def write(self, name, user_id=0):
        add({"type": "VertexArray", "name": name + "Pos", "componentType": "SHORT", "componentCount": 3,
             "values": self.pos})
        add({"type": "VertexArray", "name": name + "Col", "componentType": "BYTE", "componentCount": 3,
             "values": self.col})
        add({"type": "VertexBuffer", "name": name + "Vb", "positions": name + "Pos", "positionScale": 1,
             "colors": name + "Col"})
        add({"type": "TriangleStripArray", "name": name + "Strip", "startIndex": 0, "stripLengths": self.strips})
        m = {"type": "Mesh", "name": name, "vertexBuffer": name + "Vb",
             "submeshes": [{"indexBuffer": name + "Strip", "appearance": "flat"}]}
        if user_id:
            m["userId"] = user_id
        return add(m)


def group(name, children, user_id=0, at=None):
    g = {"type": "Group", "name": name, "children": children}
    if user_id:
        g["userId"] = user_id
    if at is not None:
        g["translation"] = list(at)
    return add(g)


# The walkable ground: four pieces around the lake (each piece's bounds become walkable).
lx0, lz0, lx1, lz1 = LAKE
sides = {
    "groundNorth": (-GROUND, -GROUND, GROUND, lz0),
    "groundSouth": (-GROUND, lz1, GROUND, GROUND),
    "groundWest": (-GROUND, lz0, lx0, lz1),
    "groundEast": (lx1, lz0, GROUND, lz1),
}
ground_parts = []
for name, (x0, z0, x1, z1) in sides.items():
    m = Mesh()
    m.flat(x0, z0, x1, z1, 0, GRASS)
    ground_parts.append(m.write(name))
ground = group("ground", ground_parts, 5000)

# The lake: a sandy bank just inside the shore and the water a little below the grass.
lake = Mesh()
lake.flat(lx0, lz0, lx1, lz1, -2, SHORE)
lake.flat(lx0 + 6, lz0 + 6, lx1 - 6, lz1 - 6, -1, WATER)
water = lake.write("lake")

# Fishing spots: marker id, spot position (a tile centre), the water's direction from the
# person's tile.
SPOTS = [
    (6200, (16 * TILE + 16, 15 * TILE + 16), (0, 1)),
    (6201, (21 * TILE + 16, 15 * TILE + 16), (0, 1)),
    (6202, (25 * TILE + 16, 17 * TILE + 16), (-1, 0)),
    (6203, (25 * TILE + 16, 21 * TILE + 16), (-1, 0)),
]
markers = []
for user_id, (sx, sz), (dx, dz) in SPOTS:
    look = Mesh()
    # The person's tile is one tile along -x of the spot; the jetty runs from its middle
    # over the shore into the water, 24 units wide.
    px, pz = -TILE, 0
    reach = TILE // 2 + 30
    ax0, az0 = px - dx * 4, pz - dz * 4
    ax1, az1 = px + dx * reach, pz + dz * reach
    half = 12
    x0, x1 = (min(ax0, ax1), max(ax0, ax1)) if dx else (px - half, px + half)
    z0, z1 = (min(az0, az1), max(az0, az1)) if dz else (pz - half, pz + half)
    look.box((x0, 0, z0), (x1, 2, z1), WOOD)
    # Two piles at the water end.
    for side in (-1, 1):
        ex, ez = ax1 - dx * 3 + (side * (half - 2) if dz else 0), az1 - dz * 3 + (side * (half - 2) if dx else 0)
        look.box((ex - 2, -6, ez - 2), (ex + 2, 5, ez + 2), WOOD)
    # The spot's post and its float.
    look.box((-2, 0, -2), (2, 14, 2), WOOD)
    look.box((-4, 14, -4), (4, 20, 4), FLOAT)
    markers.append(group("marker%d" % user_id, [look.write("spot%d" % user_id)], user_id, (sx, 0, sz)))

# Start markers, then the ways back to the town, each turned so that its x axis points out
# of the park (the way's facing).
for user_id, (x, z) in [(6211, (896, 384)), (6221, (960, 384)), (6222, (960, 416)), (6223, (960, 448))]:
    markers.append(group("marker%d" % user_id, [], user_id, (x, 0, z)))
for user_id, (x, z), angle in [(6231, (1216, 384), 0), (6232, (896, 64), 90), (6233, (576, 384), 180),
                               (6234, (896, 704), -90)]:
    markers.append(group("marker%d" % user_id, [], user_id, (x, 0, z)))
    objects[-1]["orientationAngle"] = angle
    objects[-1]["orientationAxis"] = [0, 1, 0]

model = group("model", [ground, water] + markers, 5002)
group("root", [model], 1)

print(json.dumps({"authoring": "zibs sample bundle: the lakeside park (ground 5000, model 5002, "
                  "markers 6200-6234); written by centralpark.py", "objects": objects}, indent=1))
