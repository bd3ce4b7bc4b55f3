/*
 * Converts repair boards between JSON, the binary boards file and printed text, with the Board
 * list as the common form in between. Entries stay table indices all the way through and are
 * turned into game values just for range checks and for printing. The JSON side checks shape
 * alone, while the binary writer and reader both pass each board through the same check, so the
 * two agree on what is valid. The functions share no state except the constant value table.
 */
#include "repairboards/RepairBoards.h"

#include <sstream>

namespace repairboards {
namespace {

// The position in this table is what the files store, so reordering it would change the meaning of
// existing boards. Index 0 stands for 2 and index 10 for 4000. The value 4112 is absent, so no
// entry can name it.
constexpr int32_t kValues[24] = {2,    4003, 1,    4001, 4103, 4104, 3,    4006, 4107, 4108, 4000, 4002,
                                 4100, 4101, 4102, 4105, 4004, 4113, 4007, 4109, 4111, 4005, 4106, 4110};

// Tests the value behind the index, not the index itself. An index outside the table yields -1,
// which lies below each range used here and so fails.
bool inRange(int32_t index, int32_t low, int32_t high) {
  const int32_t v = entryValue(index);
  return v >= low && v <= high;
}

// Returns the first problem found, or an empty string for a valid board; write and read both rely
// on that.
std::string check(const Board& b, size_t n) {
  const std::string where = "board " + std::to_string(n) + ": ";
  if (b.rank < 0 || b.rank > 5) return where + "rank " + std::to_string(b.rank) + " is outside 0-5";
  // The writer walks slots and kinds with one index, so their lengths must match before anything
  // is written.
  if (b.slots.size() != b.kinds.size()) return where + "slots and kinds differ in number";
  if (b.slots.size() > 8) return where + "more than 8 slots";
  if (b.panels.size() > 14) return where + "more than 14 panels";
  for (int32_t s : b.slots)
    if (!inRange(s, 4000, 4007)) return where + "slot entry " + std::to_string(s) + " names no slot";
  for (int32_t k : b.kinds)
    if (!inRange(k, 1, 3)) return where + "kind entry " + std::to_string(k) + " names no part kind";
  for (int32_t p : b.panels)
    if (!inRange(p, 4100, 4113)) return where + "panel entry " + std::to_string(p) + " names no panel";
  return {};
}

}  // namespace

int32_t entryValue(int32_t index) { return index >= 0 && index < 24 ? kValues[index] : -1; }

// Checks types and pair shapes and leaves ranges to write. On failure, out still holds the boards
// converted before the bad one.
bool fromJson(const nlohmann::json& source, std::vector<Board>& out, std::string& error) {
  out.clear();
  if (!source.is_object() || !source.contains("boards") || !source["boards"].is_array()) {
    error = "the source holds a \"boards\" list";
    return false;
  }
  for (const auto& item : source["boards"]) {
    Board b;
    const std::string where = "board " + std::to_string(out.size()) + ": ";
    if (!item.is_object() || !item.contains("rank") || !item["rank"].is_number_integer()) {
      error = where + "\"rank\" is an integer";
      return false;
    }
    // Clamping keeps a huge rank from wrapping into the valid range: 4294967296 becomes INT32_MAX
    // and is refused later, where a plain cast would give 0.
    b.rank = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, item["rank"].get<int64_t>())));
    // A missing "slots" or "panels" key counts as an empty list.
    for (const auto& pair : item.value("slots", nlohmann::json::array())) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !pair[1].is_number_integer()) {
        error = where + "\"slots\" holds [slot entry, kind entry] pairs";
        return false;
      }
      // Both clamp limits, -1 and 99, lie outside the table, so an out-of-range entry stays
      // invalid after narrowing.
      b.slots.push_back(static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>(99, pair[0].get<int64_t>()))));
      b.kinds.push_back(static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>(99, pair[1].get<int64_t>()))));
    }
    for (const auto& p : item.value("panels", nlohmann::json::array())) {
      if (!p.is_number_integer()) {
        error = where + "\"panels\" holds entries";
        return false;
      }
      b.panels.push_back(static_cast<int32_t>(std::max<int64_t>(-1, std::min<int64_t>(99, p.get<int64_t>()))));
    }
    out.push_back(std::move(b));
  }
  return true;
}

bool write(const std::vector<Board>& boards, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // The count is read back as a signed byte, so 127 is the largest that survives.
  if (boards.size() > 127) {
    error = "more than 127 boards";
    return false;
  }
  // Boards are all checked before the first byte is appended, so a refusal leaves out empty.
  for (size_t n = 0; n < boards.size(); ++n) {
    error = check(boards[n], n);
    if (!error.empty()) return false;
  }
  auto s16 = [&](int32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
  };
  out.push_back(static_cast<uint8_t>(boards.size()));
  // The single-byte counts fit because check caps them at 8 and 14. One board of rank 1 with the
  // pair [10, 2] and panel 12 gives, in hex, 01, 00000001, 01, 000A 0002, 01, 000C: 13 bytes.
  for (const Board& b : boards) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(b.rank >> shift));
    out.push_back(static_cast<uint8_t>(b.slots.size()));
    for (size_t i = 0; i < b.slots.size(); ++i) {
      s16(b.slots[i]);
      s16(b.kinds[i]);
    }
    out.push_back(static_cast<uint8_t>(b.panels.size()));
    for (int32_t p : b.panels) s16(p);
  }
  return true;
}

bool read(const std::vector<uint8_t>& bytes, std::vector<Board>& out, std::string& error) {
  out.clear();
  size_t pos = 0;
  bool ended = false;
  // Yields a sign-extended byte. Past the end it returns -1 and sets ended, which stays set, so
  // callers can read several fields and test once.
  auto byte = [&]() -> int32_t {
    if (pos >= bytes.size()) {
      ended = true;
      return -1;
    }
    return static_cast<int8_t>(bytes[pos++]);
  };
  auto s16 = [&]() -> int32_t {
    // The masks undo the sign extension, which would otherwise spill a low byte of 0x80 or more
    // into the high half.
    const int32_t hi = byte() & 0xFF, lo = byte() & 0xFF;
    return static_cast<int16_t>(hi << 8 | lo);
  };
  const int32_t count = byte();
  if (ended || count < 0) {
    error = "no board count";
    return false;
  }
  for (int32_t n = 0; n < count; ++n) {
    Board b;
    uint32_t rank = 0;
    for (int i = 0; i < 4; ++i) rank = rank << 8 | static_cast<uint32_t>(byte() & 0xFF);
    b.rank = static_cast<int32_t>(rank);
    const int32_t pairs = byte();
    if (!ended && pairs >= 0 && pairs <= 8)
      for (int32_t i = 0; i < pairs; ++i) {
        b.slots.push_back(s16());
        b.kinds.push_back(s16());
      }
    // After an unusable pair count the position of the panel count is unknown, so nothing is read
    // and -1 stands in.
    const int32_t panels = ended || pairs < 0 || pairs > 8 ? -1 : byte();
    if (!ended && panels >= 0 && panels <= 14)
      for (int32_t i = 0; i < panels; ++i) b.panels.push_back(s16());
    // Tested before the counts, because a missing count also reads as -1 and would be reported as
    // a bad one.
    if (ended) {
      error = "board " + std::to_string(n) + ": the data ends early";
      out.clear();
      return false;
    }
    if (pairs < 0 || pairs > 8 || panels < 0 || panels > 14) {
      error = "board " + std::to_string(n) + ": a count outside the format";
      out.clear();
      return false;
    }
    error = check(b, static_cast<size_t>(n));
    if (!error.empty()) {
      out.clear();
      return false;
    }
    out.push_back(std::move(b));
  }
  return true;
}

// Prints table values instead of indices: the pair [10, 2] shows as "4000/kind 1".
std::string dump(const std::vector<Board>& boards) {
  std::ostringstream o;
  o << boards.size() << " boards\n";
  for (size_t n = 0; n < boards.size(); ++n) {
    const Board& b = boards[n];
    o << "board " << n << ": rank " << b.rank << ", slots";
    for (size_t i = 0; i < b.slots.size(); ++i)
      o << " " << entryValue(b.slots[i]) << "/kind " << entryValue(b.kinds[i]);
    if (b.slots.empty()) o << " none";
    o << ", panels";
    for (int32_t p : b.panels) o << " " << entryValue(p);
    if (b.panels.empty()) o << " none";
    o << "\n";
  }
  return o.str();
}

}  // namespace repairboards
