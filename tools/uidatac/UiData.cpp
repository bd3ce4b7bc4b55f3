/*
 * Converts the UI tables between JSON source, the UiData structs and the big-endian file bytes.
 * Building runs fromJson and then encode; dumping runs decode and then toJson. Both readers and
 * encode enforce the same limits, at most 127 entries per list and data ids below 40, so what one
 * side writes the other accepts. The functions that can fail clear their output first and stop at
 * the first problem with its reason in error, which can leave the output partly filled.
 */
#include "uidatac/UiData.h"

namespace uidata {
namespace {

constexpr size_t kMaxCount = 127;  // counts are signed bytes

// Reads an item's data id from "id", or looks it up from "value" when there is no "id". With both,
// "id" decides and "value" must agree with the table: id 5 with value 3 passes because kIdTable[5]
// is 3. The range is checked before the table is indexed.
bool readId(const nlohmann::json& item, const std::string& where, uint16_t& id, std::string& error) {
  const bool hasId = item.contains("id"), hasValue = item.contains("value");
  if (!hasId && !hasValue) {
    error = where + ": needs \"id\" (0 to 39) or \"value\"";
    return false;
  }
  if (hasId) {
    if (!item["id"].is_number_integer() || item["id"].get<int64_t>() < 0 || item["id"].get<int64_t>() >= 40) {
      error = where + ": \"id\" is a data id from 0 to 39";
      return false;
    }
    id = static_cast<uint16_t>(item["id"].get<int64_t>());
    if (hasValue && (!item["value"].is_number_integer() || item["value"].get<int64_t>() != kIdTable[id])) {
      error = where + ": \"value\" does not match data id " + std::to_string(id);
      return false;
    }
    return true;
  }
  if (!item["value"].is_number_integer()) {
    error = where + ": \"value\" is an integer";
    return false;
  }
  // Several ids can share a value, and the lookup takes the first: value 3 gives id 1. Id 5, which
  // also maps to 3, can only be chosen through "id".
  auto found = dataIdForValue(static_cast<int>(item["value"].get<int64_t>()));
  if (!found) {
    error = where + ": no data id maps to value " + std::to_string(item["value"].get<int64_t>());
    return false;
  }
  id = static_cast<uint16_t>(*found);
  return true;
}

// Appends the entries of one group table. A missing key is an empty table, not an error. The count
// is checked on out after the loop, so out has to be empty on entry, as fromJson leaves it.
bool readGroups(const nlohmann::json& source, const char* key, std::vector<GroupEntry>& out,
                std::string& error) {
  if (!source.contains(key)) return true;
  const nlohmann::json& list = source[key];
  if (!list.is_array()) {
    error = std::string(key) + " is a list";
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    const nlohmann::json& item = list[i];
    if (!item.is_object()) {
      error = where + ": an object";
      return false;
    }
    GroupEntry e;
    if (!readId(item, where, e.id, error)) return false;
    // Collected unsigned so that setting bit 31 is well defined. "mask" and "groups" are both
    // optional and combine by OR: mask 2 with groups [0, 3] gives 2 | 1 | 8 = 11, and neither
    // gives 0.
    uint32_t mask = 0;
    if (item.contains("mask")) {
      const auto& m = item["mask"];
      // Signed and unsigned spellings are both taken: -1 and 4294967295 end up as the same 32
      // bits.
      if (!m.is_number_integer() || m.get<int64_t>() < INT32_MIN || m.get<int64_t>() > UINT32_MAX) {
        error = where + ": \"mask\" is a 32-bit integer";
        return false;
      }
      mask = static_cast<uint32_t>(m.get<int64_t>());
    }
    if (item.contains("groups")) {
      if (!item["groups"].is_array()) {
        error = where + ": \"groups\" is a list of group bits 0 to 31";
        return false;
      }
      for (const auto& g : item["groups"]) {
        if (!g.is_number_integer() || g.get<int64_t>() < 0 || g.get<int64_t>() > 31) {
          error = where + ": \"groups\" is a list of group bits 0 to 31";
          return false;
        }
        mask |= 1u << g.get<int64_t>();
      }
    }
    e.mask = static_cast<int32_t>(mask);
    out.push_back(e);
  }
  if (out.size() > kMaxCount) {
    error = std::string(key) + ": at most 127 entries";
    return false;
  }
  return true;
}

// High byte first, as the file wants it: 0x0102 is stored as 01 02.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Writes each mask as its list of set bits, so 9 becomes [0, 3]. A source that used "mask"
// therefore comes back with "groups", which readGroups turns into the same mask.
nlohmann::json groupsJson(const std::vector<GroupEntry>& list) {
  nlohmann::json out = nlohmann::json::array();
  for (const GroupEntry& e : list) {
    nlohmann::json groups = nlohmann::json::array();
    for (int b = 0; b < 32; ++b)
      if (static_cast<uint32_t>(e.mask) & (1u << b)) groups.push_back(b);
    out.push_back({{"id", e.id}, {"value", e.id < 40 ? kIdTable[e.id] : 0}, {"groups", groups}});
  }
  return out;
}

// Reads big-endian numbers from the front of a byte vector. A read that would pass the end returns
// false and leaves both the position and the target unchanged, so pos_ never exceeds the size and
// left() cannot wrap. It keeps only a reference: the vector must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool u8(uint8_t& v) {
    if (pos_ + 1 > b_.size()) return false;
    v = b_[pos_++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (pos_ + 2 > b_.size()) return false;
    v = static_cast<uint16_t>(b_[pos_] << 8 | b_[pos_ + 1]);
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (pos_ + 4 > b_.size()) return false;
    // Widened before shifting, because a byte promotes to a signed int and a shift by 24 could
    // reach its sign bit.
    v = static_cast<uint32_t>(b_[pos_]) << 24 | static_cast<uint32_t>(b_[pos_ + 1]) << 16 |
        static_cast<uint32_t>(b_[pos_ + 2]) << 8 | b_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  size_t left() const { return b_.size() - pos_; }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

bool decodeGroups(Reader& r, std::vector<GroupEntry>& out, const char* what, std::string& error) {
  uint8_t n = 0;
  // The comma form sets error and then returns false; it recurs below.
  if (!r.u8(n)) return error = std::string("no ") + what + " count", false;
  // The count is a signed byte in the file, so 128 to 255 stand for negative numbers: 0x80 would
  // be -128.
  if (n > kMaxCount) return error = std::string(what) + " count is negative", false;
  for (int i = 0; i < n; ++i) {
    GroupEntry e;
    uint32_t mask = 0;
    if (!r.u16(e.id) || !r.u32(mask)) return error = std::string(what) + " entries end early", false;
    if (e.id >= 40)
      return error = std::string(what) + " entry " + std::to_string(i) + ": data id out of range", false;
    e.mask = static_cast<int32_t>(mask);
    out.push_back(e);
  }
  return true;
}

}  // namespace

std::optional<int> dataIdForValue(int value) {
  for (size_t i = 0; i < kIdTable.size(); ++i)
    if (kIdTable[i] == value) return static_cast<int>(i);
  return std::nullopt;
}

bool fromJson(const nlohmann::json& source, UiData& out, std::string& error) {
  // Clearing here keeps entries of an earlier call out of the result and gives readGroups its
  // empty lists. All three sections are optional: a source of {} encodes to three zero counts.
  out = {};
  if (!source.is_object()) return error = "the source is an object", false;
  if (source.contains("layouts")) {
    const auto& layouts = source["layouts"];
    if (!layouts.is_array()) return error = "layouts is a list", false;
    if (layouts.size() > kMaxCount) return error = "at most 127 layouts", false;
    for (size_t i = 0; i < layouts.size(); ++i) {
      const std::string where = "layouts[" + std::to_string(i) + "]";
      const auto& l = layouts[i];
      if (!l.is_object() || !l.contains("elements") || !l["elements"].is_array())
        return error = where + ": an object with an \"elements\" list", false;
      Layout layout;
      // The name is optional, and one that is not a string is ignored without an error.
      if (l.contains("name") && l["name"].is_string()) layout.name = l["name"].get<std::string>();
      if (l["elements"].size() > kMaxCount) return error = where + ": at most 127 elements", false;
      for (size_t j = 0; j < l["elements"].size(); ++j) {
        const auto& item = l["elements"][j];
        const std::string at = where + ".elements[" + std::to_string(j) + "]";
        if (!item.is_object() || !item.contains("kind") || !item["kind"].is_number_integer() ||
            item["kind"].get<int64_t>() < -128 || item["kind"].get<int64_t>() > 127)
          return error = at + ": \"kind\" is a byte (-128 to 127)", false;
        Element e;
        e.kind = static_cast<int8_t>(item["kind"].get<int64_t>());
        if (!readId(item, at, e.id, error)) return false;
        layout.elements.push_back(e);
      }
      out.layouts.push_back(std::move(layout));
    }
  }
  // The second table is read only if the first succeeded, so error keeps the first reason.
  return readGroups(source, "animImageGroups", out.animImageGroups, error) &&
         readGroups(source, "uiImageGroups", out.uiImageGroups, error);
}

nlohmann::json toJson(const UiData& data) {
  nlohmann::json layouts = nlohmann::json::array();
  for (const Layout& l : data.layouts) {
    nlohmann::json elements = nlohmann::json::array();
    // The value is there for the reader and agrees with the id, so readId accepts the pair when
    // the output is built again. The fallback of 0 keeps an id outside the table from indexing
    // past its end.
    for (const Element& e : l.elements)
      elements.push_back({{"kind", e.kind}, {"id", e.id}, {"value", e.id < 40 ? kIdTable[e.id] : 0}});
    nlohmann::json layout = {{"elements", elements}};
    // Decoded data has no names, since encode does not store them, so a dump shows none.
    if (!l.name.empty()) layout["name"] = l.name;
    layouts.push_back(layout);
  }
  return {{"layouts", layouts},
          {"animImageGroups", groupsJson(data.animImageGroups)},
          {"uiImageGroups", groupsJson(data.uiImageGroups)}};
}

// Checks counts and ids again because a UiData need not come from fromJson. One layout with one
// element of kind -1 and id 10, and no groups, becomes 01 01 FF 00 0A 00 00.
bool encode(const UiData& data, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (data.layouts.size() > kMaxCount || data.animImageGroups.size() > kMaxCount ||
      data.uiImageGroups.size() > kMaxCount)
    return error = "a count above 127", false;
  out.push_back(static_cast<uint8_t>(data.layouts.size()));
  for (const Layout& l : data.layouts) {
    if (l.elements.size() > kMaxCount) return error = "a layout with more than 127 elements", false;
    out.push_back(static_cast<uint8_t>(l.elements.size()));
    for (const Element& e : l.elements) {
      if (e.id >= 40) return error = "a data id above 39", false;
      out.push_back(static_cast<uint8_t>(e.kind));
      put16(out, e.id);
    }
  }
  // The animation table goes first; the two tables look alike in the file, so decode must read
  // them in this same order.
  for (const auto* list : {&data.animImageGroups, &data.uiImageGroups}) {
    out.push_back(static_cast<uint8_t>(list->size()));
    for (const GroupEntry& e : *list) {
      if (e.id >= 40) return error = "a data id above 39", false;
      put16(out, e.id);
      put32(out, static_cast<uint32_t>(e.mask));
    }
  }
  return true;
}

bool decode(const std::vector<uint8_t>& bytes, UiData& out, std::string& error) {
  out = {};
  Reader r(bytes);
  uint8_t layouts = 0;
  if (!r.u8(layouts)) return error = "empty file", false;
  if (layouts > kMaxCount) return error = "layout count is negative", false;
  for (int i = 0; i < layouts; ++i) {
    Layout l;
    uint8_t m = 0;
    if (!r.u8(m)) return error = "layouts end early", false;
    if (m > kMaxCount) return error = "layout " + std::to_string(i) + ": element count is negative", false;
    for (int j = 0; j < m; ++j) {
      uint8_t kind = 0;
      Element e;
      if (!r.u8(kind) || !r.u16(e.id)) return error = "layout " + std::to_string(i) + " ends early", false;
      if (e.id >= 40) return error = "layout " + std::to_string(i) + ": data id out of range", false;
      e.kind = static_cast<int8_t>(kind);
      l.elements.push_back(e);
    }
    out.layouts.push_back(std::move(l));
  }
  if (!decodeGroups(r, out.animImageGroups, "animation-image", error)) return false;
  if (!decodeGroups(r, out.uiImageGroups, "UI-image", error)) return false;
  // The format has no total length, so bytes left over after the last table mean that the counts
  // and the content disagree.
  if (r.left() != 0) return error = std::to_string(r.left()) + " bytes after the tables", false;
  return true;
}

}  // namespace uidata
