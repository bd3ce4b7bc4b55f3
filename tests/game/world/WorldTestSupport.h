#pragma once
// Shared by the town tests: the sample sources, the bundle's game data, worlds read from
// compiled fixtures, a recording services object and hand-drawn tile maps.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameDataJson.h"
#include "GameDataModel.h"
#include "WorldDataJson.h"
#include "WorldDataModel.h"
#include "game/life/MappedIds.h"
#include "game/world/WorldNames.h"
#include "game/world/ZibWorld.h"
#include "m3g/Appearance.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"

namespace worldtest {

inline int type(const char* name) { return findWorldName(kObjectTypeNames, name); }
inline int item(const char* name) { return findWorldName(kItemNames, name); }
inline int floorPattern(const char* name) { return findWorldName(kFloorPatternNames, name); }
inline int wallPattern(const char* name) { return findWorldName(kWallPatternNames, name); }

// The sample world sources, read as the compiler reads them (texts after the simulation's).
inline const contentc::WorldData& sampleWorld() {
  static const contentc::WorldData data = [] {
    contentc::GameData sim;
    contentc::TextTable texts;
    contentc::WorldData w;
    std::string error;
    EXPECT_TRUE(contentc::loadGameDataSources(ZIBS_GAMEDATA_SOURCES_DIR, sim, texts, error)) << error;
    EXPECT_TRUE(contentc::loadWorldSources(ZIBS_GAMEDATA_SOURCES_DIR, w, texts, error)) << error;
    return w;
  }();
  return data;
}

inline std::vector<uint8_t> bundleGameData() {
  std::ifstream in(ZIBS_GAMEDATA_FILE, std::ios::binary);
  EXPECT_TRUE(in) << ZIBS_GAMEDATA_FILE;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Offset of the world part in a game-data file.
inline size_t worldOffset(const std::vector<uint8_t>& file) {
  contentc::GameData sim;
  size_t used = 0;
  std::string error;
  EXPECT_TRUE(contentc::readGameData(file.data(), file.size(), MAPPED_IDS, MAPPED_ID_COUNT, sim, used, error))
      << error;
  return used;
}

// World sections compiled against the program's symbol table. Every ref value of a
// fixture must already be in that table (a new value would read back as something else).
inline std::vector<uint8_t> compileWorld(const contentc::WorldData& data) {
  contentc::SymbolTable symbols;
  symbols.values.assign(MAPPED_IDS, MAPPED_IDS + MAPPED_ID_COUNT);
  // Unused entries of the table are 0: only values up to the last used one count.
  while (symbols.values.size() > 1 && symbols.values.back() == 0) symbols.values.pop_back();
  size_t before = symbols.values.size();
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(contentc::writeWorldDataUnchecked(data, symbols, bytes, error)) << error;
  EXPECT_EQ(symbols.values.size(), before) << "the fixture uses a ref value the symbol table does not hold";
  return bytes;
}

inline midp::DataInputStream* streamOver(const std::vector<uint8_t>& bytes, size_t from = 0) {
  return new midp::DataInputStream(
      new midp::ByteArrayInputStream(bytes.data() + from, static_cast<int32_t>(bytes.size() - from)));
}

// Reads catalogue and houses; false when either refuses the bytes.
inline bool loadWorld(ZibWorld& world, const std::vector<uint8_t>& bytes, size_t from = 0) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOver(bytes, from));
  return world.loadCatalogue(in.get()) && world.loadHouses(in.get());
}

inline std::vector<uint8_t> saveBlock(const ZibWorld& world) {
  midp::ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes(new midp::ByteArrayOutputStream());
  midp::ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(bytes.get()));
  world.save(out.get());
  midp::array<signed char> a = bytes->toByteArray();
  return std::vector<uint8_t>(a.begin(), a.end());
}

// Records what the town asks of the game scene and the simulation.
class RecordingServices : public WorldServices {
 public:
  struct Made {
    int32_t type, x, y, height, facing, slot;
    bool outside = false;
    bool onTile = true;  // x and y are tiles, else 16.16 map units
    midp::Node* node = nullptr;
    bool inView = false;
    int lightUpdates = 0;
  };
  std::vector<Made> made;
  std::vector<std::pair<int32_t, int32_t>> clearedData, movedData;
  int32_t milestones = 0, stage = 0, car = -1, upgrades = 0;
  std::vector<std::array<int32_t, 4>> persons;  // tile rectangles (x, y, w, d) holding a person
  std::vector<ObjectDef> packObjects;

  int32_t getMilestones() override { return milestones; }
  int32_t getProgressStage() override { return stage; }
  int32_t getCarObjectType(int32_t) override { return car; }
  void clearObjectData(int32_t house, int32_t slot) override { clearedData.emplace_back(house, slot); }
  void moveObjectData(int32_t from, int32_t to) override { movedData.emplace_back(from, to); }
  void markHouseUpgraded() override { ++upgrades; }
  MapObject* createMapObjectOnTile(int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing,
                                   int32_t slot) override {
    made.push_back({type, x, y, height, facing, slot});
    return reinterpret_cast<MapObject*>(made.size());
  }
  MapObject* createMapObject(int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing,
                             int32_t slot) override {
    made.push_back({type, x, y, height, facing, slot});
    made.back().onTile = false;
    return reinterpret_cast<MapObject*>(made.size());
  }
  static size_t indexOf(MapObject* o) { return reinterpret_cast<size_t>(o) - 1; }
  Made* find(MapObject* o) {
    const size_t i = indexOf(o);
    return o && i < made.size() ? &made[i] : nullptr;
  }
  // Objects of a type, in the order made.
  std::vector<Made> madeOfType(int32_t type) const {
    std::vector<Made> out;
    for (const auto& m : made)
      if (m.type == type) out.push_back(m);
    return out;
  }

  // Map objects: the objects made, with their positions.
  int32_t getMapObjectCount() override { return static_cast<int32_t>(made.size()); }
  MapObject* getMapObject(int32_t n) override { return reinterpret_cast<MapObject*>(static_cast<size_t>(n) + 1); }
  int32_t getMapObjectType(MapObject* o) override { return find(o) ? find(o)->type : -1; }
  MapObject* findMapObjectOfType(int32_t type) override {
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i].type == type) return reinterpret_cast<MapObject*>(i + 1);
    return nullptr;
  }
  bool getMapObjectPosition(MapObject* o, int32_t& x, int32_t& y) override {
    Made* m = find(o);
    if (!m) return false;
    x = m->onTile ? ZibWorld::tileCenterX(m->x) : m->x;
    y = m->onTile ? ZibWorld::tileCenterY(m->y) : m->y;
    return true;
  }
  void attachNode(MapObject* o, midp::Node* node) override {
    if (Made* m = find(o)) m->node = node;
  }
  void updateMapObjectLight(MapObject* o) override {
    if (Made* m = find(o)) ++m->lightUpdates;
  }
  void cullMapObject(MapObject* o, bool inView) override {
    if (Made* m = find(o)) m->inView = inView;
  }
  std::vector<MapObject*> overlaysPainted;
  void paintMapObjectOverlay(MapObject* o, midp::Graphics*) override { overlaysPainted.push_back(o); }

  // The game scene's other calls during a set-up.
  struct UsePoint {
    int32_t type;
    MapObject* object;
    int32_t slot;
  };
  std::vector<UsePoint> usePoints;
  std::vector<std::pair<int32_t, MapObject*>> playerActions;
  std::vector<MapObject*> focused, menus;
  std::vector<int32_t> sleepers;
  MapObject* createAtUsePoint(int32_t type, MapObject* object, int32_t slot) override {
    usePoints.push_back({type, object, slot});
    return nullptr;
  }
  void startPlayerAction(int32_t action, MapObject* target) override { playerActions.emplace_back(action, target); }
  void setCameraFocus(MapObject* o) override { focused.push_back(o); }
  void openActionMenu(MapObject* o) override { menus.push_back(o); }
  void sendToSleep(int32_t person) override { sleepers.push_back(person); }
  bool repairing = false, cooking = false;
  bool isRepairingMiniGame() override { return repairing; }
  bool isCookingMiniGame() override { return cooking; }

  // Application and simulation.
  int32_t appHouse = 0, outdoorLocation = -1, minute = 600, workplace = -1;
  int32_t returnPoint[5] = {0, 0, 0, 0, -1};
  int32_t returnPointClears = 0;
  struct Person {
    int32_t house, status;
  };
  std::vector<Person> people;  // person q + 1
  std::vector<int32_t> percents;  // scripted random numbers, used in turn (then 0)
  size_t percentAt = 0;
  int32_t getAppCurrentHouse() override { return appHouse; }
  int32_t getOutdoorLocation() override { return outdoorLocation; }
  void getReturnPoint(int32_t* r) override {
    for (int i = 0; i < 5; ++i) r[i] = returnPoint[i];
  }
  void clearReturnPoint() override { ++returnPointClears; }
  int32_t getMinuteOfDay() override { return minute; }
  int32_t getPersonCount() override { return static_cast<int32_t>(people.size()) + 1; }
  int32_t getPersonHouse(int32_t q) override { return people[static_cast<size_t>(q - 1)].house; }
  int32_t getWorkStatusNow(int32_t q) override { return people[static_cast<size_t>(q - 1)].status; }
  int32_t getPlayerWorkplaceType() override { return workplace; }
  int32_t randomPercent() override { return percentAt < percents.size() ? percents[percentAt++] : 0; }

  // Model manager and sound.
  std::map<int32_t, midp::ReferenceCountedPointer<midp::Node>> scenes;
  std::vector<std::pair<float, float>> fogRanges;
  std::vector<int32_t> fogColours, treeTints;
  std::vector<bool> nightModes;
  std::vector<std::array<int32_t, 3>> townAnimations;  // user id of the target, animation, flags
  midp::ReferenceCountedPointer<midp::Node> townAnimationTarget;  // held as the game's player holds it
  int32_t packTextureMs = 0, animatedTextureMs = 0, townAnimationMs = 0;
  std::vector<std::array<float, 12>> listeners;
  midp::ReferenceCountedPointer<midp::Node> loadSceneNode(int32_t id) override {
    auto it = scenes.find(id);
    return it == scenes.end() ? nullptr : it->second;
  }
  void tintTree(midp::Node*, int32_t rgb) override { treeTints.push_back(rgb); }
  void setFogRange(float n, float f) override { fogRanges.emplace_back(n, f); }
  void setFogColor(int32_t rgb) override { fogColours.push_back(rgb); }
  void setNightMode(bool night) override { nightModes.push_back(night); }
  void updatePackTextures(int32_t ms) override { packTextureMs += ms; }
  void animateTextures(int32_t ms) override { animatedTextureMs += ms; }
  void playTownAnimation(midp::Node* target, int32_t animation, int32_t flags) override {
    townAnimations.push_back({target->getUserID(), animation, flags});
    townAnimationTarget = target;
  }
  void stopTownAnimation() override { townAnimationTarget = nullptr; }
  void updateTownAnimation(int32_t ms) override { townAnimationMs += ms; }
  void setListener(const float* p, const float* v, const float* f, const float* u) override {
    listeners.push_back({p[0], p[1], p[2], v[0], v[1], v[2], f[0], f[1], f[2], u[0], u[1], u[2]});
  }
  // Mesh bounds: the mesh's own bounds as set by the test (user id -> six 16.16 values).
  std::map<int32_t, std::array<int32_t, 6>> meshBounds;
  bool computeMeshBounds(midp::Node* mesh, int32_t* b) override {
    auto it = meshBounds.find(mesh->getUserID());
    if (it == meshBounds.end()) return false;
    for (int i = 0; i < 6; ++i) b[i] = it->second[static_cast<size_t>(i)];
    return true;
  }
  void setObjectStateFlag(MapObject* object, int32_t flag, bool on) override {
    if (flag == 0x100000 && on) made[reinterpret_cast<size_t>(object) - 1].outside = true;
  }
  bool isPersonInTileRect(int32_t x, int32_t y, int32_t w, int32_t d) override {
    for (const auto& p : persons)
      if (p[0] > x - w && p[0] <= x && p[1] > y - d && p[1] <= y) return true;
    return false;
  }
  // Wall items at 16.16 map points; found by the nearest-flagged-object query.
  std::vector<std::pair<int32_t, int32_t>> wallItems;
  std::vector<std::pair<MapObject*, int32_t>> wallShown;
  int32_t roomLampUpdates = 0;
  midp::ReferenceCountedPointer<midp::Appearance> shared[3] = {new midp::Appearance(), new midp::Appearance(),
                                                                new midp::Appearance()};
  static MapObject* wallItem(size_t i) { return reinterpret_cast<MapObject*>(0x1000 + i * 16); }

  MapObject* findNearestFlaggedObject(int32_t flags, int32_t x, int32_t y, int32_t maxDistance) override {
    MapObject* best = nullptr;
    int64_t bestDistance = int64_t{maxDistance} + 1;
    for (size_t i = 0; (flags & 0x200) && i < wallItems.size(); ++i) {
      const int64_t d = std::llabs(int64_t{wallItems[i].first} - x) + std::llabs(int64_t{wallItems[i].second} - y);
      if (d < bestDistance) best = wallItem(i), bestDistance = d;
    }
    return best;
  }
  void setWallShown(MapObject* object, int32_t level) override { wallShown.emplace_back(object, level); }
  void updateRoomLamps(Room*) override { ++roomLampUpdates; }
  midp::Appearance* getSharedAppearance(int32_t slot) override {
    return slot >= 0 && slot < 3 ? shared[slot].get() : nullptr;
  }
  int32_t getPackObjectCount() override { return static_cast<int32_t>(packObjects.size()); }
  const ObjectDef* getPackObjectDef(int32_t n) override {
    return n >= 0 && n < static_cast<int32_t>(packObjects.size()) ? &packObjects[static_cast<size_t>(n)] : nullptr;
  }
};

// A world read from the bundle's game data: the sample catalogue and fourteen houses.
class SampleWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> file = bundleGameData();
    world.setServices(&services);
    ASSERT_TRUE(loadWorld(world, file, worldOffset(file)));
    world.resetForNewGame();
  }
  ZibWorld world{nullptr};
  RecordingServices services;
};

// Paints a hand-drawn map onto an open 64 x 64 map, row 0 at tile y = top, column 0 at
// tile x = left: '#' blocked, '.' floor, 'r' road, 'l' road with lane marking, 's'
// road side, 'c' road crossing block; every other tile of the map stays blocked.
inline void drawMap(ZibWorld& world, const std::vector<std::string>& rows, int left = -20, int top = -20) {
  world.setMapSize(64, 64);
  world.setTileFlags(-32, -32, 64, 64, 0, ZibWorld::TILE_BLOCKED);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      int word = 0;
      switch (rows[y][x]) {
        case '#': word = ZibWorld::TILE_BLOCKED; break;
        case 'r': word = ZibWorld::TILE_ROAD; break;
        case 'l': word = ZibWorld::TILE_ROAD | ZibWorld::TILE_WINDOW; break;
        case 's': word = ZibWorld::TILE_DOOR; break;
        case 'c': word = ZibWorld::TILE_ROAD | ZibWorld::TILE_CROSSING; break;
        default: word = 0; break;
      }
      world.setTileFlags(left + static_cast<int>(x), top + static_cast<int>(y), 1, 1, 0, word);
    }
}

// Route tiles of a pathfind result.
inline std::vector<std::pair<int, int>> routeTiles(const midp::array<int32_t>& r) {
  std::vector<std::pair<int, int>> out;
  for (int32_t i = 0; i + 1 < r.length; i += 2) out.emplace_back(ZibWorld::toTileX(r[i]), ZibWorld::toTileY(r[i + 1]));
  return out;
}

inline midp::array<int32_t> findPath(ZibWorld& w, int x0, int y0, int x1, int y1, int mode) {
  return w.pathfind(ZibWorld::tileCenterX(x0), ZibWorld::tileCenterY(y0), ZibWorld::tileCenterX(x1),
                    ZibWorld::tileCenterY(y1), mode);
}

}  // namespace worldtest
