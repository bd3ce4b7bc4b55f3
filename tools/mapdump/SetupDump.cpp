// Printing services for the map set-ups: each created object is a line (type and name,
// tile, height, facing, slot); scene files come from a bundle's res folder.
#include "SetupDump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/world/ZibWorld.h"
#include "m3g/Group.h"
#include "m3g/Loader.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"

namespace mapdump {

namespace {

// Answers a map set-up's requests without creating real objects, and prints what was asked for.
// dumpSetup registers a PrintingServices with the world, resets the world, applies the home
// upgrades, runs one of three set-ups, prints the collected records and unregisters the services.
// Each created object becomes a record in a list, while actions, camera and menu requests print at
// once and so appear before the final table. The MapObject pointers handed out are record numbers
// in disguise and must not be dereferenced.
class PrintingServices : public WorldServices {
 public:
  explicit PrintingServices(ZibWorld& world) : world_(world) {}
  std::string bundle;
  // Answers for the getters below. dumpSetup sets them before a town or zoom set-up; a house
  // set-up runs with these defaults.
  int32_t workplace = -1, appHouse = 0, location = -1;

  struct Made {
    int32_t type, x, y, height, facing, slot;
  };
  // Position is identity: the object at index i has the handle i + 1. Removing or reordering
  // entries would make handles already given out name other objects.
  std::vector<Made> made;

  MapObject* createMapObjectOnTile(int32_t type, int32_t tx, int32_t ty, int32_t height, int32_t facing,
                                   int32_t slot) override {
    // Tiles become the coordinates of their centres, so records from both create calls share one
    // unit.
    return add(type, ZibWorld::tileCenterX(tx), ZibWorld::tileCenterY(ty), height, facing, slot);
  }
  MapObject* createMapObject(int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing,
                             int32_t slot) override {
    return add(type, x, y, height, facing, slot);
  }
  MapObject* createAtUsePoint(int32_t type, MapObject* object, int32_t slot) override {
    // A reference into the vector, which add may reallocate. That works because add takes its
    // arguments by value, copied before the push_back.
    const Made& at = made[index(object)];
    std::printf("  (%s at the use point of object %zu)\n", type == 0 ? "player" : "person", index(object));
    return add(type, at.x, at.y, 0, at.facing, slot);
  }
  void startPlayerAction(int32_t action, MapObject* target) override {
    std::printf("  player starts action %d on object %zu\n", action, index(target));
  }
  void sendToSleep(int32_t person) override { std::printf("  person %d sent to bed\n", person); }
  void setCameraFocus(MapObject* o) override { std::printf("  camera on object %zu\n", index(o)); }
  void openActionMenu(MapObject* o) override { std::printf("  action menu on object %zu\n", index(o)); }
  MapObject* findMapObjectOfType(int32_t type) override {
    // The oldest object of the type wins, and its handle is built as in add; null means none was
    // created.
    for (size_t i = 0; i < made.size(); ++i)
      if (made[i].type == type) return reinterpret_cast<MapObject*>(i + 1);
    return nullptr;
  }
  bool getMapObjectPosition(MapObject* o, int32_t& x, int32_t& y) override {
    x = made[index(o)].x;
    y = made[index(o)].y;
    return true;
  }
  int32_t getAppCurrentHouse() override { return appHouse; }
  int32_t getOutdoorLocation() override { return location; }
  int32_t getPlayerWorkplaceType() override { return workplace; }
  int32_t randomPercent() override { return 99; }  // nobody is sent to bed by chance

  midp::ReferenceCountedPointer<midp::Node> loadSceneNode(int32_t id) override {
    const char* name = id == 177 ? "scene_town_map.m3g" : id == 4 ? "centralpark.m3g" : id == 183 ? "streetside.m3g" : nullptr;
    // An unlisted id or a missing --bundle gives null without a message; the message below is for
    // a file that was expected.
    if (!name || bundle.empty()) return nullptr;
    std::ifstream in(bundle + "/res/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open also leaves bytes empty, so one test covers both cases.
    if (bytes.empty()) {
      std::fprintf(stderr, "mapdump: cannot read %s/res/%s\n", bundle.c_str(), name);
      return nullptr;
    }
    const auto roots = midp::Loader::load(bytes.data(), bytes.size());
    // Takes the first root that is a Node and skips other kinds. The returned pointer is
    // constructed before roots is destroyed.
    for (int32_t i = 0; i < roots.length; ++i)
      if (midp::Node* n = midp::Node::cast(roots[i].get())) return n;
    return nullptr;
  }
  // Bounds of a mesh's positions in its own coordinates, 16.16.
  bool computeMeshBounds(midp::Node* node, int32_t* b) override {
    midp::Mesh* mesh = midp::Mesh::cast(node);
    midp::VertexBuffer* vb = mesh ? mesh->getVertexBuffer() : nullptr;
    // sb[0] is the scale and sb[1] to sb[3] the bias per axis.
    float sb[4] = {1, 0, 0, 0};
    midp::VertexArray* pos = vb ? vb->getPositionsRaw(sb) : nullptr;
    if (!pos || pos->getComponentCount() != 3 || pos->getVertexCount() == 0) return false;
    // Start values beyond any expected coordinate, so the first vertex replaces them; the test
    // above rules out an array without vertices.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int32_t v = 0; v < pos->getVertexCount(); ++v) {
      float p[3];
      if (pos->getComponentType() == midp::VertexArray::FLOAT) {
        pos->getFloats(v, 1, p);
      } else if (pos->getComponentType() == midp::VertexArray::SHORT) {
        int16_t s[3];
        pos->getShorts(v, 1, s);
        for (int k = 0; k < 3; ++k) p[k] = s[k];
      } else {
        int8_t s[3];
        pos->getBytes(v, 1, s);
        for (int k = 0; k < 3; ++k) p[k] = s[k];
      }
      for (int k = 0; k < 3; ++k) {
        // Stored values become mesh coordinates: with scale 0.5 and bias 10, a stored 4 gives 12.
        const float q = p[k] * sb[0] + sb[1 + k];
        lo[k] = std::fmin(lo[k], q);
        hi[k] = std::fmax(hi[k], q);
      }
    }
    for (int k = 0; k < 3; ++k) {
      // b must hold six values, the three minima and then the three maxima. In 16.16, 1.5 becomes
      // 98304; the cast drops any remaining fraction towards zero.
      b[k] = static_cast<int32_t>(lo[k] * 65536.0f);
      b[3 + k] = static_cast<int32_t>(hi[k] * 65536.0f);
    }
    return true;
  }

  void print() const {
    for (size_t i = 0; i < made.size(); ++i) {
      const Made& m = made[i];
      midp::ReferenceCountedPointer<midp::String> name(world_.getObjectTypeName(m.type));
      // Positions are turned back into tiles, and height is 16.16, so 98304 prints as 1.500.
      std::printf("%3zu type %3d %-28s tile (%4d, %4d) height %6.3f facing %d slot %d\n", i + 1, m.type,
                  name ? name->toUtf8().c_str() : "?", ZibWorld::toTileX(m.x), ZibWorld::toTileY(m.y),
                  m.height / 65536.0, m.facing, m.slot);
    }
  }

 private:
  // The handle is the list size after the push, so the first object gets 1 and no object is ever
  // null.
  MapObject* add(int32_t type, int32_t x, int32_t y, int32_t height, int32_t facing, int32_t slot) {
    made.push_back({type, x, y, height, facing, slot});
    return reinterpret_cast<MapObject*>(made.size());
  }
  // Undoes the numbering of add, so it takes only handles that add or findMapObjectOfType gave
  // out, not null.
  static size_t index(MapObject* o) { return reinterpret_cast<size_t>(o) - 1; }
  ZibWorld& world_;
};

}  // namespace

// argv[0] is the map kind and argv[1] its number, so the caller must pass at least two arguments.
// Returns 0 when the set-up succeeds, 1 when it fails or the house is out of range, 2 for bad
// arguments.
int dumpSetup(ZibWorld& world, int argc, char** argv) {
  const std::string map = argv[0];
  // Text that is not a number gives 0.
  const int n = std::atoi(argv[1]);
  int level = 0;
  bool work = false;
  PrintingServices services(world);
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last fails this test and is reported as unknown.
    if (a == "--level" && i + 1 < argc) {
      level = std::atoi(argv[++i]);
    } else if (a == "--bundle" && i + 1 < argc) {
      services.bundle = argv[++i];
    } else if (a == "--work") {
      work = true;
    } else {
      std::fprintf(stderr, "mapdump: unknown --setup argument %s\n", a.c_str());
      return 2;
    }
  }
  // services lives on this stack frame, so every return from here on must first set the world's
  // services back to null.
  world.setServices(&services);
  world.resetForNewGame();
  // Upgrades come after the reset so that they apply to the new game; a level of 0 or less adds
  // none.
  for (int l = 0; l < level; ++l) world.upgradeHome();
  bool built = false;
  if (map == "house") {
    if (n < 0 || n >= world.getHouseCount()) {
      std::fprintf(stderr, "mapdump: house %d: the data has houses 0 to %d\n", n, world.getHouseCount() - 1);
      world.setServices(nullptr);
      return 1;
    }
    built = world.prepareWorldHouse(n);
  } else if (map == "town") {
    // n: the house left (-1: from outdoors); with --work the player's workplace type.
    services.appHouse = n;
    // The number serves twice with --work: town 3 --work sets both the house left and the
    // workplace type to 3.
    services.workplace = work ? n : -1;
    built = world.prepareWorldMacro(work, 0);
  } else if (map == "zoom") {
    services.location = n;
    built = world.prepareWorldZoom(0);
  } else {
    world.setServices(nullptr);
    std::fprintf(stderr, "mapdump: --setup takes house, town or zoom\n");
    return 2;
  }
  std::printf("%s %d set-up%s: %zu objects, shown house %d\n", map.c_str(), n, built ? "" : " failed",
              services.made.size(), world.getShownHouse());
  // Printed even after a failed set-up, showing the objects created up to then.
  services.print();
  world.setServices(nullptr);
  return built ? 0 : 1;
}

}  // namespace mapdump
