// The world catalogue of the game data (object types, buy-catalogue tabs, posture
// animations, appearance catalogue, floor and wall patterns, items, recipes) and the
// queries on it: object types, appearance options, postures, locks, tabs, items, shops
// and recipes.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "game/world/WorldNames.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "runtime/DataInputStream.h"

using midp::array;
using midp::String;

namespace {

// A signed count byte of the catalogue: -1 when negative or past the end.
int32_t readCatalogueCount(midp::DataInputStream* in) {
  // The end-of-input test comes after the read, so a count byte that was not there is refused too.
  // Callers size arrays with the result and stop at -1. As the byte is signed, such a list holds
  // at most 127 entries.
  int32_t n = in->readByte();
  return n < 0 || in->isEOF() ? -1 : n;
}

// Reads a count byte and then that many mapped ids, narrowed to 16 bits. The out array is replaced
// as soon as the count is good, so after a failure it may hold a partly read list; callers must
// drop it then.
bool readMappedList(midp::DataInputStream* in, array<int16_t>& out) {
  int32_t n = readCatalogueCount(in);
  if (n < 0) return false;
  out = array<int16_t>(n);
  for (int32_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(ZibWorld::readMappedId(in));
  return !in->isEOF();
}

// Fills three parallel arrays, one index per pattern. A record in the stream is two mapped ids
// followed by four shorts, in that order.
bool readPatterns(midp::DataInputStream* in, array<int16_t>& names, array<int16_t>& seconds,
                  array<array<int32_t>>& rects) {
  int32_t n = readCatalogueCount(in);
  if (n < 0) return false;
  names = array<int16_t>(n);
  seconds = array<int16_t>(n);
  rects = array<array<int32_t>>(n);
  for (int32_t i = 0; i < n; ++i) {
    names[i] = static_cast<int16_t>(ZibWorld::readMappedId(in));
    seconds[i] = static_cast<int16_t>(ZibWorld::readMappedId(in));
    array<int32_t> r(4);
    for (int32_t k = 0; k < 4; ++k) r[k] = in->readShort();
    rects[i] = r;
  }
  return !in->isEOF();
}

String* newString(const std::string& s) { return String::fromUtf8(s); }

}  // namespace

// Reads the sections W1 to W8 into locals and hands them to the members only at the end, so a
// stream that ends early or holds a bad record leaves the previous catalogue in place. The
// sections carry no tags: the order of the reads is the format.
bool ZibWorld::loadCatalogue(midp::DataInputStream* in) {
  // W1 object types
  int32_t n = in->readShort();
  // This count is a short, unlike the byte counts of the later sections, so there can be more than
  // 127 object types.
  if (n < 0 || in->isEOF()) return false;
  array<ObjectDef> objects(n);
  for (int32_t i = 0; i < n; ++i)
    if (!objects[i].read(in, i)) return false;
  // W2 tabs
  n = readCatalogueCount(in);
  if (n < 0) return false;
  // Labels and icons are parallel: entry i of both belongs to tab i.
  array<int16_t> labels(n), icons(n);
  for (int32_t i = 0; i < n; ++i) {
    labels[i] = static_cast<int16_t>(readMappedId(in));
    icons[i] = static_cast<int16_t>(readMappedId(in));
  }
  // W3 postures
  n = readCatalogueCount(in);
  if (n < 0) return false;
  // One list of animation ids per posture. A list may be empty, which getPostureAnimId answers
  // with -1.
  array<array<int16_t>> postures(n);
  for (int32_t i = 0; i < n; ++i)
    if (!readMappedList(in, postures[i])) return false;
  // W4 appearance catalogue
  n = readCatalogueCount(in);
  if (n < 0) return false;
  // The three arrays share their indices: names[c][k] and values[c][k] belong to option k of
  // category c, and variants[c][k] lists the resources of that option's variants.
  array<array<int16_t>> names(n);
  array<array<int32_t>> values(n);
  array<array<array<int16_t>>> variants(n);
  for (int32_t c = 0; c < n; ++c) {
    int32_t o = readCatalogueCount(in);
    if (o < 0) return false;
    names[c] = array<int16_t>(o);
    values[c] = array<int32_t>(o);
    variants[c] = array<array<int16_t>>(o);
    for (int32_t k = 0; k < o; ++k) {
      names[c][k] = static_cast<int16_t>(readMappedId(in));
      values[c][k] = in->readInt();
      if (!readMappedList(in, variants[c][k])) return false;
    }
  }
  // W5, W6 patterns
  array<int16_t> floorNames, floorSeconds, wallNames, wallSeconds;
  array<array<int32_t>> fRects, wRects;
  // Floors come before walls in the stream, and the || stops before the walls when the floors have
  // failed.
  if (!readPatterns(in, floorNames, floorSeconds, fRects) || !readPatterns(in, wallNames, wallSeconds, wRects))
    return false;
  // W7 items
  n = readCatalogueCount(in);
  if (n < 0) return false;
  array<ItemDef> items(n);
  for (int32_t i = 0; i < n; ++i)
    if (!items[i].read(in, i)) return false;
  // W8 recipes
  n = readCatalogueCount(in);
  if (n < 0) return false;
  // Results are item numbers kept as signed bytes, so a search has to compare in the same width,
  // as findRecipeForItem does.
  array<int8_t> results(n), cookTimes(n);
  array<array<int16_t>> ingredients(n);
  for (int32_t i = 0; i < n; ++i) {
    results[i] = in->readByte();
    cookTimes[i] = in->readByte();
    int32_t k = readCatalogueCount(in);
    if (k < 0) return false;
    array<int16_t> list(k);
    // Ingredients are plain signed bytes, not mapped ids as in the other lists; they are only
    // widened to 16 bits here.
    for (int32_t j = 0; j < k; ++j) list[j] = in->readByte();
    ingredients[i] = list;
  }
  // The ingredient bytes are read without a test of their own, so this catches a stream that ends
  // inside the last recipe.
  if (in->isEOF()) return false;

  // From here on nothing can fail, so the members change together and their parallel arrays keep
  // matching lengths.
  objectDefs = objects;
  tabLabelIds = labels;
  tabIconIds = icons;
  postureAnims = postures;
  appearanceNames = names;
  appearanceValues = values;
  appearanceVariants = variants;
  floorNameIds = floorNames;
  floorSecondIds = floorSeconds;
  floorRects = fRects;
  wallNameIds = wallNames;
  wallSecondIds = wallSeconds;
  wallRects = wRects;
  itemDefs = items;
  recipeResults = results;
  recipeCookTimes = cookTimes;
  recipeIngredients = ingredients;
  // Owned lists are sized by the pattern counts: a new catalogue starts them afresh.
  ownedFloors = ownedFloorPacks = ownedWalls = ownedWallPacks = array<int16_t>();
  return true;
}

// ---- object types ---------------------------------------------------------------------

String* ZibWorld::getObjectTypeName(int32_t type) const {
  // A type of the game data takes its name from kObjectTypeNames, or "OBJECT_" and its number
  // where the table is too short. Other types are named by their pack and their index in it, as in
  // "pack/3".
  if (type >= 0 && type < objectDefs.length) {
    if (type < static_cast<int32_t>(std::size(kObjectTypeNames))) return newString(kObjectTypeNames[type]);
    return newString("OBJECT_" + std::to_string(type));
  }
  const ObjectDef& d = getObjectDef(type);
  // The counted pointer gives the pack name back when the function returns. A null name leaves the
  // part before the slash empty.
  midp::ReferenceCountedPointer<String> pack(services->getPackName(d.pack));
  return newString((pack ? pack->toUtf8() : std::string()) + "/" + std::to_string(d.index));
}

// Turns a use point, stored for facing 0, with the object. The footprint runs from its anchor tile
// towards lower x and y, hence the terms 1 - w and 1 - dd. With width 2, depth 1 and use point (1,
// 0), facings 0 to 3 give (1, 0), (0, 1), (-2, 0) and (0, -2), each one step outside the turned
// footprint. The caller passes a valid use point and an out array of at least two elements.
void ZibWorld::getUsePointOffset(int32_t type, const array<int32_t>& out, int32_t usePoint, int32_t facing) const {
  const ObjectDef& d = getObjectDef(type);
  int32_t x = d.useX[usePoint], y = d.useY[usePoint];
  // A size below 1 counts as one tile, so that a type without a footprint still turns about its
  // anchor.
  int32_t w = d.width < 1 ? 1 : d.width, dd = d.depth < 1 ? 1 : d.depth;
  switch (facing) {
    // Facings 4 to 7 fold onto two straight ones: 4 and 7 act as 0, and 5 and 6 act as 2.
    case 0:
    case 4:
    case 7:
      out[0] = x;
      out[1] = y;
      break;
    case 1:
      out[0] = 1 - dd - y;
      out[1] = x;
      break;
    case 2:
    case 5:
    case 6:
      out[0] = 1 - w - x;
      out[1] = 1 - dd - y;
      break;
    case 3:
      out[0] = y;
      out[1] = 1 - w - x;
      break;
    default:
      ZLOG_WARN("catalogue: invalid facing dir %d (object type %d)", facing, type);
      out[0] = x;
      out[1] = y;
      break;
  }
}

// Gives the rank of a type among those with the first-use flag, or -1 without the flag. If types
// 3, 8 and 12 carry it, they get 0, 1 and 2. The rank depends on the order of the game data and
// shifts when a flagged type is put in before another.
int32_t ZibWorld::getFirstUseIndex(int32_t type) const {
  if (!(getObjectFlags(type) & OBJECT_FLAG_FIRST_USE)) return -1;
  // Ranks cover the game data's types only, so a flagged type from a pack ends here with a
  // warning.
  if (type < 0 || type >= objectDefs.length) {
    ZLOG_WARN("catalogue: invalid object type %d (first use)", type);
    return -1;
  }
  int32_t n = 0;
  for (int32_t t = 0; t < type; ++t)
    if (objectDefs[t].flags & OBJECT_FLAG_FIRST_USE) ++n;
  return n;
}

// Returns the flags that mark a type as still locked, to be tested against a type's own flags. An
// unlocked store gives 0, so nothing is held back; an unknown stage locks as much as stage 0.
int32_t ZibWorld::getLockedStageMask() const {
  if (isStoreUnlocked()) return 0;
  switch (services->getProgressStage()) {
    case 0:
      return OBJECT_FLAG_LOCKED_STAGE1 | OBJECT_FLAG_LOCKED_STAGE2;
    case 1:
      return OBJECT_FLAG_LOCKED_STAGE2;
    case 2:
      return 0;
    default:
      ZLOG_WARN("catalogue: invalid furniture stage %d", services->getProgressStage());
      return OBJECT_FLAG_LOCKED_STAGE1 | OBJECT_FLAG_LOCKED_STAGE2;
  }
}

int32_t ZibWorld::countCatalogueObjects(int32_t category) const {
  int32_t n = 0, count = getObjectTypeCount();
  for (int32_t t = 0; t < count; ++t)
    if (getObjectDefCategory(t) == category) ++n;
  return n;
}

// The && lowers n only on a match, so n counts types of the category alone. With 200 types in the
// game data, of which type 5 matches, and matching pack types 200 and 201, n = 0, 1, 2 gives 200,
// 201, 5. Valid n run from 0 to countCatalogueObjects less one; past that the result is -1.
int32_t ZibWorld::getCatalogueObjectAt(int32_t n, int32_t category) const {
  // Content-pack types first, then the game data's.
  int32_t base = objectDefs.length, count = getObjectTypeCount();
  for (int32_t t = base; t < count; ++t)
    if (getObjectDefCategory(t) == category && n-- == 0) return t;
  for (int32_t t = 0; t < base; ++t)
    if (getObjectDefCategory(t) == category && n-- == 0) return t;
  return -1;
}

// ---- postures -------------------------------------------------------------------------

int32_t ZibWorld::getPostureAnimId(int32_t posture, int32_t n) const {
  // An n outside the list falls back to the first animation, so -1 means that the posture is
  // unknown or has no animations.
  if (posture < 0 || posture >= postureAnims.length) return -1;
  const array<int16_t>& list = postureAnims[posture];
  if (list.length == 0) return -1;
  return n >= 0 && n < list.length ? list[n] : list[0];
}

int32_t ZibWorld::resolveRandomAnimation(int32_t code) const {
  // Codes from 0 up are animation ids and pass through. Codes -2 to -5 each stand for a group from
  // which one id is drawn at every call, so callers should resolve once and keep the result. Other
  // negative codes come back unchanged.
  if (code >= 0) return code;
  switch (code) {
    case -2: {
      int32_t r = services->randomPercent();
      // The tests run upwards, so each needs only its upper limit: r = 60 fails the first two,
      // passes r < 75 and gives 7.
      return r < 25 ? 5 : r < 50 ? 6 : r < 75 ? 7 : 8;
    }
    case -3:
      return services->randomPercent() < 50 ? 9 : 10;
    case -4:
      return services->randomPercent() < 50 ? 12 : 13;
    case -5: {
      int32_t r = services->randomPercent();
      return r < 33 ? 72 : r < 66 ? 73 : 74;
    }
    default:
      return code;
  }
}

// ---- appearance -----------------------------------------------------------------------

namespace {
// In these categories the player's choices are the variants of option 0, not separate options.
// Counting, values and file lookup all have to follow this.
bool isSingleOptionCategory(int32_t c) { return c == 0 || c == 1 || c == 8; }
}  // namespace

int32_t ZibWorld::getBaseOptionCount(int32_t c) const {
  if (c < 0 || c >= appearanceNames.length) return 0;
  if (isSingleOptionCategory(c)) return appearanceVariants[c].length > 0 ? appearanceVariants[c][0].length : 0;
  return appearanceNames[c].length;
}

// Options are numbered through from the game data into the packs: with 10 options in the game
// data, o = 12 asks the packs for their option 2.
int32_t ZibWorld::getAppearanceVariantCount(int32_t c, int32_t o) const {
  if (c < 0 || c >= appearanceNames.length) return 0;
  int32_t base = appearanceNames[c].length;
  if (o >= 0 && o < base) return appearanceVariants[c][o].length;
  return services->getPackVariantCount(c, o - base);
}

// Bit 0 of flags leaves the packs out of the counts made here. Slots that depend on another slot
// go through getAppearanceVariantCount, which does not know the flag.
int32_t ZibWorld::getAppearanceOptionCount(int32_t person, int32_t slot, int32_t flags) const {
  const bool packs = (flags & 1) == 0;
  auto optionZeroVariants = [&](int32_t c) {
    int32_t n = c >= 0 && c < appearanceVariants.length && appearanceVariants[c].length > 0
                    ? appearanceVariants[c][0].length
                    : 0;
    return n + (packs ? services->getPackVariantCount(c, 0) : 0);
  };
  int32_t category = services->getCatalogueCategory(person, slot);
  switch (slot) {
    case 0:
      return 2;
    case 1:
      return optionZeroVariants(category);
    case 2:
    case 5:
    case 7:
    case 9:
    case 11:
      return getBaseOptionCount(category) + (packs ? services->getPackOptionCount(category) : 0);
    case 3:
    case 6:
    case 8:
    case 10:
    case 12: {
      // These slots offer the variants of what is chosen in another slot. With no such slot or no
      // choice in it there is one option, and the count is kept at 1 or more, so the slot never
      // comes out empty.
      int32_t part = services->getPartSlot(slot);
      int32_t option = part < 0 ? -1 : services->getAppearanceOptionIndex(person, part);
      if (option < 0) return 1;
      int32_t partCategory = services->getCatalogueCategory(person, part);
      int32_t n = getAppearanceVariantCount(partCategory, option);
      return n > 0 ? n : 1;
    }
    case 4:
      // This slot counts category 0 whatever category was looked up above.
      return optionZeroVariants(0);
    default:
      return 0;
  }
}

int32_t ZibWorld::getAppearanceOptionNameId(int32_t c, int32_t id) const {
  // An option id packs a pack number and an index within that pack; pack 0 is the game data. An
  // index past the game data's list gives -1.
  int32_t pack = optionPack(id), index = optionIndex(id);
  if (pack == 0) return c >= 0 && c < appearanceNames.length && index < appearanceNames[c].length
                            ? appearanceNames[c][index]
                            : -1;
  return services->getPackOptionNameId(pack, c, index);
}

int32_t ZibWorld::getAppearanceOptionValue(int32_t c, int32_t id) const {
  int32_t pack = optionPack(id), index = optionIndex(id);
  // Here the id selects a variant, while the value belongs to option 0, so the index is dropped.
  // Pack 16 is answered from the game data in these categories.
  if (isSingleOptionCategory(c)) {
    if (pack == 16) pack = 0;
    index = 0;
  }
  if (pack == 0) return c >= 0 && c < appearanceValues.length && index < appearanceValues[c].length
                            ? appearanceValues[c][index]
                            : 0;
  return services->getPackOptionValue(pack, c, index);
}

String* ZibWorld::getAppearanceVariantFile(int32_t c, int32_t id, int32_t variant) const {
  int32_t pack, option, v;
  // The pack number sits in a different argument by category. For a single-option category,
  // variant 0x0203 means pack 2, variant 3; for the others, id 0x0203 means pack 2, option 3.
  if (isSingleOptionCategory(c)) {
    pack = variant >> 8;
    option = id;
    v = variant & 0xFF;
  } else {
    pack = id >> 8;
    option = id & 0xFF;
    v = variant;
  }
  if (pack != 0) {
    String* s = services->getPackVariantFile(pack, c, option, v);
    // An empty name from a pack means that there is no file. The string is handed to a counted
    // pointer to be released, and callers have just null to test.
    if (s && s->length() == 0) {
      midp::ReferenceCountedPointer<String> drop(s);
      return nullptr;
    }
    return s;
  }
  if (c < 0 || c >= appearanceVariants.length || option < 0 || option >= appearanceVariants[c].length ||
      v < 0 || v >= appearanceVariants[c][option].length)
    return nullptr;
  // A stored -1 marks a variant that exists but has no file of its own.
  int32_t resource = appearanceVariants[c][option][v];
  return resource == -1 ? nullptr : services->getResourceName(resource);
}

String* ZibWorld::getOptionPackPath(int32_t c, int32_t id) const {
  int32_t pack = optionPack(id);
  if (pack == 0) return nullptr;
  return services->getPackModelPath(pack, c >= 2 && c <= 7);
}

// Finds the option that goes with the given one, or -1 for none. Categories 3 and 10 carry the
// link in bits 8 and 16 of the value, category 0 in bit 0x20.
int32_t ZibWorld::getLinkedOption(int32_t c, int32_t id) const {
  int32_t value = getAppearanceOptionValue(c, id);
  if (c != 3 && c != 10) {
    if (c != 0 || !(value & 0x20)) return -1;
    int32_t index = optionIndex(id);
    return index == 0 ? 1 : index == 1 ? 3 : 0;
  }
  if (!(value & (8 | 16))) return -1;
  int32_t pack = optionPack(id);
  if (pack == 0) return 0;
  // The link stays inside the same pack. Bit 8 is tested first, so it wins when both bits are set.
  return makeOptionId(pack, (value & 8) ? 0 : 1);
}

// Turns a position in the list of options into an option id; findAppearanceIndex goes the other
// way. With 10 options in the game data, position 12 is pack option 2, whose id is built from its
// pack and its index there. Both functions must keep the same order, game data first.
int32_t ZibWorld::getAppearanceValueAt(int32_t c, int32_t n) const {
  if (c > 14 || c < 0 || c == 4 || c == 11) return 0;
  int32_t b = getBaseOptionCount(c);
  if (n < b) return n;
  int32_t k = n - b;
  return makeOptionId(services->getPackOptionSellId(c, k), services->getPackOptionIndex(c, k));
}

int32_t ZibWorld::findAppearanceIndex(int32_t c, int32_t id) const {
  int32_t pack = optionPack(id);
  if (pack == 0) return optionIndex(id);
  // An option from a pack that is not present has no position, so -1 is returned before the option
  // itself is looked for.
  if (services->findPackPosition(pack) < 0) return -1;
  int32_t k = services->findPackOptionPosition(c, pack, optionIndex(id));
  return k < 0 ? -1 : getBaseOptionCount(c) + k;
}

// ---- items ----------------------------------------------------------------------------

const ItemDef& ZibWorld::getItemDef(int32_t item) const {
  // Item numbers run on from the game data into the packs: with 40 items in the game data, item 42
  // is pack item 2.
  if (item >= 0 && item < itemDefs.length) return itemDefs[item];
  if (item >= itemDefs.length) {
    const ItemDef* d = services->getPackItemDef(item - itemDefs.length);
    if (d) return *d;
  }
  // A number that fits nothing gets this shared empty definition, so the returned reference is
  // valid for any argument.
  static const ItemDef unset;
  return unset;
}

int32_t ZibWorld::getItemDefCount() const { return itemDefs.length + services->getPackItemCount(); }

int32_t ZibWorld::getItemOwnedCount(int32_t item) const {
  // Counts live in two places: in the definition for the game data's items, in packItemOwned for
  // the packs'. That array grows only when a count is set, so an entry it does not reach yet reads
  // as 0.
  if (item >= 0 && item < itemDefs.length) return itemDefs[item].ownedCount;
  const int32_t k = item - itemDefs.length;
  return k >= 0 && k < packItemOwned.length && item < getItemDefCount() ? packItemOwned[k] : 0;
}

void ZibWorld::setItemOwnedCount(int32_t item, int32_t count) {
  if (item >= 0 && item < itemDefs.length) {
    itemDefs[item].ownedCount = static_cast<int16_t>(count);
    return;
  }
  const int32_t k = item - itemDefs.length;
  if (k < 0 || item >= getItemDefCount()) return;
  if (k >= packItemOwned.length) {
    // Grows to the number of pack items at once. As item is below getItemDefCount, k is below this
    // new length and the store after the block is in range.
    midp::array<int16_t> grown(services->getPackItemCount());
    for (int32_t i = 0; i < packItemOwned.length; ++i) grown[i] = packItemOwned[i];
    packItemOwned = grown;
  }
  packItemOwned[k] = static_cast<int16_t>(count);
}

void ZibWorld::resetItemCounts() {
  for (ItemDef& d : itemDefs) d.ownedCount = 0;
  // Dropping the array is enough, since getItemOwnedCount reads missing entries as 0.
  packItemOwned = midp::array<int16_t>();
}

int32_t ZibWorld::findItemByNameId(int32_t textId) const {
  int32_t count = getItemDefCount();
  for (int32_t i = 0; i < count; ++i)
    if (getItemNameId(i) == textId) return i;
  return -1;
}

String* ZibWorld::getItemTypeName(int32_t item) const {
  if (item >= 0 && item < itemDefs.length) {
    if (item < static_cast<int32_t>(std::size(kItemNames))) return newString(kItemNames[item]);
    return newString("ITEM_" + std::to_string(item));
  }
  const ItemDef& d = getItemDef(item);
  midp::ReferenceCountedPointer<String> pack(services->getPackName(d.pack));
  return newString((pack ? pack->toUtf8() : std::string()) + "/" + std::to_string(d.index));
}

// Maps a shop's building type to the category bit of its goods. An unknown type is logged and then
// served as a car yard.
int32_t ZibWorld::getShopCategoryMask(int32_t buildingType) {
  switch (buildingType) {
    case 152:
      return ITEM_CATEGORY_RESTAURANT;
    case 153:
      return ITEM_CATEGORY_GROCERY;
    case 155:
      return ITEM_CATEGORY_PAWNSHOP;
    case 156:
      return ITEM_CATEGORY_HOBBYSHOP;
    case 158:
      return ITEM_CATEGORY_CARYARD;
    default:
      ZLOG_WARN("catalogue: unknown shop item (building type %d)", buildingType);
      return ITEM_CATEGORY_CARYARD;
  }
}

int32_t ZibWorld::countShopItems(int32_t buildingType) const {
  int32_t mask = getShopCategoryMask(buildingType), n = 0, count = getItemDefCount();
  // Categories are bits, so one item can be counted in several shops.
  for (int32_t i = 0; i < count; ++i)
    if (getItemCategories(i) & mask) ++n;
  return n;
}

// Walks the items in the same order and with the same test as countShopItems, so n from 0 to that
// count less one finds an item; otherwise the result is -1.
int32_t ZibWorld::getShopItemAt(int32_t buildingType, int32_t n) const {
  int32_t mask = getShopCategoryMask(buildingType), count = getItemDefCount();
  for (int32_t i = 0; i < count; ++i)
    if ((getItemCategories(i) & mask) && n-- == 0) return i;
  return -1;
}

int32_t ZibWorld::findRecipeForItem(int32_t item) const {
  // The item is cut to a signed byte as the stored results are: item 130 is kept as -126, and the
  // cast makes the same value of it.
  for (int32_t r = 0; r < recipeResults.length; ++r)
    if (recipeResults[r] == static_cast<int8_t>(item)) return r;
  return -1;
}

int32_t ZibWorld::findRecipeByNameId(int32_t textId) const {
  for (int32_t r = 0; r < recipeResults.length; ++r)
    if (getRecipeNameId(r) == textId) return r;
  return -1;
}

namespace {
struct CarFiles {
  const char* model;
  const char* texture;
};
// The order is fixed by the item numbers: entry 0 is item 34 and entry 3 is item 37.
constexpr CarFiles kCars[4] = {{"townmap_car_red.m3g", "texture_object_car_red.m3g"},
                               {"townmap_car_blue.m3g", "texture_object_car_blue.m3g"},
                               {"townmap_car_green.m3g", "texture_object_car_green.m3g"},
                               {"townmap_car_yellow.m3g", "texture_object_car_gold.m3g"}};
}  // namespace

// Among the game data's items only the four cars have a model file; a pack item asks its pack.
// Null means no model.
String* ZibWorld::getItemSourceName(int32_t item) const {
  if (item >= itemDefs.length) return services->getPackItemModelPath(item - itemDefs.length);
  if (item >= 34 && item <= 37) return new String(kCars[item - 34].model);
  return nullptr;
}

String* ZibWorld::getCarTextureFile(int32_t item) const {
  if (item >= itemDefs.length) return nullptr;
  if (item >= 34 && item <= 37) return new String(kCars[item - 34].texture);
  return nullptr;
}

// Cars of the game data map in step from items 34 to 37 onto object types 159 to 162, so item 36
// gives 161. Pack cars follow after the game data's object types, and other items get type 159.
int32_t ZibWorld::getCarObjectType(int32_t item) const {
  if (item >= itemDefs.length) return objectDefs.length + services->getPackCarObjectIndex(item - itemDefs.length);
  if (item >= 34 && item <= 37) return 159 + (item - 34);
  return 159;
}

// Translates an old item number by way of its name, so items may be renumbered as long as their
// names stay. An unknown number gives -1.
int32_t ZibWorld::mapOldItemIndex(int32_t oldIndex) const {
  const char* name = oldItemName(oldIndex);
  if (!name) return -1;
  // The search ends at the shorter of the two lists, so a result has both a name and a loaded
  // definition.
  int32_t limit = std::min<int32_t>(itemDefs.length, static_cast<int32_t>(std::size(kItemNames)));
  for (int32_t i = 0; i < limit; ++i)
    if (std::strcmp(kItemNames[i], name) == 0) return i;
  // The plain name "CAR", when no current item bears it, stands for the first of the four cars.
  return std::strcmp(name, "CAR") == 0 ? 34 : -1;
}
