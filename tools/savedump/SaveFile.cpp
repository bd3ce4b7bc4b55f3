/*
 * Explains save files and builds settings payloads. For reading, inspect has readContainer judge
 * the wrapper and extract the payload, then hands that to the settings or slot inspector, which
 * walks the fields with a Reader and adds lines and a verdict to the Report. For writing,
 * encodeSettings lays out the fields and wrapPayload appends the checksum. Field order and version
 * conditions are spelled out separately in encodeSettings and inspectSettings, so a change to one
 * needs the same change in the other.
 */
#include "savedump/SaveFile.h"

#include <bit>
#include <cstdio>
#include <filesystem>

namespace savefile {
namespace {

// Writes the high byte first, as get32 expects: 140 becomes 00 00 00 8C.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void put64(std::vector<uint8_t>& out, uint64_t v) {
  for (int s = 56; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void putBool(std::vector<uint8_t>& out, bool v) { out.push_back(v ? 1 : 0); }

// A missing name and an empty one both become length 0, so a reader cannot tell them apart. The
// limit of 512 counts bytes, not characters, and keeps the length within its two-byte field.
void putString(std::vector<uint8_t>& out, const std::optional<std::string>& s) {
  const std::string text = s.value_or(std::string()).substr(0, 512);
  out.push_back(static_cast<uint8_t>(text.size() >> 8));
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Does no bounds check: the caller must make sure that four bytes exist from this offset. The
// casts keep the shifts unsigned for bytes of 0x80 and above.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// A bounds-checked big-endian reader: every read answers false past the end.
class Reader {
 public:
  // Holds a reference, so the vector must outlive the Reader and keep its contents. A read that
  // fails leaves both the position and the caller's variable as they were.
  explicit Reader(const std::vector<uint8_t>& b) : b_(b) {}
  bool i32(int32_t& v) {
    if (left() < 4) return false;
    v = static_cast<int32_t>(get32(b_, pos_));
    pos_ += 4;
    return true;
  }
  bool i64(int64_t& v) {
    if (left() < 8) return false;
    // Both halves are unsigned when joined, so a low half with its top bit set does not overwrite
    // the high half with sign bits.
    v = static_cast<int64_t>(static_cast<uint64_t>(get32(b_, pos_)) << 32 | get32(b_, pos_ + 4));
    pos_ += 8;
    return true;
  }
  bool f32(float& v) {
    int32_t bits = 0;
    if (!i32(bits)) return false;
    v = std::bit_cast<float>(bits);
    return true;
  }
  bool boolean(bool& v) {
    if (left() < 1) return false;
    // Any nonzero byte counts as true.
    v = b_[pos_++] != 0;
    return true;
  }
  bool i8(int8_t& v) {
    if (left() < 1) return false;
    v = static_cast<int8_t>(b_[pos_++]);
    return true;
  }
  // Reads a two-byte length and then that many bytes. The position moves once both are known to
  // fit, so 00 03 followed by "abc" takes five bytes and a cut-off string takes none.
  bool utf(std::string& v) {
    if (left() < 2) return false;
    const size_t n = static_cast<size_t>(b_[pos_]) << 8 | b_[pos_ + 1];
    if (left() < 2 + n) return false;
    v.assign(b_.begin() + static_cast<long>(pos_ + 2), b_.begin() + static_cast<long>(pos_ + 2 + n));
    pos_ += 2 + n;
    return true;
  }
  // Cannot wrap below zero, because each read checks the space before it moves the position.
  size_t left() const { return b_.size() - pos_; }
  size_t position() const { return pos_; }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_ = 0;
};

std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Text shown in quotes with anything outside printable ASCII escaped: names are data.
std::string quotedText(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: as negative signed chars, UTF-8 bytes would compare below 0x20 and
  // be escaped.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);  // UTF-8 passes through
    }
  }
  return out + "\"";
}

std::string yesNo(bool b) { return b ? "true" : "false"; }

std::string number(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

// Adds lines as fields are read, so a damaged payload still shows what came before the damage. The
// report starts as not ok and becomes ok only at the two accepting ends.
void inspectSettings(const std::vector<uint8_t>& payload, Report& r) {
  Reader in(payload);
  auto line = [&](const std::string& s) { r.lines.push_back(s); };
  auto truncated = [&] {
    line("verdict: damaged (the payload ends inside the fields); the game uses the defaults");
    r.ok = false;
  };
  int32_t version = 0, slotCount = 0;
  if (!in.i32(version) || !in.i32(slotCount)) return truncated();
  line("settings version: " + std::to_string(version));
  // The version decides which fields follow, so nothing more can be read from an unknown one.
  if (version != 130 && version != 138 && version != 139 && version != 140) {
    line("verdict: unknown version; the game uses the defaults");
    return;
  }
  // This field is just printed; the number of slots read further down comes from the version.
  line("slot count field: " + std::to_string(slotCount));
  float master = 0, effects = 0;
  // Filled in stored order: music, vibration, hints, autonomy, reserved option.
  bool flags[5] = {};
  if (!in.f32(master) || !in.f32(effects)) return truncated();
  for (bool& f : flags)
    if (!in.boolean(f)) return truncated();
  line("master volume: " + number(master));
  line("effects volume: " + number(effects));
  line("music: " + yesNo(flags[0]));
  line("vibration: " + yesNo(flags[1]));
  line("hints: " + yesNo(flags[2]));
  line("autonomy: " + yesNo(flags[3]));
  line("reserved option: " + yesNo(flags[4]));
  // These initial values are what gets printed when version 130 lacks the field. The version test
  // comes first in each condition, so for 130 the read is skipped and no byte is consumed.
  bool tracking = true, reward = false, reservedFlag = false;
  if (version != 130 && !in.boolean(tracking)) return truncated();
  if (!in.boolean(reward)) return truncated();
  if (version != 130 && !in.boolean(reservedFlag)) return truncated();
  line("analytics tracking: " + yesNo(tracking) + (version == 130 ? " (not stored; switched on)" : ""));
  line("all dreams reward given: " + yesNo(reward));
  line("reserved flag: " + yesNo(reservedFlag));
  for (int i = 0; i < 4; ++i) {
    int64_t w = 0;
    if (!in.i64(w)) return truncated();
    char buf[64];
    std::snprintf(buf, sizeof buf, "lifetime dreams word %d: 0x%016llX", i,
                  static_cast<unsigned long long>(w));
    line(buf);
  }
  bool answered = false;
  if (version == 140 && !in.boolean(answered)) return truncated();
  line("analytics answered: " + yesNo(answered));
  int8_t language = 0;
  if (!in.i8(language)) return truncated();
  // to_string takes the signed byte as an int, so it prints as a number and not as a character.
  line("language index: " + std::to_string(language) + (language < 0 ? " (used as 0)" : ""));
  const int slots = version == 130 ? 3 : 7;
  for (int s = 0; s < slots; ++s) {
    std::string name;
    bool used = false;
    if (!in.utf(name) || !in.boolean(used)) return truncated();
    line("slot " + std::to_string(s) + ": " + (name.empty() ? std::string("(no name)") : quotedText(name)) +
         (used ? ", used" : ", free"));
  }
  // Version 139 is accepted right after the slots: it has no trailing version here, and bytes left
  // over are not examined.
  if (version == 139) {
    line("verdict: ok (version 139; the game rewrites it as 140 when it loads)");
    r.ok = true;
    return;
  }
  if (version == 140) {
    int32_t trailing = 0;
    if (!in.i32(trailing)) return truncated();
    line("trailing version: " + std::to_string(trailing));
    if (trailing != 140) {
      line("verdict: damaged (the trailing version is not 140); the game uses the defaults");
      return;
    }
  }
  // Reached by versions 130, 138 and 140, whose last field must end the payload exactly.
  if (in.left() != 0) {
    line("verdict: damaged (" + std::to_string(in.left()) +
         " bytes after the last field); the game uses the defaults");
    return;
  }
  line("verdict: ok");
  r.ok = true;
}

// Reads the header from the front and the trailing version from the back, and reports just the
// size of what lies between.
void inspectSlot(const std::vector<uint8_t>& payload, Report& r) {
  Reader in(payload);
  auto line = [&](const std::string& s) { r.lines.push_back(s); };
  int32_t version = 0, hints0 = 0, hints1 = 0;
  bool tutorial = false;
  if (!in.i32(version)) {
    line("verdict: damaged (no version); the game starts a new game");
    return;
  }
  line("slot version: " + std::to_string(version));
  if (version != 130 && version != 138 && version != 139 && version != 140) {
    line("verdict: unknown version; the game clears the slot");
    return;
  }
  // Version 130 has a single hint word, so the second stays 0 and prints as 0x00000000.
  if (!in.i32(hints0) || (version != 130 && !in.i32(hints1)) || !in.boolean(tutorial)) {
    line("verdict: damaged (the payload ends inside the header); the game clears the slot");
    return;
  }
  line("hint bits word 0: " + hex32(static_cast<uint32_t>(hints0)));
  line("hint bits word 1: " + hex32(static_cast<uint32_t>(hints1)));
  line("tutorial done: " + yesNo(tutorial));
  const bool trailing = version == 139 || version == 140;
  // Must come before the subtraction below, which would wrap to a huge size with fewer than four
  // bytes left.
  if (trailing && in.left() < 4) {
    line("verdict: damaged (no trailing version); the game clears the slot");
    return;
  }
  // A version 140 payload of 100 bytes has a 13-byte header, so 87 bytes are left and 83 belong to
  // the blocks.
  const size_t blocks = in.left() - (trailing ? 4 : 0);
  line("simulation and world blocks: " + std::to_string(blocks) + " bytes" +
       (version == 130 ? " (old format)" : ""));
  if (trailing) {
    const int32_t last = static_cast<int32_t>(get32(payload, payload.size() - 4));
    line("trailing version: " + std::to_string(last));
    // The trailer must repeat the slot's own version, so 139 has to end in 139 and not in 140.
    if (last != version) {
      line("verdict: damaged (the trailing version differs); the game clears the slot");
      return;
    }
  }
  line("verdict: ok (the blocks themselves are checked by the game when it loads them)");
  r.ok = true;
}

}  // namespace

// The loop stops at end - start, not at end: with start 4 and end 16 it sums offsets 4 to 11. The
// first condition guards that subtraction against wrapping, so an end below start gives 0.
int32_t checksum(const std::vector<uint8_t>& data, size_t start, size_t end) {
  // The sum is unsigned so that overflow wraps in a defined way. Bytes count as signed: 0xFF adds
  // 0x2F1B - 1 = 0x2F1A.
  uint32_t sum = 0;
  for (size_t i = start; end >= start && i < end - start && i < data.size(); ++i)
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(data[i])) + kChecksumAddend);
  return static_cast<int32_t>(sum);
}

std::vector<uint8_t> wrapPayload(const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out = payload;
  // This end must equal the one readContainer uses. A 20-byte payload gives 16 here, and the
  // finished 24-byte file gives 24 - 8 = 16 there.
  const size_t end = payload.size() >= 4 ? payload.size() - 4 : 0;
  put32(out, static_cast<uint32_t>(checksum(payload, 4, end)));
  return out;
}

Container readContainer(const std::vector<uint8_t>& file) {
  Container c;
  // Besides refusing tiny files, this guarantees the two header ints and keeps the size
  // subtractions below from wrapping.
  if (file.size() <= 8) {
    c.note = "too short (" + std::to_string(file.size()) + " bytes; more than 8 needed)";
    return c;
  }
  c.format = static_cast<int32_t>(get32(file, 0));
  if (c.format == 1) {
    // The count is signed, so a value with its top bit set turns negative and fails the lower
    // limit before the cast to size_t.
    const int32_t n = static_cast<int32_t>(get32(file, 4));
    // The count must fit the file as well as the format's limits.
    if (n > 4 && n < 0x80000 && static_cast<size_t>(n) <= file.size() - 8) {
      c.ok = true;
      c.payload.assign(file.begin() + 8, file.begin() + 8 + n);
      c.note = "format 1, " + std::to_string(n) + " payload bytes";
    } else {
      c.note = "format 1 with a bad count " + std::to_string(n);
    }
    return c;
  }
  // Here the first int is both the format and the payload's own version, so the payload keeps it
  // and loses just the checksum at the end. Format 1 drops its 8-byte header instead.
  if (c.format == 140) {
    const uint32_t stored = get32(file, file.size() - 4);
    const uint32_t computed = static_cast<uint32_t>(checksum(file, 4, file.size() - 8));
    c.ok = stored == computed;
    c.note =
        "format 140, checksum " + hex32(stored) + (c.ok ? " matches" : " does not match " + hex32(computed));
    if (c.ok) c.payload.assign(file.begin(), file.end() - 4);
    return c;
  }
  // Any other first int is passed on whole and unverified; the inspectors then judge it as a
  // version number.
  c.ok = true;
  c.payload = file;
  c.note = "bare payload (format " + std::to_string(c.format) + ", no checksum)";
  return c;
}

// Which fields are written depends on the version: 130 lacks tracking and the reserved flag, and
// only 140 has the answered flag and the trailing version.
std::vector<uint8_t> encodeSettings(const Settings& s) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(s.version));
  // Stays 7 for version 130 too, although just three slots are written for it.
  put32(out, 7);
  put32(out, std::bit_cast<uint32_t>(s.masterVolume));
  put32(out, std::bit_cast<uint32_t>(s.effectsVolume));
  for (bool b : {s.music, s.vibration, s.hints, s.autonomy, s.reservedOption}) putBool(out, b);
  if (s.version != 130) putBool(out, s.tracking);
  putBool(out, s.allDreamsRewardGiven);
  if (s.version != 130) putBool(out, s.reservedFlag);
  for (int64_t w : s.lifetimeDreams) put64(out, static_cast<uint64_t>(w));
  if (s.version == 140) putBool(out, s.analyticsAnswered);
  out.push_back(static_cast<uint8_t>(s.languageIndex));
  const int slots = s.version == 130 ? 3 : 7;
  for (int i = 0; i < slots; ++i) {
    putString(out, s.slots[i].name);
    putBool(out, s.slots[i].used);
  }
  if (s.version == 140) put32(out, 140);
  return out;
}

// Looks at the last path component alone, so a directory in front does not matter. The digit runs
// from 0 to 6: "vroxdat6" is a slot, while "vroxdat7" and "vroxdat10" give no kind.
std::optional<Kind> kindForName(const std::string& fileName) {
  const std::string base = std::filesystem::path(fileName).filename().string();
  if (base == "vroxset") return Kind::Settings;
  if (base.size() == 8 && base.rfind("vroxdat", 0) == 0 && base[7] >= '0' && base[7] <= '6')
    return Kind::Slot;
  return std::nullopt;
}

// An unreadable container ends the report early with ok still false; otherwise the inspector for
// the kind sets the result.
Report inspect(const std::vector<uint8_t>& file, Kind kind) {
  Report r;
  r.lines.push_back("size: " + std::to_string(file.size()) + " bytes");
  const Container c = readContainer(file);
  r.lines.push_back("container: " + c.note);
  if (!c.ok) {
    r.lines.push_back(kind == Kind::Settings ? "verdict: unreadable; the game uses the defaults"
                                             : "verdict: unreadable; the game clears the slot");
    return r;
  }
  if (kind == Kind::Settings)
    inspectSettings(c.payload, r);
  else
    inspectSlot(c.payload, r);
  return r;
}

}  // namespace savefile
