#pragma once
// Definition records of the town's catalogue: an ObjectDef per object type (furniture,
// fixtures, doors, windows, garden patches, town buildings, cars, markers) and an
// ItemDef per item that can be owned by count. The game data's records come first and
// their position is their id; content-pack records are numbered after them.
#include <cstddef>
#include <cstdint>

#include "runtime/String.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace midp {
class DataInputStream;
}

// An 8-bit signed length and that many bytes, taken as ASCII. Null when the length is
// negative or the data ends first (pack files are outside input).
midp::String* readByteString(midp::DataInputStream* in);

// A path that stays inside the folder it is joined to, for archive entries and the file
// names of pack data (both outside input): relative, '/'-separated segments none of which
// is empty, "." or "..", no backslash, no drive prefix ("C:") and no NUL.
bool isSafePackPath(const midp::String* name);
bool isSafePackPath(const char* name, size_t length);

class ObjectDef {
 public:
  ObjectDef() = default;
  ObjectDef(const ObjectDef&) = default;
  ObjectDef& operator=(const ObjectDef&) = default;
  virtual ~ObjectDef() = default;

  // A base-game record (ids through the game data's symbol table). False when the
  // data ends inside the record or a count is negative.
  bool read(midp::DataInputStream* in, int32_t recordIndex);
  // A content-pack record: plain ids, the name or-ed with stringPack << 11, the second
  // id + 12 and the model file joined to folder (an empty name: no model, a null file).
  // False (the record unusable) on a negative count, the end of the data or a model name
  // that could leave the pack folder.
  bool readFromPack(midp::DataInputStream* in, int32_t packIndex, int32_t recordIndex, int32_t stringPack,
                    midp::String* folder);

  int16_t pack = -1;
  int16_t index = -1;
  uint8_t kind = 0xFF;
  uint8_t category = 0xFF;
  int32_t nameId = -1;
  int32_t secondId = -1;
  int32_t flags = 0;
  int16_t satisfies = -1;
  int16_t buyPrice = -1;
  int16_t sellValue = -1;
  uint8_t width = 0xFF;
  uint8_t depth = 0xFF;
  int16_t modelId = -1;
  midp::ReferenceCountedPointer<midp::String> modelFile;
  midp::array<int8_t> useX;
  midp::array<int8_t> useY;
  midp::array<int16_t> actions;
};

class ItemDef {
 public:
  ItemDef() = default;
  ItemDef(const ItemDef&) = default;
  ItemDef& operator=(const ItemDef&) = default;
  virtual ~ItemDef() = default;

  bool read(midp::DataInputStream* in, int32_t recordIndex);
  // The folder is not used by item records.
  bool readFromPack(midp::DataInputStream* in, int32_t packIndex, int32_t recordIndex, int32_t stringPack,
                    midp::String* folder);

  int16_t pack = -1;
  int16_t index = -1;
  int32_t nameId = -1;
  int32_t iconId = -1;
  int32_t categories = 0;
  int16_t buyPrice = -1;
  int16_t sellPrice = -1;
  int8_t maxCount = -1;
  int16_t ownedCount = 0;
};

// Object flag bits.
enum ObjectFlag : int32_t {
  OBJECT_FLAG_BUILDING = 0x40,  // a building of the town map
  OBJECT_FLAG_FIRST_USE = 0x80,
  OBJECT_FLAG_WALL_ITEM = 0x200,
  OBJECT_FLAG_WALKTO = 0x800,
  OBJECT_FLAG_PLAIN = 0x1000,
  OBJECT_FLAG_PERSON = 0x2000,
  OBJECT_FLAG_FURNITURE_SET = 0x40000,
  OBJECT_FLAG_SURFACE = 0x80000,
  OBJECT_FLAG_SURFACE_ITEM = 0x100000,
  OBJECT_FLAG_WALL_MOUNTED = 0x200000,
  OBJECT_FLAG_NOT_AGAINST_WALL = 0x400000,
  OBJECT_FLAG_BREAKABLE = 0x2000000,
  OBJECT_FLAG_LOCKED_STAGE1 = 0x4000000,
  OBJECT_FLAG_LOCKED_STAGE2 = 0x8000000
};

// Item category bits.
enum ItemCategory : int32_t {
  ITEM_CATEGORY_CAR = 2,
  ITEM_CATEGORY_RECIPE = 4,
  ITEM_CATEGORY_GROCERY = 8,
  ITEM_CATEGORY_PAWNSHOP = 16,
  ITEM_CATEGORY_HOBBYSHOP = 32,
  ITEM_CATEGORY_RESTAURANT = 64,
  ITEM_CATEGORY_CARYARD = 128
};
