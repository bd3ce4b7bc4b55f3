// Writing and reading the world sections of the game-data file: the catalogue (W1 object
// types, W2 buy-catalogue tabs, W3 posture animations, W4 appearance catalogue, W5 floor
// and W6 wall patterns, W7 items, W8 recipes) and the houses.
#include <stdexcept>

#include "GameDataCodec.h"
#include "WorldDataModel.h"

namespace contentc {

// Turns a WorldData into the byte stream of the world sections and back, and checks it against the
// limits the game relies on. Nine sections follow one another in the order of these names, with
// counts but no markers between them, so writeWorldSections and readWorldSection must agree field
// by field: a change to one alone shifts everything after it. writeWorldData validates first and
// then hands over to writeWorldDataUnchecked, while readWorldData drives one shared reader through
// the sections and does not validate. Codec failures travel as GameDataCodecError and leave the
// public functions as false plus a message.
const char* const kWorldSectionNames[9] = {"W1 object types",  "W2 catalogue tabs", "W3 posture animations",
                                           "W4 appearance",    "W5 floor patterns", "W6 wall patterns",
                                           "W7 items",         "W8 recipes",        "houses"};

namespace {

// Serves floors and walls alike. The rectangle goes out without a count because it is a fixed
// array of four; readPatternList relies on the same order.
void writePatterns(GameDataWriter& w, const std::vector<Pattern>& list) {
  w.count(list.size());
  for (const Pattern& p : list) {
    w.ref(p.name);
    w.ref(p.second);
    for (int16_t v : p.rect) w.i16(v);
  }
}

void writeOpenings(GameDataWriter& w, const std::vector<HouseOpening>& list) {
  w.count(list.size());
  for (const HouseOpening& o : list) {
    w.u8(o.x);
    w.u8(o.y);
    w.u8(o.length);
    w.ref(o.type);
  }
}

void writeWorldSections(const WorldData& d, GameDataWriter& w) {
  // The object list is the one whose count is a 16-bit number, matching the limit of 32767 in
  // validateWorld; the reader has to take it back with i16, not count.
  w.i16(static_cast<int>(d.objects.size()));
  for (const WorldObject& o : d.objects) {
    w.u8(o.kind);
    w.u8(o.category);
    w.ref(o.name);
    w.ref(o.second);
    w.i32(o.flags);
    w.i16(o.satisfies);
    w.i16(o.price);
    w.i16(o.sellValue);
    w.u8(o.width);
    w.u8(o.depth);
    w.ref(o.model);
    w.count(o.usePoints.size());
    for (const auto& p : o.usePoints) {
      w.u8(p[0]);
      w.u8(p[1]);
    }
    w.count(o.actions.size());
    // Actions are stored as plain numbers, whereas the posture animations below go through the
    // symbol table, so the reader must not use ref here.
    for (int16_t a : o.actions) w.i16(a);
  }
  w.count(d.tabs.size());
  for (const WorldTab& t : d.tabs) {
    w.ref(t.label);
    w.ref(t.icon);
  }
  w.count(d.postures.size());
  for (const auto& list : d.postures) {
    w.count(list.size());
    for (int16_t a : list) w.ref(a);
  }
  w.count(d.appearance.size());
  for (const auto& category : d.appearance) {
    w.count(category.size());
    for (const AppearanceOption& o : category) {
      w.ref(o.name);
      w.i32(o.value);
      w.count(o.variants.size());
      for (int16_t v : o.variants) w.ref(v);
    }
  }
  writePatterns(w, d.floors);
  writePatterns(w, d.walls);
  w.count(d.items.size());
  for (const WorldItem& i : d.items) {
    w.ref(i.name);
    w.ref(i.icon);
    w.i32(i.categories);
    w.i16(i.buy);
    w.i16(i.sell);
    w.u8(i.maxCount);
  }
  w.count(d.recipes.size());
  for (const Recipe& r : d.recipes) {
    w.u8(r.result);
    w.u8(r.cookTime);
    w.count(r.ingredients.size());
    for (int8_t i : r.ingredients) w.u8(i);
  }
  w.count(d.houses.size());
  for (const House& h : d.houses) {
    w.ref(h.building);
    w.count(h.rooms.size());
    for (const HouseRoom& r : h.rooms) {
      w.u8(r.x);
      w.u8(r.y);
      w.u8(r.width - 1);
      w.u8(r.depth - 1);
      w.ref(r.floor);
      w.ref(r.wall);
    }
    writeOpenings(w, h.doors);
    writeOpenings(w, h.windows);
    w.count(h.furniture.size());
    for (const HouseFurniture& f : h.furniture) {
      w.u8(f.x);
      w.u8(f.y);
      w.ref(f.type);
      w.ref(f.facing);
    }
  }
}

std::vector<Pattern> readPatternList(GameDataReader& r) {
  std::vector<Pattern> list(static_cast<size_t>(r.count()));
  for (Pattern& p : list) {
    p.name = r.ref();
    p.second = r.ref();
    for (int16_t& v : p.rect) v = r.i16();
  }
  return list;
}

std::vector<HouseOpening> readOpeningList(GameDataReader& r) {
  std::vector<HouseOpening> list(static_cast<size_t>(r.count()));
  for (HouseOpening& o : list) {
    o.x = r.i8();
    o.y = r.i8();
    o.length = r.i8();
    o.type = r.ref();
  }
  return list;
}

// Reads the section with index s in kWorldSectionNames, so 0 is the object types and 8 the houses.
// The reader must stand at that section's first byte, which holds when the sections are read in
// order. Keys are not in the file, so objects, items and houses read into an empty WorldData have
// empty keys.
void readWorldSection(int s, WorldData& d, GameDataReader& r) {
  switch (s) {
    case 0: {
      int n = r.i16();
      // i16 can yield a negative number, and the cast to size_t would turn -1 into the largest
      // possible size. Throwing GameDataCodecError lets readWorldData report it with the section
      // name.
      if (n < 0) throw GameDataCodecError("negative count " + std::to_string(n));
      d.objects.assign(static_cast<size_t>(n), WorldObject());
      for (WorldObject& o : d.objects) {
        o.kind = r.i8();
        o.category = r.i8();
        o.name = r.ref();
        o.second = r.ref();
        o.flags = r.i32();
        o.satisfies = r.i16();
        o.price = r.i16();
        o.sellValue = r.i16();
        o.width = r.i8();
        o.depth = r.i8();
        o.model = r.ref();
        o.usePoints.resize(static_cast<size_t>(r.count()));
        for (auto& p : o.usePoints) {
          p[0] = r.i8();
          p[1] = r.i8();
        }
        o.actions.resize(static_cast<size_t>(r.count()));
        for (int16_t& a : o.actions) a = r.i16();
      }
      break;
    }
    case 1:
      d.tabs.resize(static_cast<size_t>(r.count()));
      for (WorldTab& t : d.tabs) {
        t.label = r.ref();
        t.icon = r.ref();
      }
      break;
    case 2:
      d.postures.resize(static_cast<size_t>(r.count()));
      for (auto& list : d.postures) {
        list.resize(static_cast<size_t>(r.count()));
        for (int16_t& a : list) a = r.ref();
      }
      break;
    case 3:
      d.appearance.resize(static_cast<size_t>(r.count()));
      for (auto& category : d.appearance) {
        category.resize(static_cast<size_t>(r.count()));
        for (AppearanceOption& o : category) {
          o.name = r.ref();
          o.value = r.i32();
          o.variants.resize(static_cast<size_t>(r.count()));
          for (int16_t& v : o.variants) v = r.ref();
        }
      }
      break;
    case 4:
      d.floors = readPatternList(r);
      break;
    case 5:
      d.walls = readPatternList(r);
      break;
    case 6:
      d.items.resize(static_cast<size_t>(r.count()));
      for (WorldItem& i : d.items) {
        i.name = r.ref();
        i.icon = r.ref();
        i.categories = r.i32();
        i.buy = r.i16();
        i.sell = r.i16();
        i.maxCount = r.i8();
      }
      break;
    case 7:
      d.recipes.resize(static_cast<size_t>(r.count()));
      for (Recipe& rc : d.recipes) {
        rc.result = r.i8();
        rc.cookTime = r.i8();
        rc.ingredients.resize(static_cast<size_t>(r.count()));
        for (int8_t& i : rc.ingredients) i = r.i8();
      }
      break;
    default:
      d.houses.resize(static_cast<size_t>(r.count()));
      for (House& h : d.houses) {
        h.building = r.ref();
        h.rooms.resize(static_cast<size_t>(r.count()));
        for (HouseRoom& room : h.rooms) {
          room.x = r.i8();
          room.y = r.i8();
          // Undoes the - 1 of the writer, so a stored 7 is a room 8 tiles wide. The widest room
          // validateWorld accepts is 62 tiles, from -31 to 31, stored as 61, so such a room stays
          // within a signed byte.
          room.width = static_cast<int8_t>(r.i8() + 1);
          room.depth = static_cast<int8_t>(r.i8() + 1);
          room.floor = r.ref();
          room.wall = r.ref();
        }
        h.doors = readOpeningList(r);
        h.windows = readOpeningList(r);
        h.furniture.resize(static_cast<size_t>(r.count()));
        for (HouseFurniture& f : h.furniture) {
          f.x = r.i8();
          f.y = r.i8();
          f.type = r.ref();
          f.facing = r.ref();
        }
      }
      break;
  }
}

// Gives an empty string when n is within the limit, otherwise the message: 130 items against 127
// give "items: 130 entries, at most 127".
std::string fits(const char* what, size_t n, size_t limit) {
  if (n <= limit) return {};
  return std::string(what) + ": " + std::to_string(n) + " entries, at most " + std::to_string(limit);
}

}  // namespace

// Stops at the first problem and returns it. Cross references are tested against the lists in the
// same WorldData: recipes against items, houses against object types and patterns. The size tests
// store their message in e and go on only while that stays empty.
std::string validateWorld(const WorldData& d) {
  std::string e;
  if (!(e = fits("object types", d.objects.size(), 32767)).empty()) return e;
  for (const WorldObject& o : d.objects) {
    if (!(e = fits(("object " + o.key + ": use points").c_str(), o.usePoints.size(), 127)).empty()) return e;
    if (!(e = fits(("object " + o.key + ": actions").c_str(), o.actions.size(), 127)).empty()) return e;
    if (o.width < 0 || o.depth < 0) return "object " + o.key + ": negative size";
    // A person who wants what the type offers starts its first action: there must be one.
    if (o.satisfies != 0 && o.actions.empty())
      return "object " + o.key + ": meets wants " + std::to_string(o.satisfies) + " but offers no action";
  }
  if (!(e = fits("catalogue tabs", d.tabs.size(), 127)).empty()) return e;
  if (!(e = fits("postures", d.postures.size(), 127)).empty()) return e;
  for (const auto& p : d.postures)
    if (!(e = fits("posture animations", p.size(), 127)).empty()) return e;
  if (!(e = fits("appearance categories", d.appearance.size(), 127)).empty()) return e;
  for (const auto& c : d.appearance) {
    if (!(e = fits("appearance options", c.size(), 127)).empty()) return e;
    for (const auto& o : c)
      if (!(e = fits("appearance variants", o.variants.size(), 127)).empty()) return e;
  }
  if (!(e = fits("floor patterns", d.floors.size(), 127)).empty()) return e;
  if (!(e = fits("wall patterns", d.walls.size(), 127)).empty()) return e;
  if (!(e = fits("items", d.items.size(), 127)).empty()) return e;
  if (!(e = fits("recipes", d.recipes.size(), 127)).empty()) return e;
  for (const Recipe& r : d.recipes) {
    if (!(e = fits("recipe ingredients", r.ingredients.size(), 127)).empty()) return e;
    // Results and ingredients are positions in d.items, so with 40 items the valid range is 0 to
    // 39.
    if (r.result < 0 || static_cast<size_t>(r.result) >= d.items.size()) return "recipe result is not an item";
    for (int8_t i : r.ingredients)
      if (i < 0 || static_cast<size_t>(i) >= d.items.size()) return "recipe ingredient is not an item";
  }
  if (d.houses.size() != 14) return "houses: " + std::to_string(d.houses.size()) + " houses, the town has 14";
  // Rejects -1 as well, so an opening that may go without a type has to be tested for -1 before
  // this is called.
  auto isType = [&](int t) { return t >= 0 && static_cast<size_t>(t) < d.objects.size(); };
  // The position in the list matters, not only the content: the first three houses, 0 to 2, may
  // hold 150 pieces of furniture, the others 127.
  for (size_t k = 0; k < d.houses.size(); ++k) {
    const House& h = d.houses[k];
    std::string where = "house " + std::to_string(k) + " (" + h.key + ")";
    // Room index + 1 is a tile's low nibble.
    if (!(e = fits((where + ": rooms").c_str(), h.rooms.size(), 15)).empty()) return e;
    if (!(e = fits((where + ": doors").c_str(), h.doors.size(), 127)).empty()) return e;
    if (!(e = fits((where + ": windows").c_str(), h.windows.size(), 127)).empty()) return e;
    // Home furniture is copied into the 150 object slots by slot number.
    if (!(e = fits((where + ": furniture").c_str(), h.furniture.size(), k < 3 ? 150 : 127)).empty()) return e;
    if (!isType(h.building)) return where + ": building type is not an object type";
    for (const HouseRoom& r : h.rooms) {
      if (r.width < 1 || r.depth < 1) return where + ": a room needs a width and a depth of at least 1";
      // The sums are formed in int, so they cannot wrap. From x = -31 a width of 62 ends at 31 and
      // passes; 63 would end at 32 and is refused.
      if (r.x < -31 || r.y < -31 || r.x + r.width > 31 || r.y + r.depth > 31)
        return where + ": a room and its walls must lie inside the 64-tile house map";
      if (r.floor < 0 || static_cast<size_t>(r.floor) >= d.floors.size()) return where + ": unknown floor pattern";
      if (r.wall < 0 || static_cast<size_t>(r.wall) >= d.walls.size()) return where + ": unknown wall pattern";
    }
    // Walks both lists through pointers, without copying them. Type -1 is accepted for both at
    // this stage; the loop after it then refuses it for windows.
    for (const auto* list : {&h.doors, &h.windows})
      for (const HouseOpening& o : *list) {
        if (o.length < 1) return where + ": an opening needs a length of at least 1";
        if (o.type != -1 && !isType(o.type)) return where + ": door or window type is not an object type";
      }
    for (const HouseOpening& o : h.windows)
      if (o.type == -1) return where + ": a window needs an object type";
    for (const HouseFurniture& f : h.furniture) {
      if (!isType(f.type)) return where + ": furniture type is not an object type";
      if (f.facing < 0 || f.facing > 3) return where + ": furniture facing must be 0 to 3";
    }
  }
  return {};
}

// When validation fails, neither symbols nor out has been touched, since the writer is not created
// until the data has passed.
bool writeWorldData(const WorldData& data, SymbolTable& symbols, std::vector<uint8_t>& out, std::string& error) {
  error = validateWorld(data);
  if (!error.empty()) return false;
  return writeWorldDataUnchecked(data, symbols, out, error);
}

// Skips validateWorld, so limits and cross references are up to the caller. error is set only on
// failure, and nothing here rolls back symbols or out after an exception partway through.
bool writeWorldDataUnchecked(const WorldData& data, SymbolTable& symbols, std::vector<uint8_t>& out,
                             std::string& error) {
  try {
    GameDataWriter w(symbols, out);
    writeWorldSections(data, w);
  } catch (const GameDataCodecError& e) {
    error = e.what();
    return false;
  }
  return true;
}

// On failure out keeps the sections read so far and perhaps part of the failing one, and consumed
// tells how far the reader got. Limits and cross references are not checked here; validateWorld
// has to be called separately for that.
bool readWorldData(const uint8_t* bytes, size_t size, const int16_t* symbols, int symbolCount, WorldData& out,
                   size_t& consumed, std::string& error, std::vector<size_t>* sectionEnds) {
  // One reader serves all nine sections, as the start of each is known only from where the one
  // before it ended.
  GameDataReader r(bytes, size, symbols, symbolCount);
  for (int s = 0; s < 9; ++s) {
    try {
      readWorldSection(s, out, r);
      // Entries are added to what the vector already holds, and just for completed sections: a
      // failure in the third section leaves two new offsets.
      if (sectionEnds) sectionEnds->push_back(r.pos());
    } catch (const GameDataCodecError& e) {
      error = std::string("section ") + kWorldSectionNames[s] + ": " + e.what();
      consumed = r.pos();
      return false;
    }
  }
  consumed = r.pos();
  return true;
}

}  // namespace contentc
