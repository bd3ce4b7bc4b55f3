// mapdump: the tile attributes of one house of a game-data file, as ASCII.
//
//   mapdump <zibsdata.bin> <house> [--furniture] [--path x0 y0 x1 y1 [mode]]
//   mapdump <zibsdata.bin> --world-part <out>   (writes the world sections alone: fixtures)
//   mapdump <zibsdata.bin> --house-atlas <out.json> [size]
//                          (the house pattern atlas as an M3G writer description)
//   mapdump <zibsdata.bin> --setup house <n> [--level L] [--bundle DIR]
//   mapdump <zibsdata.bin> --setup town|zoom <location> --bundle DIR
//                          (the objects a map set-up creates: type, tile, height, facing, slot)
//
// Every tile is one character between its edges: walls are drawn on the edges ('|' and
// '-') as the attribute words carry them. Tiles: room index 0-9 a-e, '.' outdoors,
// 'D' doorway, 'w' window beside the tile, 'X' blocked (furniture with --furniture),
// '*' a tile of the route. Coordinates are house-map tiles, (0, 0) the map's centre.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameDataModel.h"
#include "HouseAtlas.h"
#include "SetupDump.h"
#include "game/life/MappedIds.h"
#include "game/world/ZibWorld.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: mapdump <zibsdata.bin> <house> [--furniture] [--path x0 y0 x1 y1 [mode]]\n"
               "       mapdump <zibsdata.bin> --world-part <out>\n"
               "       mapdump <zibsdata.bin> --house-atlas <out.json> [size]\n"
               "       mapdump <zibsdata.bin> --setup house|town|zoom <n> [--level L] [--bundle DIR] [--work]\n");
  return 2;
}

// Marks each furniture footprint of the house as blocked, as its map objects would.
void markFurniture(ZibWorld& w, int house) {
  for (int i = 0; i < w.getHouseFurnitureCount(house); ++i) {
    int type = w.getHouseFurnitureType(house, i);
    if (w.getObjectFlags(type) & OBJECT_FLAG_SURFACE_ITEM) continue;
    int f = w.getHouseFurnitureFacing(house, i);
    int wd = w.getObjectWidth(type), d = w.getObjectDepth(type);
    if (f & 1) std::swap(wd, d);
    w.setTileFlags(w.getHouseFurnitureX(house, i) - wd + 1, w.getHouseFurnitureY(house, i) - d + 1, wd, d, 0xFFFF,
                   ZibWorld::TILE_BLOCKED);
  }
}

char tileChar(int a, bool route) {
  if (route) return '*';
  if (a & ZibWorld::TILE_BLOCKED) return 'X';
  if (a & ZibWorld::TILE_DOOR) return 'D';
  if (a & ZibWorld::TILE_WINDOW) return 'w';
  int room = (a & 0xF) - 1;
  if (room >= 0) return "0123456789abcde"[room];
  return '.';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mapdump: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The world part starts where the simulation sections end.
  contentc::GameData sim;
  size_t used = 0;
  std::string error;
  if (!contentc::readGameData(bytes.data(), bytes.size(), MAPPED_IDS, MAPPED_ID_COUNT, sim, used, error)) {
    std::fprintf(stderr, "mapdump: %s\n", error.c_str());
    return 1;
  }
  if (std::string(argv[2]) == "--world-part") {
    if (argc != 4) return usage();
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data() + used), static_cast<std::streamsize>(bytes.size() - used));
    return out ? 0 : 1;
  }
  const std::string mode = argv[2];
  if (mode == "--house-atlas" || mode == "--setup") {
    midp::ReferenceCountedPointer<midp::DataInputStream> data(new midp::DataInputStream(
        new midp::ByteArrayInputStream(bytes.data() + used, static_cast<int32_t>(bytes.size() - used))));
    ZibWorld world(nullptr);
    if (!world.loadCatalogue(data.get()) || !world.loadHouses(data.get())) {
      std::fprintf(stderr, "mapdump: the world sections do not read\n");
      return 1;
    }
    if (mode == "--setup") return argc < 5 ? usage() : mapdump::dumpSetup(world, argc - 3, argv + 3);
    if (argc < 4) return usage();
    std::vector<std::array<int, 4>> rects;
    for (int p = 0; p < world.getFloorPatternCount(); ++p) {
      midp::array<int32_t> r = world.getFloorPatternRect(p);
      if (r.length == 4) rects.push_back({r[0], r[1], r[2], r[3]});
    }
    for (int p = 0; p < world.getWallPatternCount(); ++p) {
      midp::array<int32_t> r = world.getWallPatternRect(p);
      if (r.length == 4) rects.push_back({r[0], r[1], r[2], r[3]});
    }
    const int size = argc > 4 ? std::atoi(argv[4]) : 256;
    if (size < 8 || size > 2048 || (size & (size - 1))) {
      std::fprintf(stderr, "mapdump: the atlas side must be a power of two from 8 to 2048\n");
      return 2;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << mapdump::houseAtlasJson(rects, size);
    return out ? 0 : 1;
  }
  int house = std::atoi(argv[2]);
  bool furniture = false;
  std::vector<int> path;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--furniture") {
      furniture = true;
    } else if (a == "--path" && i + 4 < argc) {
      for (int k = 1; k <= 4; ++k) path.push_back(std::atoi(argv[i + k]));
      i += 4;
      path.push_back(i + 1 < argc && argv[i + 1][0] != '-' ? std::atoi(argv[++i]) : 0x10);
    } else {
      return usage();
    }
  }
  midp::ReferenceCountedPointer<midp::DataInputStream> data(new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data() + used, static_cast<int32_t>(bytes.size() - used))));
  ZibWorld world(nullptr);
  if (!world.loadCatalogue(data.get()) || !world.loadHouses(data.get())) {
    std::fprintf(stderr, "mapdump: the world sections do not read\n");
    return 1;
  }
  if (house < 0 || house >= world.getHouseCount()) {
    std::fprintf(stderr, "mapdump: house %d: the data has houses 0 to %d\n", house, world.getHouseCount() - 1);
    return 1;
  }
  world.setShownHouse(house);
  world.setMapSize(64, 64);
  world.paintAttributesHouse(house);
  if (furniture) markFurniture(world, house);
  std::vector<std::pair<int, int>> route;
  if (!path.empty()) {
    midp::array<int32_t> r = world.pathfind(ZibWorld::tileCenterX(path[0]), ZibWorld::tileCenterY(path[1]),
                                            ZibWorld::tileCenterX(path[2]), ZibWorld::tileCenterY(path[3]), path[4]);
    for (int32_t i = 0; i + 1 < r.length; i += 2) route.emplace_back(ZibWorld::toTileX(r[i]), ZibWorld::toTileY(r[i + 1]));
    std::printf("route from (%d %d) to (%d %d), mode 0x%x: %zu steps\n", path[0], path[1], path[2], path[3], path[4],
                route.size());
  }
  // The smallest rectangle holding every marked tile, one tile of margin.
  int x0 = 32, y0 = 32, x1 = -33, y1 = -33;
  for (int y = -32; y < 32; ++y)
    for (int x = -32; x < 32; ++x)
      if (world.getTileAttributes(x, y) != 0) {
        x0 = std::min(x0, x - 1);
        y0 = std::min(y0, y - 1);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  for (const auto& [x, y] : route) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  std::printf("house %d: %d rooms, %d doors, %d windows, %d pieces of furniture; tiles x %d..%d, y %d..%d\n", house,
              world.getHouseRoomCount(house), world.getHouseDoorCount(house), world.getHouseWindowCount(house),
              world.getHouseFurnitureCount(house), x0, x1, y0, y1);
  if (x0 > x1) return 0;
  auto onRoute = [&](int x, int y) { return std::find(route.begin(), route.end(), std::make_pair(x, y)) != route.end(); };
  for (int y = y0; y <= y1; ++y) {
    std::string edge, row;
    for (int x = x0; x <= x1; ++x) {
      int a = world.getTileAttributes(x, y);
      bool wallUp = (a & ZibWorld::TILE_WALL_NY) || (world.getTileAttributes(x, y - 1) & ZibWorld::TILE_WALL_PY);
      bool wallLeft = (a & ZibWorld::TILE_WALL_NX) || (world.getTileAttributes(x - 1, y) & ZibWorld::TILE_WALL_PX);
      edge += "+";
      edge += wallUp ? '-' : ' ';
      row += wallLeft ? '|' : ' ';
      row += tileChar(a, onRoute(x, y));
    }
    std::printf("%4s %s\n", "", edge.c_str());
    std::printf("%4d %s\n", y, row.c_str());
  }
  return 0;
}
