// Rooms and room corners of the shown house: their geometry, wall cut-away for the
// camera, light, lamp and occupant counts, wall picking and pattern changes.
#include "game/world/Room.h"

#include <cmath>

#include "game/world/MeshBuilder.h"
#include "game/world/ZibWorld.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "runtime/Arrays.h"
#include "runtime/MathUtil.h"

using midp::array;

namespace {

// Per wall: first tile examined (offset from the room's corner tile, scaled by width and
// height), the inner and outer facings, the run direction, and the camera angle.
struct WallGeometry {
  // The outer facing is the inner one turned by 3 of 6, as in 0 and 3 or 5 and 2. The step (dx,
  // dy) leads along the wall one tile at a time, and (-dy, dx) points into the room.
  int32_t facing, outerFacing, dx, dy;
  float angle;
};
// The walls follow one another around the rectangle: low y, high x, high y, low x. Walls 2 and 3
// therefore run toward lower coordinates. Odd indices run along y, which the (w & 1) tests in this
// file depend on.
constexpr WallGeometry kRoomWalls[4] = {
    {0, 3, 1, 0, -90.0f},
    {2, 5, 0, 1, 180.0f},
    {3, 0, -1, 0, 90.0f},
    {5, 2, 0, -1, 0.0f},
};

struct WallPoint {
  int32_t x = 0, y = 0;
  bool operator==(const WallPoint& o) const { return x == o.x && y == o.y; }
};

array<int32_t> emptyPatternRect() { return array<int32_t>(4); }

// A pattern outside the world's table, including the initial -1, gives the four-element
// placeholder, so a room can be built or repainted before it has a valid pattern.
array<int32_t> floorRectOf(const ZibWorld* world, int32_t pattern) {
  if (!world || pattern < 0 || pattern >= world->getFloorPatternCount()) return emptyPatternRect();
  return world->getFloorPatternRect(pattern);
}

array<int32_t> wallRectOf(const ZibWorld* world, int32_t pattern) {
  if (!world || pattern < 0 || pattern >= world->getWallPatternCount()) return emptyPatternRect();
  return world->getWallPatternRect(pattern);
}

midp::Appearance* sharedAppearance(const ZibWorld* world, int32_t slot) {
  return world && world->getServices() ? world->getServices()->getSharedAppearance(slot) : nullptr;
}

}  // namespace

// ---- Room ------------------------------------------------------------------------------

Room::Room(ZibWorld* world, int32_t index) : world(world), index(index) {}

Room::~Room() = default;

midp::Class* Room::getClass() { return new midp::NamedClass("Room"); }

// Must run before createMesh, which reads the rectangle and patterns stored here. Corner i is the
// point where wall i starts, so the order here has to match kRoomWalls.
void Room::init(int32_t rx, int32_t ry, int32_t w, int32_t d, int32_t floor, int32_t wall) {
  x = rx;
  y = ry;
  width = w;
  depth = d;
  floorPattern = floor;
  wallPattern = wall;
  if (world) {
    corners[0] = world->getCorner(x, y);
    corners[1] = world->getCorner(x + w, y);
    corners[2] = world->getCorner(x + w, y + d);
    corners[3] = world->getCorner(x, y + d);
  }
}

// Null until createMesh has run.
midp::Group* Room::getGroup() { return group.get(); }

// Start of the inner face of a wall, in map units.
static WallPoint innerStart(int32_t wall, int32_t x, int32_t y, int32_t w, int32_t d) {
  // A tile is 32 units wide and the inner face lies 2 units inside the room's edge line. For a
  // room at (3, 2) that is 4 tiles wide, wall 1 starts at x = 32 * 7 - 2 = 222, y = 64.
  switch (wall) {
    case 0: return {32 * x, 32 * y + 2};
    case 1: return {32 * (x + w) - 2, 32 * y};
    case 2: return {32 * (x + w), 32 * (y + d) - 2};
    default: return {32 * x + 2, 32 * (y + d)};
  }
}

void Room::createMesh() {
  spareAppearance = sharedAppearance(world, 2);
  wallAppearance = sharedAppearance(world, 1);
  midp::Appearance* floorAppearance = sharedAppearance(world, 0);

  // A wall lists at most one item per two tiles and no more than six: width 5 gives 2 slots, width
  // 14 gives 6.
  const int32_t across = std::min(6, width / 2), along = std::min(6, depth / 2);
  for (int32_t w = 0; w < 4; ++w) wallObjects[static_cast<size_t>(w)] = array<MapObject*>((w & 1) ? along : across);
  if (world) {
    auto list = [this](int32_t wall, MapObject* item) {
      if (item) midp::Arrays::placeObject<MapObject>(item, wallObjects[static_cast<size_t>(wall)], nullptr);
    };
    // Both ends are included, so a width of 4 registers 5 points. The room's corner points are
    // thus registered once for each of the two walls that meet there.
    for (int32_t i = 0; i <= width; ++i) {
      list(0, world->registerWallPoint(this, 0, x + i, y));
      list(2, world->registerWallPoint(this, 2, x + i, y + depth));
    }
    for (int32_t j = 0; j <= depth; ++j) {
      list(3, world->registerWallPoint(this, 3, x, y + j));
      list(1, world->registerWallPoint(this, 1, x + width, y + j));
    }
  }

  MeshBuilder builders[SUBMESH_COUNT];
  group = new midp::Group();
  const array<int32_t> floorRect = floorRectOf(world, floorPattern);
  const array<int32_t> wallRect = wallRectOf(world, wallPattern);
  const array<int32_t> brick = wallRectOf(world, OUTDOOR_BRICK);
  const array<int32_t> insides = wallRectOf(world, INSIDES);

  // Floor: a centre 18 units in from each wall and a 16-unit border shaded toward the
  // walls, each piece keeping the per-tile mirroring.
  const int32_t X = 32 * x, Y = 32 * y, W = 32 * width, H = 32 * depth;
  // The four cuts are left, right, top and bottom; a 32-unit piece cut by 2 and 14 leaves the
  // 16-unit border. The last argument adds up the shaded sides: 1 left, 2 right, 4 top, 8 bottom,
  // so the top left corner gets 5 and the bottom right one 10.
  MeshBuilder& fl = builders[FLOOR_SUBMESH];
  fl.addFloor(X, Y, W, H, floorRect, 18, 18, 18, 18, 0);
  fl.addFloor(X, Y, 32, 32, floorRect, 2, 14, 2, 14, 5);
  fl.addFloor(X, Y, W, 32, floorRect, 18, 18, 2, 14, 4);
  fl.addFloor(X + W - 32, Y, 32, 32, floorRect, 14, 2, 2, 14, 6);
  fl.addFloor(X + W - 32, Y, 32, H, floorRect, 14, 2, 18, 18, 2);
  fl.addFloor(X + W - 32, Y + H - 32, 32, 32, floorRect, 14, 2, 14, 2, 10);
  fl.addFloor(X, Y + H - 32, W, 32, floorRect, 18, 18, 14, 2, 8);
  fl.addFloor(X, Y + H - 32, 32, 32, floorRect, 2, 14, 14, 2, 9);
  fl.addFloor(X, Y, 32, H, floorRect, 2, 14, 18, 18, 1);

  // Has to come before the mesh is built, since the walls also add their doorway thresholds to the
  // floor's builder.
  for (int32_t w = 0; w < 4; ++w) buildWall(w, builders, wallRect, floorRect, brick, insides);

  array<MeshBuilder*> used(SUBMESH_COUNT);
  // An empty builder becomes a null entry and is not dropped, so the others keep their positions
  // and the 6 * wall + part numbering stays valid.
  for (int32_t i = 0; i < SUBMESH_COUNT; ++i) used[i] = builders[i].getContentSize() != 0 ? &builders[i] : nullptr;
  mesh = MeshBuilder::buildMultiMesh(used);
  mesh->setAppearance(FLOOR_SUBMESH, floorAppearance);
  group->addChild(mesh.get());

  for (int32_t w = 0; w < 4; ++w) {
    // setWallLevel returns early when the level does not change. Starting from 0 makes the call
    // below set the appearances of the new mesh even if the wall already stood before.
    wallLevels[static_cast<size_t>(w)] = 0;
    setWallLevel(w, 255, 0);
  }
}

// One wall's inner and outer faces, walked tile by tile: runs of wall tiles become
// bodies with skirtings and caps, doorways leave gaps with a threshold on the floor,
// windows and openings keep their bands.
void Room::buildWall(int32_t wall, MeshBuilder* builders, const array<int32_t>& wallRect,
                     const array<int32_t>& floorRect, const array<int32_t>& brick, const array<int32_t>& insides) {
  const WallGeometry& g = kRoomWalls[wall];
  const int32_t F = g.facing, G = g.outerFacing, dx = g.dx, dy = g.dy;
  const int32_t nx = -dy, ny = dx;  // into the room
  int32_t tx = 0, ty = 0, n = 0;
  // The walk starts at the tile where the wall's run begins, so walls 2 and 3 start at their high
  // end and go down. Walls 1 and 2 read the column or row just past the rectangle.
  switch (wall) {
    case 0: tx = x, ty = y, n = width; break;
    case 1: tx = x + width, ty = y, n = depth; break;
    case 2: tx = x + width - 1, ty = y + depth, n = width; break;
    default: tx = x, ty = y + depth - 1, n = depth; break;
  }
  const WallPoint P = innerStart(wall, x, y, width, depth);
  MeshBuilder& innerBase = builders[6 * wall + INNER_BASE];
  MeshBuilder& innerLow = builders[6 * wall + INNER_LOW];
  MeshBuilder& innerUpper = builders[6 * wall + INNER_UPPER];
  MeshBuilder& outerBase = builders[6 * wall + OUTER_BASE];
  MeshBuilder& outerLow = builders[6 * wall + OUTER_LOW];
  MeshBuilder& outerUpper = builders[6 * wall + OUTER_UPPER];
  MeshBuilder& floor = builders[FLOOR_SUBMESH];

  // Starts and lengths, in map units, of the runs being collected: S and Lin for the inner face,
  // Sg and Lg for a gap, So and Lout for the outer face.
  WallPoint S, Sg, So;
  int32_t Lin = 0, Lg = 0, Lout = 0;
  // The s flags keep what the tile before the outer run was; the p flags describe the previous
  // tile. Together they decide which run ends are cut or closed.
  bool sDoor = false, sWin = false, sOpen = false;
  bool pWall = false, pOuter = false, pDoor = false, pOpen = false, pWin = false;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t ax = tx + k * dx, ay = ty + k * dy;
    const WallPoint C{P.x + 32 * k * dx, P.y + 32 * k * dy};
    const int32_t a = world ? world->getTileAttributes(ax, ay) : 0;
    const bool isWall = (a & 0xF00) != 0;
    const bool open = (a & 0x40) != 0;
    const bool door = !open && (a & 0x20) != 0;
    const bool win = (a & 0x80) != 0;
    // Looks one tile further out from the room. An outer face is built where that tile lacks bit
    // 0x10.
    const int32_t b = world ? world->getTileAttributes(ax - nx, ay - ny) : 0;
    const bool outside = (b & 0x10) == 0;
    const bool outer = isWall && outside;
    const bool last = k == n - 1;

    // A run also restarts after a window or an opening, as those draw their own piece. With wall,
    // wall, window, wall, the window tile finishes a 64-unit body and the fourth tile starts a new
    // run at its own position.
    if ((isWall && !pWall) || pWin || pOpen) S = C, Lin = 0;
    // A gap at the wall's first tile starts there too, so its threshold lies under it.
    if (!isWall && (pWall || k == 0)) Sg = C, Lg = 0;
    if ((outer && !pOuter) || pWin || pOpen) {
      So = C, Lout = 0;
      sDoor = pDoor, sWin = pWin, sOpen = pOpen;
    }
    if (isWall)
      Lin += 32;
    else
      Lg += 32;
    if (outer) Lout += 32;

    if (open) {
      innerUpper.addWallTop(C.x, C.y, 32, F, wallRect, 0, 0, 0);
      innerUpper.addTopCap(C.x, C.y, 32, F, insides, 0, 0);
      if (outside) {
        // Outer pieces face the other way and are laid from their far end back, so this one starts
        // a tile beyond the end of the run. The 4 units outward are the wall's thickness: 2 on
        // either side of the edge line.
        const WallPoint E{So.x + Lout * dx - 4 * nx + 32 * dx, So.y + Lout * dy - 4 * ny + 32 * dy};
        outerUpper.addWallTop(E.x, E.y, 32, G, brick, 0, 0, 0);
        outerUpper.addTopCap(E.x, E.y, 32, G, insides, 0, 0);
      }
    }

    // The inner run is finished at a window, at the first tile without wall after it, or at the
    // last tile of the wall.
    if (Lin > 0 && ((win && isWall) || (!isWall && pWall) || last)) {
      // The face stops 2 units short of the room's corners, where the next wall's inner face
      // lies. A window on the wall's last tile takes that cut itself, and the body before it
      // runs on to meet it.
      int32_t c0 = 0, c1 = 0, m = 0;
      // Bit 1 of m marks a cut start and bit 2 a cut end. An unbroken wall of 4 tiles has Lin =
      // 128, c0 = c1 = 2 and m = 3, leaving a face of 124 units.
      if (S == P) c0 = 2, m = 1;
      if (last && !win) c1 = 2, m |= 2;
      if (win) {
        const int32_t w0 = k == 0 ? 2 : 0, w1 = last ? 2 : 0;
        innerUpper.addWallWindow(C.x, C.y, 32, F, wallRect, w0, w1, 0);
        innerUpper.addTopCap(C.x, C.y, 32, F, insides, w0, w1);
        innerBase.addWallBase(C.x, C.y, 32, F, wallRect, w0, w1, 0);
        innerLow.addLowCap(C.x, C.y, 32, F, insides, w0, w1);
        // The window has drawn its own tile, so the body covers what came before it. A window that
        // is alone in its run leaves 0 and no body follows.
        Lin -= 32;
      }
      if (Lin > 0) {
        innerUpper.addWallBody(S.x, S.y, Lin, F, wallRect, c0, c1, m);
        innerUpper.addTopCap(S.x, S.y, Lin, F, insides, c0, c1);
        innerBase.addWallBase(S.x, S.y, Lin, F, wallRect, c0, c1, m);
        innerLow.addLowCap(S.x, S.y, Lin, F, insides, c0, c1);
        // A run that began after a window or an opening adjoins that piece's upper band, so its
        // start gets no end face.
        if (!sWin && !sOpen) {
          innerUpper.addEndCapUpper(S.x + c0 * dx, S.y + c0 * dy, F, insides);
          innerLow.addEndCapBase(S.x + c0 * dx, S.y + c0 * dy, F, insides);
        }
        if (!win && !open) {
          // The far end's face starts on the edge line, 2 units out from the inner face, and looks
          // the opposite way from the one at the start.
          const WallPoint e{S.x - 2 * nx + (Lin - c1) * dx, S.y - 2 * ny + (Lin - c1) * dy};
          innerUpper.addEndCapUpper(e.x, e.y, G, insides);
          innerLow.addEndCapBase(e.x, e.y, G, insides);
        }
      }
    }

    // The threshold is laid when wall resumes after a gap, because the gap's full length is known
    // by then.
    if (Lg > 0 && isWall && !pWall) {
      // A 32-unit strip cut by 30 leaves the 2 units between the edge line and the inner face. For
      // wall 0 of a room at y = 2, Sg.y is 66, so the strip covers 64 to 66. Walls 2 and 3
      // subtract Lg because addFloor is given the low corner while they run downward.
      switch (F) {
        case 0: floor.addFloor(Sg.x, Sg.y - 2, Lg, 32, floorRect, 0, 0, 0, 30, 15); break;
        case 2: floor.addFloor(Sg.x - 30, Sg.y, 32, Lg, floorRect, 30, 0, 0, 0, 15); break;
        case 3: floor.addFloor(Sg.x - Lg, Sg.y - 30, Lg, 32, floorRect, 0, 0, 30, 0, 15); break;
        default: floor.addFloor(Sg.x - 2, Sg.y - Lg, 32, Lg, floorRect, 0, 30, 0, 0, 15); break;
      }
    }

    if (Lout > 0 && (((win || open) && outer) || (!outer && pOuter) || (outer && last))) {
      // Q is the far end of the run on the outer face; what follows is laid from there back toward
      // So.
      WallPoint Q{So.x + Lout * dx - 4 * nx, So.y + Lout * dy - 4 * ny};
      // Ends at a door, window or opening keep their full length. Other ends give up 2 units, the
      // space taken by the corner pillar, whose sides lie 2 units from its point.
      const int32_t cS = (sDoor || sWin || sOpen) ? 0 : 2;
      const int32_t cE = (door || win || open) ? 0 : 2;
      if (win) {
        // Built from Q backward: a window at either end of the wall is cut there as a body is.
        const int32_t w0 = last ? 2 : 0, w1 = k == 0 ? 2 : 0;
        outerUpper.addWallWindow(Q.x, Q.y, 32, G, brick, w0, w1, 0);
        outerUpper.addTopCap(Q.x, Q.y, 32, G, insides, w0, w1);
        outerBase.addWallBase(Q.x, Q.y, 32, G, brick, w0, w1, 0);
        outerLow.addLowCap(Q.x, Q.y, 32, G, insides, w0, w1);
        // The window used the run's last tile, so the body is one tile shorter and its far end
        // moves back by 32 units to the window's near edge.
        Lout -= 32;
        Q.x -= 32 * dx, Q.y -= 32 * dy;
      }
      if (Lout > 0) {
        outerUpper.addWallBody(Q.x, Q.y, Lout, G, brick, cE, cS, 0);
        outerUpper.addTopCap(Q.x, Q.y, Lout, G, insides, cE, cS);
        outerBase.addWallBase(Q.x, Q.y, Lout, G, brick, cE, cS, 0);
        outerLow.addLowCap(Q.x, Q.y, Lout, G, insides, cE, cS);
        if (!win && !open) {
          outerUpper.addEndCapUpper(Q.x - cE * dx, Q.y - cE * dy, G, insides);
          outerBase.addEndCapBase(Q.x - cE * dx, Q.y - cE * dy, G, insides);
        }
        if (!sWin && !sOpen) {
          const WallPoint e{Q.x + 2 * nx - (Lout - cS) * dx, Q.y + 2 * ny - (Lout - cS) * dy};
          outerUpper.addEndCapUpper(e.x, e.y, F, insides);
          outerBase.addEndCapBase(e.x, e.y, F, insides);
        }
      }
    }

    pWall = isWall, pOuter = outer, pDoor = door, pOpen = open, pWin = win;
  }
}

// There are two heights, and 255 alone gives the full one: a level of 254 cuts the wall just as 0
// does.
void Room::setWallLevel(int32_t wall, int32_t level, int32_t /*passOn*/) {
  if (wall < 0 || wall >= 4) return;
  const int32_t target = level == 255 ? FULL_HEIGHT : 0;
  int32_t& current = wallLevels[static_cast<size_t>(wall)];
  if (current == target) return;
  current = target;
  const int32_t b = 6 * wall;
  if (mesh) {
    // In M3G a submesh without an appearance is not drawn, so this is how parts are shown and
    // hidden without rebuilding the mesh. The skirtings remain in both states; the low caps
    // replace the upper faces when the wall is cut.
    if (target == FULL_HEIGHT) {
      for (int32_t s : {b + INNER_UPPER, b + INNER_BASE, b + OUTER_UPPER, b + OUTER_BASE})
        mesh->setAppearance(s, wallAppearance.get());
      mesh->setAppearance(b + INNER_LOW, nullptr);
      mesh->setAppearance(b + OUTER_LOW, nullptr);
    } else {
      // The offset 0 selects the inner three submeshes and 3 the outer three, in the order base,
      // low, upper.
      for (int32_t g : {0, 3}) {
        mesh->setAppearance(b + g + 2, nullptr);
        mesh->setAppearance(b + g + 0, wallAppearance.get());
        mesh->setAppearance(b + g + 1, wallAppearance.get());
      }
    }
  }
  const array<MapObject*>& items = wallObjects[static_cast<size_t>(wall)];
  WorldServices* services = world ? world->getServices() : nullptr;
  // The list is filled from the front, so the first empty slot ends it.
  for (int32_t i = 0; i < items.length && items[i] && services; ++i)
    services->setWallShown(items[i], target == FULL_HEIGHT ? 65536 : 0);
}

void Room::updateWalls(int32_t passOn, float cameraX, float cameraY, float yaw, float eyeX, float eyeY,
                       const float* eye, const float* kept) {
  // The view direction on the map, with yaw turned from degrees into radians. At yaw 0 it is (0,
  // -1), looking toward low y.
  const float sx = -std::sin(yaw * 0.0174533f), sy = -std::cos(yaw * 0.0174533f);
  const float X = 32.0f * x, Y = 32.0f * y, X1 = 32.0f * (x + width), Y1 = 32.0f * (y + depth);
  // A target exactly on an edge line counts as outside.
  const bool inside = X < cameraX && cameraX < X1 && Y < cameraY && cameraY < Y1;
  const float bounds[4][4] = {{X, X1, Y, Y}, {X1, X1, Y, Y1}, {X, X1, Y1, Y1}, {X, X, Y, Y1}};
  for (int32_t i = 0; i < 4; ++i) {
    int32_t level;
    if (inside) {
      // Inside the room, the yaw relative to the wall decides. At yaw 0, wall 0 gives 90 and
      // stands, while wall 2 gives -90 and is cut.
      const float d = midp::MathUtil::wrapAngle(yaw - kRoomWalls[i].angle);
      if (d > 0)
        level = 255;
      else if (d > -45.0f)
        level = static_cast<int32_t>(255.0f - (-d) * 255.0f / 45.0f);
      else if (d < -135.0f)
        level = static_cast<int32_t>(255.0f - (d + 180.0f) * 255.0f / 45.0f);
      else
        level = 0;
    } else {
      const float* bd = bounds[i];
      // The side of the wall on which the target lies, 0 while it is within the wall's extent on
      // that axis.
      const float ex = cameraX < bd[0] ? -1.0f : (cameraX > bd[1] ? 1.0f : 0.0f);
      const float ey = cameraY < bd[2] ? -1.0f : (cameraY > bd[3] ? 1.0f : 0.0f);
      // Of the walls beyond the target, only those that show the camera their inner face
      // stand: one whose outer face looks at the camera would hide its room (panned out of
      // the house, the near walls rose in front of the rooms looked at).
      const bool innerFaceToCamera = i == 0 ? eyeY > Y : i == 1 ? eyeX < X1 : i == 2 ? eyeY < Y1 : eyeX > X;
      // A negative product means the wall lies ahead of the target. At yaw 0 with target and eye
      // beyond the high y side, walls 0 and 2 both lie ahead, but wall 2 turns its outer face to
      // the eye and is cut.
      level = sx * ex + sy * ey < 0 && innerFaceToCamera ? 255 : 0;
    }
    // A wall that would stand between the eye and the point kept in view is cut.
    if (level == 255 && eye && kept && wallHides(i, eye, kept)) level = 0;
    setWallLevel(i, level, passOn);
  }
}

void Room::setLightColour(int32_t colour) {
  // Must be stored before getLightColour is asked, which returns this value when no lamp is lit.
  // Without a mesh the colour is merely kept and given to the corners, so a room needs this call
  // again after createMesh.
  lightColour = colour;
  const int32_t inner = getLightColour();
  for (RoomCorner* c : corners)
    if (c) c->setColour(colour);
  if (!mesh) return;
  for (int32_t w = 0; w < 4; ++w) {
    for (int32_t s = 0; s < 3; ++s) MeshBuilder::tintSubmesh(inner, mesh.get(), 6 * w + s);
    for (int32_t s = 3; s < 6; ++s) MeshBuilder::tintSubmesh(colour, mesh.get(), 6 * w + s);
  }
  MeshBuilder::tintSubmesh(inner, mesh.get(), FLOOR_SUBMESH);
}

// The first lit lamp and the last one relight the world. Counts stop at zero should a
// caller remove more than it added.
void Room::addLitLamp() {
  // The count changes before the request, so an update that asks for getLightColour finds the new
  // state. A second lamp changes nothing in the light and requests nothing.
  if (++litLamps == 1 && world) world->requestLightingUpdate();
}

void Room::removeLitLamp() {
  if (litLamps == 0) return;
  if (--litLamps == 0 && world) world->requestLightingUpdate();
}

void Room::addOccupant() {
  // Only the change between empty and occupied matters. The count is updated first so that
  // isOccupied is right when the lamps are switched.
  if (++occupants == 1) updateRoomLamps();
}

void Room::removeOccupant() {
  if (occupants == 0) return;
  if (--occupants == 0) updateRoomLamps();
}

void Room::updateRoomLamps() {
  if (world && world->getServices()) world->getServices()->updateRoomLamps(this);
}

int32_t Room::getWallPickDistance(int32_t screenX, int32_t screenY) const {
  if (!world) return 0;
  float o[3], d[3];
  world->touchRay(screenX, screenY, o, d);
  return getWallRayDistance(o, d);
}

// 0 stands for no hit, so it must not win the comparison for the nearest wall.
int32_t Room::getWallRayDistance(const float origin[3], const float direction[3]) const {
  int32_t nearest = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t dist = wallRayDistance(i, origin, direction);
    if (dist > 0 && (nearest == 0 || dist < nearest)) nearest = dist;
  }
  return nearest;
}

int32_t Room::wallRayDistance(int32_t i, const float origin[3], const float direction[3]) const {
  // Levels are either 0 or FULL_HEIGHT (65280), so this threshold lets rays pass over cut walls.
  return wallLevels[static_cast<size_t>(i)] < 32512 ? 0 : wallPlaneDistance(i, origin, direction);
}

// Intersects the ray with the plane of the inner face, then rejects hits beyond the wall's height
// or ends. Doorways and windows are not considered: the wall counts as one full rectangle.
int32_t Room::wallPlaneDistance(int32_t i, const float origin[3], const float direction[3]) const {
  if (!world) return 0;
  array<int32_t> hit(4), point(3), normal(3);
  const WallGeometry& g = kRoomWalls[i];
  const WallPoint P = innerStart(i, x, y, width, depth);
  const int32_t n = (i & 1) ? depth : width;
  // Points and normals are 16.16 with the height in the middle, so map y goes into the third
  // element. The normal points into the room.
  point[0] = P.x << 16, point[1] = 0, point[2] = P.y << 16;
  normal[0] = -g.dy << 16, normal[1] = 0, normal[2] = g.dx << 16;
  if (!ZibWorld::rayPlanePoint(hit, origin, direction, point, normal)) return 0;
  const int32_t dist = hit[3], hh = hit[1];
  // The hit has to lie above the floor and below 0x600000, which is 96 units in 16.16.
  if (dist < 0 || hh < 1 || hh >= 0x600000) return 0;
  int64_t along, from, to;
  if ((i & 1) == 0) {
    along = hit[0], from = int64_t{P.x} * 65536, to = (int64_t{P.x} + 32 * n * g.dx) * 65536;
  } else {
    along = hit[2], from = int64_t{P.y} * 65536, to = (int64_t{P.y} + 32 * n * g.dy) * 65536;
  }
  // Walls 2 and 3 run downward, so from can be greater than to: for a room at x = 3 with width 4,
  // wall 2 goes from 224 to 96.
  if (along < std::min(from, to) || along > std::max(from, to)) return 0;
  return dist;
}

bool Room::wallHides(int32_t i, const float eye[3], const float point[3]) const {
  float d[3] = {point[0] - eye[0], point[1] - eye[1], point[2] - eye[2]};
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // With the eye on the point there is no direction to test; written this way, the check also
  // catches a length that is not a number.
  if (!(length > 0)) return false;
  // With a unit direction the distance returned below is in map units and can be compared with
  // length.
  for (float& v : d) v /= length;
  const float X = 32.0f * x, Y = 32.0f * y, X1 = 32.0f * (x + width), Y1 = 32.0f * (y + depth);
  const float line[4] = {Y, X1, Y1, X};
  // A point within the wall (a door or window in it) is shown with its wall.
  const float across = (i & 1) ? point[0] : point[2], along = (i & 1) ? point[2] : point[0];
  const float from = (i & 1) ? Y : X, to = (i & 1) ? Y1 : X1;
  if (std::abs(across - line[i]) <= kInWall && from <= along && along <= to) return false;
  // Uses the plane test that ignores the current level. If it went through wallRayDistance, a wall
  // cut by the previous update would no longer seem to hide anything, would stand up again, and
  // would alternate from update to update.
  const int32_t dist = wallPlaneDistance(i, eye, d);
  return dist > 0 && static_cast<float>(dist) / 65536.0f < length;
}

void Room::setFloor(int32_t pattern) {
  if (pattern == floorPattern) return;
  // The remap needs the old rectangle as well as the new one, so floorPattern may change only
  // afterwards. Doorway thresholds are in the same submesh and follow along. Without a mesh the
  // pattern is stored for createMesh.
  if (mesh) MeshBuilder::remapTexture(mesh.get(), floorRectOf(world, floorPattern), floorRectOf(world, pattern), FLOOR_SUBMESH);
  floorPattern = pattern;
}

void Room::setWall(int32_t pattern) {
  if (pattern == wallPattern) return;
  if (mesh) {
    const array<int32_t> from = wallRectOf(world, wallPattern), to = wallRectOf(world, pattern);
    // Outer faces use OUTDOOR_BRICK and the low caps use INSIDES, so those submeshes are left
    // alone.
    for (int32_t w = 0; w < 4; ++w) {
      MeshBuilder::remapTexture(mesh.get(), from, to, 6 * w + INNER_BASE);
      MeshBuilder::remapTexture(mesh.get(), from, to, 6 * w + INNER_UPPER);
    }
  }
  wallPattern = pattern;
}

// ---- RoomCorner ------------------------------------------------------------------------

namespace {

// One pillar shape. labels and caps go by quadrant in the order up-left, up-right, down-right,
// down-left. A face is 0 for brick, 1 for the inside pattern and 2 for none. majority selects how
// updateVisibility treats a mix of standing and cut walls.
struct CornerPattern {
  int8_t labels[4], caps[4], faces[4];  // faces: -y, +x, +y, -x sides
  bool majority;
};

// Rooms around the point (q0 up-left, q1 up-right, q2 down-right, q3 down-left) by label:
// 0 no room, equal labels the same room. Tried in order; the first match wins.
constexpr CornerPattern kCornerPatterns[RoomCorner::PATTERN_COUNT] = {
    {{1, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}, false}, {{0, 1, 0, 0}, {1, 1, 1, 1}, {1, 1, 0, 0}, false},
    {{0, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 1, 0}, false}, {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}, false},
    {{1, 2, 0, 0}, {1, 1, 1, 1}, {1, 1, 0, 1}, false}, {{0, 1, 2, 0}, {1, 1, 1, 1}, {1, 1, 1, 0}, false},
    {{0, 0, 1, 2}, {1, 1, 1, 1}, {0, 1, 1, 1}, false}, {{1, 0, 0, 2}, {1, 1, 1, 1}, {1, 0, 1, 1}, false},
    {{1, 1, 2, 0}, {0, 0, 1, 1}, {2, 2, 1, 2}, true},  {{1, 1, 0, 2}, {0, 0, 1, 1}, {2, 2, 1, 2}, true},
    {{0, 1, 1, 2}, {1, 0, 0, 1}, {2, 2, 2, 1}, true},  {{1, 2, 2, 0}, {1, 0, 0, 1}, {2, 2, 2, 1}, true},
    {{1, 0, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, true},  {{0, 1, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, true},
    {{1, 2, 0, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, true},  {{1, 0, 2, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, true},
    {{1, 1, 2, 3}, {0, 0, 1, 1}, {2, 2, 1, 2}, false}, {{1, 1, 3, 2}, {0, 0, 1, 1}, {2, 2, 1, 2}, false},
    {{3, 1, 1, 2}, {1, 0, 0, 1}, {2, 2, 2, 1}, false}, {{1, 2, 2, 3}, {1, 0, 0, 1}, {2, 2, 2, 1}, false},
    {{1, 3, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, false}, {{3, 1, 2, 2}, {1, 1, 0, 0}, {1, 2, 2, 2}, false},
    {{1, 2, 3, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, false}, {{1, 3, 2, 1}, {0, 1, 1, 0}, {2, 1, 2, 2}, false},
    {{0, 1, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},  {{1, 0, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},
    {{1, 2, 0, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},  {{1, 2, 3, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, true},
    {{1, 2, 3, 4}, {1, 1, 1, 1}, {1, 1, 1, 1}, false},
};

// Binds each label to the first room index met and requires the same index when the label returns.
// Rooms {5, 5, 7, -1} give row 8, labels {1, 1, 2, 0}. Different labels may bind to the same room,
// so specific rows must precede general ones: {-1, 5, 5, 7} has to reach row 10 before row 24,
// which would accept it too.
int32_t matchCornerPattern(const int32_t r[4]) {
  for (int32_t p = 0; p < RoomCorner::PATTERN_COUNT; ++p) {
    int32_t bound[5] = {-1, -1, -1, -1, -1};
    bool match = true;
    for (int32_t q = 0; q < 4 && match; ++q) {
      const int32_t label = kCornerPatterns[p].labels[q];
      if (label == 0) {
        match = r[q] == -1;
      } else if (r[q] == -1) {
        match = false;
      } else if (bound[label] != -1) {
        match = bound[label] == r[q];
      } else {
        bound[label] = r[q];
      }
    }
    if (match) return p;
  }
  // Reached when no room touches the point, or when two rooms touch it only diagonally.
  return -1;
}

}  // namespace

// Wall 0 is a valid index, so free slots are marked with -1.
RoomCorner::RoomCorner(ZibWorld* world, int32_t x, int32_t y) : world(world), x(x), y(y) { walls.fill(-1); }

RoomCorner::~RoomCorner() = default;

midp::Class* RoomCorner::getClass() { return new midp::NamedClass("RoomCorner"); }

// Takes the first free slot and does not look for duplicates: a pair added twice counts twice in
// updateVisibility.
void RoomCorner::addWall(Room* room, int32_t wall) {
  for (size_t i = 0; i < SLOT_COUNT; ++i) {
    if (walls[i] == -1) {
      rooms[i] = room;
      walls[i] = wall;
      return;
    }
  }
}

int32_t RoomCorner::getWallCount() const {
  int32_t n = 0;
  for (int32_t w : walls) n += w != -1;
  return n;
}

midp::Group* RoomCorner::getGroup() { return group.get(); }

void RoomCorner::createMesh() {
  spareAppearance = sharedAppearance(world, 2);
  wallAppearance = sharedAppearance(world, 1);
  group = new midp::Group();
  int32_t r[4] = {-1, -1, -1, -1};
  if (world) {
    r[0] = world->getRoomIndexAt(x - 1, y - 1);
    r[1] = world->getRoomIndexAt(x, y - 1);
    r[2] = world->getRoomIndexAt(x, y);
    r[3] = world->getRoomIndexAt(x - 1, y);
  }
  pattern = matchCornerPattern(r);
  // The group already exists and stays empty, and without a mesh setState and setColour do
  // nothing, so callers need no special case.
  if (pattern < 0) return;
  const CornerPattern& row = kCornerPatterns[pattern];
  // Forgets the earlier state so that the next setState is not skipped and sets the appearances of
  // the new mesh.
  state = -1;
  majorityRule = row.majority;

  // By index: 0 inside skirting, 1 brick skirting, 2 low cap, 3 inside faces, 4 brick faces, 5 top
  // cap. kShown in setState relies on this order.
  MeshBuilder b[6];
  const int32_t X = 32 * x, Y = 32 * y;
  const array<int32_t> brick = wallRectOf(world, Room::OUTDOOR_BRICK);
  const array<int32_t> insides = wallRectOf(world, Room::INSIDES);
  // Each set cap flag covers its quadrant's 2 x 2 square of the pillar top.
  auto caps = [&](int32_t sx, bool first, bool second) {
    if (!first && !second) return;
    // The strip is 4 units long, one half per quadrant; a missing quadrant is cut away by 2 units
    // at its end.
    b[5].addTopCap(sx, Y - 2, 4, 2, insides, first ? 0 : 2, second ? 0 : 2);
    b[2].addLowCap(sx, Y - 2, 4, 2, insides, first ? 0 : 2, second ? 0 : 2);
  };
  caps(X - 2, row.caps[0] != 0, row.caps[3] != 0);
  caps(X, row.caps[1] != 0, row.caps[2] != 0);

  // Two 2-unit halves per side, each a 32-unit band cut by 30 so the pattern of the
  // walls ending here continues onto the pillar.
  struct Half {
    int32_t x, y, cut0, cut1;
  };
  struct Side {
    int32_t kindIndex, facing;
    Half halves[2];
  };
  // On the -y side the first half runs from X + 32 toward low x and loses 30, leaving X + 2 to X;
  // the second covers X to X - 2. The sides are not listed in the order of faces, hence the
  // separate kindIndex.
  const Side sides[4] = {
      {0, 3, {{X + 32, Y - 2, 30, 0}, {X, Y - 2, 0, 30}}},
      {3, 2, {{X - 2, Y, 0, 30}, {X - 2, Y - 32, 30, 0}}},
      {1, 5, {{X + 2, Y + 32, 30, 0}, {X + 2, Y, 0, 30}}},
      {2, 0, {{X - 32, Y + 2, 30, 0}, {X, Y + 2, 0, 30}}},
  };
  for (const Side& side : sides) {
    const int32_t kind = row.faces[side.kindIndex];
    // No face is built on a side that a wall continues through.
    if (kind == 2) continue;
    const bool inner = kind == 1;
    MeshBuilder& body = b[inner ? 3 : 4];
    MeshBuilder& skirting = b[inner ? 0 : 1];
    const array<int32_t>& rect = inner ? insides : brick;
    for (const Half& h : side.halves) {
      body.addWallBody(h.x, h.y, 32, side.facing, rect, h.cut0, h.cut1, 0);
      skirting.addWallBase(h.x, h.y, 32, side.facing, rect, h.cut0, h.cut1, 0);
    }
  }
  array<MeshBuilder*> used(6);
  for (int32_t i = 0; i < 6; ++i) used[i] = b[i].getContentSize() != 0 ? &b[i] : nullptr;
  mesh = MeshBuilder::buildMultiMesh(used);
  group->addChild(mesh.get());
}

// Brings the stored level back to the 0 to 255 scale: 0xFF00 becomes 255.
int32_t RoomCorner::getWallLevel(Room* room, int32_t wall) { return room ? room->getWallLevel(wall) >> 8 : 0; }

// Reads the levels the rooms hold now, and setWallLevel does not notify the corners, so this has
// to run after the walls have been updated.
void RoomCorner::updateVisibility() {
  int32_t n = 0, up = 0;
  for (size_t i = 0; i < SLOT_COUNT; ++i) {
    if (walls[i] == -1) continue;
    ++n;
    if (getWallLevel(rooms[i], walls[i]) != 0) ++up;
  }
  int32_t s;
  // With no walls registered both counts are 0 and this branch is taken. In a mix under the
  // majority rule, 3 of 5 standing shows the pillar, while 2 of 4 does not; without the rule one
  // standing wall is enough.
  if (up == n)
    s = 2;
  else if (up == 0)
    s = 0;
  else
    s = (!majorityRule || up > n / 2) ? 1 : 0;
  setState(s);
}

void RoomCorner::setState(int32_t s) {
  if (!mesh || s == state) return;
  state = s;
  // Submeshes shown per state: skirtings and low cap; the whole pillar with its top;
  // only the outside faces and the top.
  static constexpr bool kShown[3][6] = {
      {true, true, true, false, false, false},
      {true, true, false, true, true, true},
      {false, true, false, false, true, true},
  };
  if (s < 0 || s > 2) return;
  for (int32_t i = 0; i < 6; ++i) mesh->setAppearance(i, kShown[s][i] ? wallAppearance.get() : nullptr);
}

// The whole pillar takes the given colour, inside faces included; a lit lamp in a room does not
// brighten it.
void RoomCorner::setColour(int32_t colour) {
  if (mesh) MeshBuilder::tintMesh(colour, mesh.get());
}
