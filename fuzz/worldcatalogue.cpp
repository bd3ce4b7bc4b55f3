// Fuzz harness: the town's readers of outside data. The first byte chooses the input:
// even - the world part of the game data (catalogue, then houses) followed by a town
// save block, read with both save readers; odd - content-pack object and item records.
// A world that reads is also painted house by house and searched for a route.
#include <cstddef>
#include <cstdint>

#include "game/world/ZibWorld.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"

namespace {

midp::DataInputStream* streamOf(const uint8_t* data, size_t size) {
  return new midp::DataInputStream(new midp::ByteArrayInputStream(data, static_cast<int32_t>(size)));
}

void packRecords(const uint8_t* data, size_t size) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOf(data, size));
  midp::ReferenceCountedPointer<midp::String> folder(new midp::String("packs/7"));
  for (int i = 0; i < 64; ++i) {
    ObjectDef object;
    ItemDef item;
    if (!object.readFromPack(in.get(), 0, i, 3, folder.get()) || !item.readFromPack(in.get(), 0, i, 3, folder.get()))
      return;
  }
}

void worldPart(const uint8_t* data, size_t size) {
  midp::ReferenceCountedPointer<midp::DataInputStream> in(streamOf(data, size));
  ZibWorld world(nullptr);
  bool loaded = world.loadCatalogue(in.get()) && world.loadHouses(in.get());
  world.resetForNewGame();
  if (loaded) {
    for (int h = 0; h < world.getHouseCount() && h < 16; ++h) {
      world.setShownHouse(h);
      world.setMapSize(64, 64);
      world.paintAttributesHouse(h);
      world.pathfind(ZibWorld::tileCenterX(-2), ZibWorld::tileCenterY(-2), ZibWorld::tileCenterX(3),
                     ZibWorld::tileCenterY(2), 0x10);
    }
    world.buyObject(world.getObjectDefCount() > 0 ? 0 : -1, 0, 0, 0);
    world.upgradeHome();
  }
  int32_t at = in->tell();
  size_t used = at < 0 ? size : static_cast<size_t>(at);
  if (used > size) used = size;
  midp::ReferenceCountedPointer<midp::DataInputStream> save(streamOf(data + used, size - used));
  world.loadSave(save.get());
  midp::ReferenceCountedPointer<midp::DataInputStream> old(streamOf(data + used, size - used));
  world.loadOldSave(old.get());
  midp::ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes(new midp::ByteArrayOutputStream());
  midp::ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(bytes.get()));
  world.save(out.get());
  world.createPlacementMarkers(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] & 1)
    packRecords(data + 1, size - 1);
  else
    worldPart(data + 1, size - 1);
  return 0;
}
