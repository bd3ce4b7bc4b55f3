// The JSON sources of the world sections: content/game/world.json (catalogue) and
// content/game/houses.json (the fourteen houses). Object types, patterns and items are
// named by the program's name tables and placed at their table position; text refs
// are keys listed under "texts" (any source file) or plain numbers.
#include "WorldDataJson.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "game/world/WorldNames.h"

namespace contentc {

// Builds a WorldData from the JSON documents named here, in two passes. loadWorldSources first
// parses the files and gathers their texts, and then reads the contents, so a text key may be used
// in one file and defined in the other. The first file is the catalogue and goes to readCatalogue,
// the second goes to readHouses; the list ends at the null pointer. WorldFields does the lookups
// and range checks for both. Failures travel as exceptions, gaining the name of the object or
// house where one is known, until loadWorldSources turns them into a message with the path.
const char* const kWorldSourceFiles[] = {"world.json", "houses.json", nullptr};

namespace {

using wjson = nlohmann::ordered_json;

struct WorldSourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Typed access to one JSON row: a missing field, a wrong kind of value or a number out of range
// throws WorldSourceError with the field's name. Only the text table is held, by reference, so it
// must outlive this object; members that need no texts are static.
class WorldFields {
 public:
  explicit WorldFields(const TextTable& texts) : texts_(texts) {}

  // A missing key yields def without a range check; with no def the field is mandatory.
  int64_t integer(const wjson& row, const char* key, int64_t lo, int64_t hi, std::optional<int64_t> def = {}) const {
    if (!row.contains(key)) {
      if (def) return *def;
      throw WorldSourceError(std::string("missing field \"") + key + "\"");
    }
    return number(row.at(key), key, lo, hi);
  }
  static int64_t number(const wjson& v, const char* key, int64_t lo, int64_t hi) {
    int64_t x = 0;
    if (v.is_string()) {  // hex flag words
      try {
        // Base 0 lets the prefix choose the base, so "0x10" gives 16 and "10" gives 10. Text that
        // is not a number and a value too large for 64 bits both end in the same message.
        x = std::stoll(v.get<std::string>(), nullptr, 0);
      } catch (const std::exception&) {
        throw WorldSourceError(std::string("field \"") + key + "\" is not a number");
      }
    } else if (v.is_number_integer()) {
      x = v.get<int64_t>();
    } else {
      throw WorldSourceError(std::string("field \"") + key + "\" must be an integer");
    }
    if (x < lo || x > hi) throw WorldSourceError(std::string("field \"") + key + "\" out of range: " + std::to_string(x));
    return x;
  }
  int16_t text(const wjson& row, const char* key, std::optional<int64_t> def = {}) const {
    if (!row.contains(key)) {
      if (def) return static_cast<int16_t>(*def);
      throw WorldSourceError(std::string("missing field \"") + key + "\"");
    }
    const wjson& v = row.at(key);
    // A string is a key that must be in the table already, which is why texts are gathered before
    // any row is read; a number is taken as the id itself.
    if (v.is_string()) {
      auto it = texts_.idByKey.find(v.get<std::string>());
      if (it == texts_.idByKey.end()) throw WorldSourceError("unknown text key " + v.get<std::string>());
      return static_cast<int16_t>(it->second);
    }
    return static_cast<int16_t>(number(v, key, -32768, 32767));
  }
  // A name of one of the program's tables, or a number.
  template <int32_t N>
  static int16_t named(const wjson& v, const char* const (&table)[N], const char* what) {
    // A name becomes its position in the table, a negative result from findWorldName meaning that
    // there is no such name. A number is used as given, with -1 allowed for fields that can go
    // without a type, such as a door's.
    if (v.is_string()) {
      int32_t i = findWorldName(table, v.get<std::string>().c_str());
      if (i < 0) throw WorldSourceError(std::string("unknown ") + what + " " + v.get<std::string>());
      return static_cast<int16_t>(i);
    }
    return static_cast<int16_t>(number(v, what, -1, 32767));
  }
  static const wjson& list(const wjson& row, const char* key) {
    // A missing list reads as empty, so callers can loop without a test. The shared static array
    // makes it possible to return a reference in that case too.
    static const wjson empty = wjson::array();
    if (!row.contains(key)) return empty;
    if (!row.at(key).is_array()) throw WorldSourceError(std::string("field \"") + key + "\" must be a list");
    return row.at(key);
  }
  // [a, b] of signed bytes.
  static std::array<int8_t, 2> pair(const wjson& row, const char* key, std::optional<std::array<int8_t, 2>> def = {}) {
    if (!row.contains(key)) {
      if (def) return *def;
      throw WorldSourceError(std::string("missing field \"") + key + "\"");
    }
    const wjson& v = row.at(key);
    if (!v.is_array() || v.size() != 2) throw WorldSourceError(std::string("field \"") + key + "\" must be [a, b]");
    return {static_cast<int8_t>(number(v[0], key, -128, 127)), static_cast<int8_t>(number(v[1], key, -128, 127))};
  }

 private:
  const TextTable& texts_;
};

// A plain number is taken as the finished bit set. A list of names is combined bit by bit:
// ["seed", "grocery"] gives 1 | 8 = 9, a repeated name changes nothing and an empty list gives 0.
int32_t itemCategoryBits(const wjson& v) {
  if (!v.is_array()) return static_cast<int32_t>(WorldFields::number(v, "categories", 0, INT32_MAX));
  static const std::pair<const char*, int32_t> kBits[] = {{"seed", 1}, {"car", 2},      {"recipe", 4},     {"grocery", 8},
                                                          {"pawnshop", 16}, {"hobby", 32},     {"restaurant", 64},
                                                          {"caryard", 128}};
  int32_t bits = 0;
  for (const wjson& name : v) {
    bool found = false;
    for (const auto& [n, b] : kBits)
      if (name.is_string() && name.get<std::string>() == n) {
        bits |= b;
        found = true;
      }
    if (!found) throw WorldSourceError("unknown item category " + name.dump());
  }
  return bits;
}

// Gives each name in the table an entry before any row is read, so a type without a row keeps its
// key and the defaults. Rows may come in any order; a second row for the same type replaces what
// the first set.
void readObjects(const wjson& doc, const WorldFields& f, WorldData& d) {
  d.objects.assign(std::size(kObjectTypeNames), WorldObject());
  for (size_t i = 0; i < d.objects.size(); ++i) d.objects[i].key = kObjectTypeNames[i];
  for (const wjson& row : WorldFields::list(doc, "objects")) {
    int16_t type = WorldFields::named(row.at("type"), kObjectTypeNames, "object type");
    if (type < 0) throw WorldSourceError("object type -1");
    WorldObject& o = d.objects[static_cast<size_t>(type)];
    try {
      o.kind = static_cast<int8_t>(f.integer(row, "kind", 0, 127));
      o.category = static_cast<int8_t>(f.integer(row, "category", -1, 127, -1));
      o.name = f.text(row, "name", 0);
      o.second = f.text(row, "icon", 0);
      // The range covers signed and unsigned spellings of the same 32 bits: 0x80000000 is
      // 2147483648 as a source number and becomes -2147483648 in the field.
      o.flags = static_cast<int32_t>(f.integer(row, "flags", INT32_MIN, UINT32_MAX, 0));
      o.satisfies = static_cast<int16_t>(f.integer(row, "satisfies", -32768, 65535, 0));
      o.price = static_cast<int16_t>(f.integer(row, "price", -1, 32767, 0));
      o.sellValue = static_cast<int16_t>(f.integer(row, "sell", -1, 32767, 0));
      auto size = WorldFields::pair(row, "size", std::array<int8_t, 2>{1, 1});
      o.width = size[0];
      o.depth = size[1];
      o.model = static_cast<int16_t>(f.integer(row, "model", -1, 32767, -1));
      o.usePoints.clear();
      for (const wjson& p : WorldFields::list(row, "use")) {
        // pair looks a field up in a row, while each use point is a bare [a, b], so it is wrapped
        // in a temporary row under the same key.
        wjson holder = {{"use", p}};
        o.usePoints.push_back(WorldFields::pair(holder, "use"));
      }
      o.actions.clear();
      for (const wjson& a : WorldFields::list(row, "actions"))
        o.actions.push_back(static_cast<int16_t>(WorldFields::number(a, "actions", 0, 32767)));
    } catch (const WorldSourceError& e) {
      throw WorldSourceError(std::string("object ") + o.key + ": " + e.what());
    }
  }
}

// The result has one entry per name, and a pattern without a row keeps its defaults with an
// all-zero rectangle.
template <int32_t N>
std::vector<Pattern> readPatternSources(const wjson& rows, const WorldFields& f, const char* const (&names)[N],
                                        const char* what) {
  std::vector<Pattern> list(static_cast<size_t>(N));
  for (const wjson& row : rows) {
    int16_t p = WorldFields::named(row.at("pattern"), names, what);
    if (p < 0) throw WorldSourceError(std::string(what) + " -1");
    Pattern& out = list[static_cast<size_t>(p)];
    out.name = f.text(row, "name", 0);
    out.second = f.text(row, "second", 0);
    const wjson& r = WorldFields::list(row, "rect");
    // A missing rect arrives as an empty list and fails here too, which makes the field mandatory.
    if (r.size() != 4) throw WorldSourceError(std::string(what) + ": rect must be [left, top, width, height]");
    // Each number is checked by itself; 1024 is the full extent of the texture, so [512, 0, 512,
    // 1024] is its right half.
    for (size_t k = 0; k < 4; ++k) out.rect[k] = static_cast<int16_t>(WorldFields::number(r[k], "rect", 0, 1024));
  }
  return list;
}

// Objects, patterns and items land at their table position, but tabs, postures, appearance
// categories and recipes are appended in source order, so their position in the file is their
// index and d should start out without them.
void readCatalogue(const wjson& doc, const WorldFields& f, WorldData& d) {
  readObjects(doc, f, d);
  for (const wjson& row : WorldFields::list(doc, "tabs"))
    d.tabs.push_back({f.text(row, "label"), f.text(row, "icon", 0)});
  for (const wjson& row : WorldFields::list(doc, "postures")) {
    std::vector<int16_t> anims;
    for (const wjson& a : row) anims.push_back(static_cast<int16_t>(WorldFields::number(a, "postures", -1, 32767)));
    d.postures.push_back(anims);
  }
  for (const wjson& category : WorldFields::list(doc, "appearance")) {
    std::vector<AppearanceOption> options;
    for (const wjson& row : category) {
      AppearanceOption o;
      o.name = f.text(row, "name", 0);
      o.value = static_cast<int32_t>(f.integer(row, "value", INT32_MIN, UINT32_MAX, 0));
      for (const wjson& v : WorldFields::list(row, "variants"))
        o.variants.push_back(static_cast<int16_t>(WorldFields::number(v, "variants", -1, 32767)));
      options.push_back(o);
    }
    d.appearance.push_back(options);
  }
  d.floors = readPatternSources(WorldFields::list(doc, "floors"), f, kFloorPatternNames, "floor pattern");
  d.walls = readPatternSources(WorldFields::list(doc, "walls"), f, kWallPatternNames, "wall pattern");
  d.items.assign(std::size(kItemNames), WorldItem());
  for (size_t i = 0; i < d.items.size(); ++i) d.items[i].key = kItemNames[i];
  for (const wjson& row : WorldFields::list(doc, "items")) {
    int16_t id = WorldFields::named(row.at("item"), kItemNames, "item");
    if (id < 0) throw WorldSourceError("item -1");
    WorldItem& it = d.items[static_cast<size_t>(id)];
    it.name = f.text(row, "name", 0);
    it.icon = f.text(row, "icon", 0);
    it.categories = row.contains("categories") ? itemCategoryBits(row.at("categories")) : 0;
    it.buy = static_cast<int16_t>(f.integer(row, "buy", -1, 32767, 0));
    it.sell = static_cast<int16_t>(f.integer(row, "sell", -1, 32767, 0));
    it.maxCount = static_cast<int8_t>(f.integer(row, "max", -1, 127, 1));
  }
  for (const wjson& row : WorldFields::list(doc, "recipes")) {
    Recipe r;
    r.result = static_cast<int8_t>(WorldFields::named(row.at("result"), kItemNames, "item"));
    r.cookTime = static_cast<int8_t>(f.integer(row, "cook", -128, 127));
    for (const wjson& i : WorldFields::list(row, "ingredients"))
      r.ingredients.push_back(static_cast<int8_t>(WorldFields::named(i, kItemNames, "item")));
    d.recipes.push_back(r);
  }
}

std::vector<HouseOpening> readOpeningSources(const wjson& rows) {
  std::vector<HouseOpening> list;
  for (const wjson& row : rows) {
    HouseOpening o;
    auto at = WorldFields::pair(row, "at");
    o.x = at[0];
    o.y = at[1];
    o.length = static_cast<int8_t>(WorldFields::number(row.contains("length") ? row.at("length") : wjson(1), "length", 1, 127));
    // -1 marks an opening without a type, which validateWorld accepts for doors and refuses for
    // windows.
    o.type = row.contains("type") ? WorldFields::named(row.at("type"), kObjectTypeNames, "object type") : -1;
    list.push_back(o);
  }
  return list;
}

// Source order decides the house number, which validateWorld uses to set the furniture limit. The
// key goes into messages and may be missing.
void readHouses(const wjson& doc, WorldData& d) {
  for (const wjson& row : WorldFields::list(doc, "houses")) {
    House h;
    h.key = row.value("house", std::string());
    try {
      h.building = WorldFields::named(row.at("building"), kObjectTypeNames, "object type");
      for (const wjson& r : WorldFields::list(row, "rooms")) {
        HouseRoom room;
        auto at = WorldFields::pair(r, "at");
        auto size = WorldFields::pair(r, "size");
        room.x = at[0];
        room.y = at[1];
        room.width = size[0];
        room.depth = size[1];
        room.floor = WorldFields::named(r.at("floor"), kFloorPatternNames, "floor pattern");
        room.wall = WorldFields::named(r.at("wall"), kWallPatternNames, "wall pattern");
        h.rooms.push_back(room);
      }
      h.doors = readOpeningSources(WorldFields::list(row, "doors"));
      h.windows = readOpeningSources(WorldFields::list(row, "windows"));
      for (const wjson& r : WorldFields::list(row, "furniture")) {
        HouseFurniture fu;
        auto at = WorldFields::pair(r, "at");
        fu.x = at[0];
        fu.y = at[1];
        fu.type = WorldFields::named(r.at("type"), kObjectTypeNames, "object type");
        fu.facing = static_cast<int16_t>(WorldFields::number(r.contains("facing") ? r.at("facing") : wjson(0), "facing", 0, 3));
        h.furniture.push_back(fu);
      }
    } catch (const std::exception& e) {
      // Covers every std::exception, unlike the handler in readObjects, so a missing field
      // reported by the JSON library's at gets the house name too.
      throw WorldSourceError("house " + h.key + ": " + e.what());
    }
    d.houses.push_back(h);
  }
}

}  // namespace

// On failure data and texts may already hold part of the sources, so the caller cannot use them as
// a complete set.
bool loadWorldSources(const std::filesystem::path& dir, WorldData& data, TextTable& texts, std::string& error) {
  std::vector<wjson> docs;
  for (int i = 0; kWorldSourceFiles[i]; ++i) {
    std::filesystem::path p = dir / kWorldSourceFiles[i];
    std::ifstream in(p);
    if (!in) {
      error = p.string() + ": cannot be opened";
      return false;
    }
    try {
      docs.push_back(wjson::parse(in));
    } catch (const std::exception& e) {
      error = p.string() + ": " + e.what();
      return false;
    }
    if (docs.back().contains("texts"))
      for (auto& [key, text] : docs.back().at("texts").items()) {
        std::string e;
        if (!texts.addSource(key, text, e)) {
          error = p.string() + ": " + e;
          return false;
        }
      }
  }
  WorldFields f(texts);
  for (int i = 0; kWorldSourceFiles[i]; ++i) {
    try {
      // Only index 0 is read as the catalogue, so the order of kWorldSourceFiles matters.
      if (i == 0)
        readCatalogue(docs[static_cast<size_t>(i)], f, data);
      else
        readHouses(docs[static_cast<size_t>(i)], data);
    } catch (const std::exception& e) {
      error = (dir / kWorldSourceFiles[i]).string() + ": " + e.what();
      return false;
    }
  }
  return true;
}

}  // namespace contentc
