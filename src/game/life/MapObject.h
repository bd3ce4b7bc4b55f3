#pragma once
// One thing placed on the shown map: furniture, buildings, effects and (through
// MapObjectZib) every person. This form carries what the simulation's menus and socials
// read: the type with its definition's kind and flags, the run-time state flags, the
// 16.16 position, facing and footprint, and the idle and usability tests. Models,
// behaviours by kind and the per-frame update come with the map objects' own code.
#include <cstdint>

#include "runtime/Object.h"

class AppEngine;

class MapObject : public midp::Object {
 public:
  // Run-time state flags the menus test.
  static constexpr int32_t STATE_ON = 0x40;
  static constexpr int32_t STATE_BROKEN = 0x100;

  explicit MapObject(AppEngine* app);
  ~MapObject() override = default;
  midp::Class* getClass() override;

  // Copies the definition of the type (kind, flags, name, footprint) from the town's
  // catalogue and places the object; slot is the home slot, or the person index of a
  // map person, -1 none.
  virtual void init(int32_t type, int32_t x, int32_t elevation, int32_t y, int32_t facing, int32_t slot);
  // The object is not in use: its state is 0.
  virtual bool isIdle();
  // A use point is still free (an object held whole by one user has none).
  virtual bool canBeUsed() const { return occupancy != 0xFFFFFFFFu; }

  int32_t getType() const { return type; }
  int32_t getSlot() const { return slot; }
  int32_t getX() const { return x; }
  int32_t getY() const { return y; }
  int32_t getElevation() const { return elevation; }
  int32_t getTileX() const { return x >> 21; }
  int32_t getTileY() const { return y >> 21; }
  int32_t getFacing() const { return facing; }
  int32_t getKind() const { return kind; }
  int32_t getNameTextId() const { return nameId; }
  int32_t getFootprintWidth() const { return footprintWidth; }
  int32_t getFootprintDepth() const { return footprintDepth; }
  bool hasDefFlag(int32_t bits) const { return (defFlags & static_cast<uint32_t>(bits)) != 0; }
  void addDefFlag(int32_t bits) { defFlags |= static_cast<uint32_t>(bits); }
  bool hasStateFlag(int32_t bits) const { return (stateFlags & static_cast<uint32_t>(bits)) != 0; }
  void setStateFlagTo(int32_t bits, bool on);
  int32_t getState() const { return state; }
  void setState(int32_t s) { state = s; }
  uint32_t getOccupancy() const { return occupancy; }
  void setOccupancy(uint32_t bits) { occupancy = bits; }
  void setPosition(int32_t nx, int32_t ny) {
    x = nx;
    y = ny;
  }

 protected:
  AppEngine* app;
  int32_t type = -1;
  int32_t slot = -1;
  int32_t nameId = 0;
  int32_t kind = 0;
  uint32_t defFlags = 0;
  uint32_t stateFlags = 0;
  int32_t state = 0;
  int32_t x = 0, elevation = 0, y = 0;
  int32_t facing = 0;
  int32_t footprintWidth = 1, footprintDepth = 1;
  uint32_t occupancy = 0;
};
