/*
 * Turns a parsed pack.json into the files of a content pack and writes them out as a zip archive
 * or a plain folder. buildPackFiles drives the first half: encodePackData serialises the tables
 * into packdata.bin, then the texts, the badge and the listed files follow as in-memory entries.
 * writeArchive or writeFolder stores such entries in order. Bytes appends the big-endian values of
 * both the pack data and the PNG chunks. Failures come back as false with a message in the
 * caller's error string.
 */
#include "packc/PackBuilder.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "m3gwriter/M3GJson.h"
#include "m3gwriter/M3GWriter.h"
#include "strpack/StringPack.h"
#include "zibgen/ZibGen.h"

namespace packc {
namespace {

using nlohmann::json;

// Appends big-endian integers to a string it only references, so that string must outlive it. Each
// writer keeps just the low bits of its value: i16(300) writes 01 2C and i16(-2) writes FF FE.
struct Bytes {
  std::string& b;
  void u8(int v) { b.push_back(static_cast<char>(v & 0xFF)); }
  void i16(int v) {
    u8(v >> 8);
    u8(v);
  }
  void i32(int64_t v) {
    i16(static_cast<int>(v >> 16));
    i16(static_cast<int>(v));
  }
};

bool fail(std::string& error, const std::string& what) {
  error = what;
  return false;
}

int64_t num(const json& o, const char* key, int64_t fallback = 0) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<int64_t>() : fallback;
}

std::string text(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A length byte, then the raw bytes with no terminator. The limit is 127 because Reader::str takes
// the length as a signed byte, so 128 would come back as -128; counts are limited for the same
// reason.
bool byteString(Bytes& out, const std::string& s, std::string& error, const std::string& where) {
  if (s.size() > 127) return fail(error, where + ": longer than 127 bytes");
  out.u8(static_cast<int>(s.size()));
  out.b += s;
  return true;
}

bool count(Bytes& out, size_t n, int width, std::string& error, const std::string& where) {
  size_t limit = width == 1 ? 127 : 32767;
  if (n > limit) return fail(error, where + ": too many entries");
  if (width == 1)
    out.u8(static_cast<int>(n));
  else
    out.i16(static_cast<int>(n));
  return true;
}

// Returns a reference into o, so o must outlive the result. The static empty array gives the
// missing or non-array case something lasting to refer to, and callers then loop zero times.
const json& listOf(const json& o, const char* key) {
  static const json empty = json::array();
  auto it = o.find(key);
  return it != o.end() && it->is_array() ? *it : empty;
}

uint32_t colourOf(const json& o) {
  std::string c = text(o, "color");
  // "#FF8000" gives 0xFF8000; a missing colour or one of another length becomes mid grey. stoul
  // throws when no hex digit follows the #.
  if (c.size() == 7 && c[0] == '#') return static_cast<uint32_t>(std::stoul(c.substr(1), nullptr, 16));
  return 0x808080;
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
  Bytes b{out};
  // The length field counts the data alone, while the CRC covers the type letters too. b writes
  // into out itself, so these appends must stay in this order.
  b.i32(static_cast<int64_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  b.i32(static_cast<int64_t>(
      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

// The signature and header of an 8-bit picture of the given PNG colour type.
static std::string startPng(int width, int height, uint8_t colourType) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  Bytes h{ihdr};
  h.i32(width);
  h.i32(height);
  h.u8(8);  // bit depth
  h.u8(colourType);
  h.u8(0);
  h.u8(0);
  h.u8(0);
  pngChunk(out, "IHDR", ihdr);
  return out;
}

// Compresses the filtered rows into the picture's IDAT chunk and ends the file.
static std::string finishPng(std::string& out, const std::string& raw) {
  // compressBound gives the worst-case buffer size. compress overwrites size with the bytes
  // actually used, and the resize drops the rest before the chunk is built.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(size);
  pngChunk(out, "IDAT", packed);
  pngChunk(out, "IEND", "");
  return out;
}

std::string solidPng(int width, int height, uint32_t rgb) {
  std::string out = startPng(width, height, 2);  // RGB
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) {
      raw.push_back(static_cast<char>(rgb >> 16));
      raw.push_back(static_cast<char>(rgb >> 8));
      raw.push_back(static_cast<char>(rgb));
    }
  }
  return finishPng(out, raw);
}

namespace {

// A pack's badge: a rounded tag of the pack's colour with a white rim and a white plus, the
// sign that a look or a piece came with a content pack (transparent outside the corners).
std::string badgePng(int width, int height, uint32_t rgb) {
  std::string out = startPng(width, height, 6);  // RGBA
  std::string raw;
  const int radius = std::max(1, std::min(width, height) / 4);
  const int cx = width / 2, cy = height / 2, arm = std::max(1, std::min(width, height) / 4);
  const int half = std::max(1, std::min(width, height) / 16);  // half the plus's stroke
  // Tests a rounded rectangle shrunk by inset on every side: the pixel is clamped to the rectangle
  // of the corner centres and must lie within r of the result. At 16 by 16 with inset 0, (0, 0)
  // clamps to (4, 4), squared distance 32 against 16, so it is outside; (2, 1) gives 13 and is
  // inside.
  auto inside = [&](int x, int y, int inset) {
    const int x0 = inset, y0 = inset, x1 = width - 1 - inset, y1 = height - 1 - inset, r = radius - inset;
    if (x < x0 || y < y0 || x > x1 || y > y1) return false;
    const int nx = std::clamp(x, x0 + r, x1 - r), ny = std::clamp(y, y0 + r, y1 - r);
    return (x - nx) * (x - nx) + (y - ny) * (y - ny) <= r * r;
  };
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < width; ++x) {
      // The half-pixel offsets centre the plus on an even side. At 16 by 16, half is 1 and arm is
      // 4, so the upright bar covers x 6 to 9 and y 3 to 12.
      const bool plus = (std::abs(x - cx + 0.5) <= half + 0.5 && std::abs(y - cy + 0.5) <= arm + 0.5) ||
                        (std::abs(y - cy + 0.5) <= half + 0.5 && std::abs(x - cx + 0.5) <= arm + 0.5);
      uint32_t c = 0;  // transparent
      // The whole shape starts white and the inner one is then coloured except on the plus, which
      // leaves a one-pixel rim and the plus white.
      if (inside(x, y, 0)) c = 0xFFFFFFFFu;
      if (inside(x, y, 1) && !plus) c = 0xFF000000u | rgb;
      for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<char>(c >> shift));
    }
  }
  return finishPng(out, raw);
}

// A picture drawn as the game's own person textures are (zibgen's art): RGBA, so a
// clothing layer keeps the transparency the skin shows through.
std::string picturePng(const texgen::Picture& p) {
  std::string out = startPng(p.side, p.side, 6);  // RGBA
  std::string raw;
  for (int y = 0; y < p.side; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < p.side; ++x) {
      const uint32_t c = p.argb[static_cast<size_t>(y) * p.side + x];
      for (int shift : {16, 8, 0, 24}) raw.push_back(static_cast<char>(c >> shift));
    }
  }
  return finishPng(out, raw);
}

}  // namespace

bool encodePackData(const json& pack, std::string& data, std::string& error) {
  data.clear();
  Bytes out{data};
  if (!pack.is_object() || !pack.contains("sellId") || !pack.contains("name"))
    return fail(error, "pack.json needs \"sellId\" and \"name\"");
  // Fields carry no tags or offsets, so the order of these writes is the format; dumpPackData
  // reads in the same order and must change with it. It also accepts only kVersion, whatever
  // version pack.json sets here.
  out.i32(num(pack, "version", kVersion));
  out.i32(num(pack, "sellId"));
  if (!byteString(out, text(pack, "name"), error, "name")) return false;
  for (const char* f : {"textureA", "textureB"})
    if (!byteString(out, text(pack, f), error, f)) return false;
  out.i32(num(pack, "scrollPeriod"));
  for (const char* f : {"personModel1", "personModel2", "vehicleModel", "textureC"})
    if (!byteString(out, text(pack, f), error, f)) return false;
  const json& actions = listOf(pack, "actions");
  if (!count(out, actions.size(), 1, error, "actions")) return false;
  // Unlike num, get throws on an id that is not a number; buildPackFiles catches that, but a
  // direct caller must expect it.
  for (const json& a : actions) out.i16(a.get<int>());
  const json& objects = listOf(pack, "objects");
  if (!count(out, objects.size(), 2, error, "objects")) return false;
  for (const json& o : objects) {
    out.u8(static_cast<int>(num(o, "kind")));
    out.u8(static_cast<int>(num(o, "category")));
    out.i16(static_cast<int>(num(o, "nameId")));
    out.i16(static_cast<int>(num(o, "secondId")));
    out.i32(num(o, "flags"));
    out.i16(static_cast<int>(num(o, "wants")));
    out.i16(static_cast<int>(num(o, "buyPrice")));
    out.i16(static_cast<int>(num(o, "sellValue")));
    out.u8(static_cast<int>(num(o, "width", 1)));
    out.u8(static_cast<int>(num(o, "depth", 1)));
    if (!byteString(out, text(o, "model"), error, "object model")) return false;
    const json& use = listOf(o, "usePoints");
    if (!count(out, use.size(), 1, error, "use points")) return false;
    for (const json& p : use) {
      out.u8(p.at(0).get<int>());
      out.u8(p.at(1).get<int>());
    }
    const json& offered = listOf(o, "actions");
    if (!count(out, offered.size(), 1, error, "object actions")) return false;
    for (const json& a : offered) out.i16(a.get<int>());
  }
  const json& items = listOf(pack, "items");
  if (!count(out, items.size(), 1, error, "items")) return false;
  for (const json& i : items) {
    out.i16(static_cast<int>(num(i, "nameId")));
    out.i16(static_cast<int>(num(i, "iconId")));
    out.i32(num(i, "categories"));
    out.i16(static_cast<int>(num(i, "buyPrice")));
    out.i16(static_cast<int>(num(i, "sellPrice")));
    out.u8(static_cast<int>(num(i, "maxCount", 1)));
  }
  for (const char* f : {"walls", "floors"}) {
    const json& ids = listOf(pack, f);
    if (!count(out, ids.size(), 1, error, f)) return false;
    for (const json& id : ids) out.i16(id.get<int>());
  }
  // This byte is written as given and does not steer the loop below, which writes kCategories
  // lists whatever it says; dumpPackData walks the same fixed number.
  out.u8(static_cast<int>(num(pack, "categoryCount", kCategories)));
  // value returns a copy and options below refers into it, so the copy needs a name that lives
  // through the whole loop.
  json categories = pack.value("categories", json::object());
  for (int c = 0; c < kCategories; ++c) {
    // The keys are the decimal strings "0" to "14". An absent category still writes its zero
    // count, which keeps the later ones in their places.
    const json& options = listOf(categories, std::to_string(c).c_str());
    if (!count(out, options.size(), 1, error, "category " + std::to_string(c))) return false;
    for (const json& o : options) {
      out.i32(num(o, "id"));
      out.i32(num(o, "value"));
      const json& files = listOf(o, "files");
      if (!count(out, files.size(), 1, error, "option files")) return false;
      for (const json& f : files)
        if (!byteString(out, f.get<std::string>(), error, "option file")) return false;
    }
  }
  return true;
}

bool buildPackFiles(const json& pack, const std::filesystem::path& sourceDir, std::vector<ArchiveEntry>& out,
                    std::string& error) {
  out.clear();
  // One handler covers wrong JSON types, missing keys and unreadable colours. After a failure out
  // may hold the entries built so far, so use it only on success.
  try {
    std::string data;
    if (!encodePackData(pack, data, error)) return false;
    out.push_back({"packdata.bin", data});
    if (pack.contains("texts")) {
      for (auto& [lang, texts] : pack.at("texts").items()) {
        std::vector<std::string> list = texts.get<std::vector<std::string>>();
        for (const std::string& t : list)
          if (!strpack::checkMarkers(t, error)) return false;
        out.push_back({lang + ".lproj/strings_dlc.bin", strpack::encode(text(pack, "name"), list)});
      }
    }
    if (pack.contains("tag")) {
      const json& tag = pack.at("tag");
      out.push_back({"tag.png", badgePng(static_cast<int>(num(tag, "width", 16)),
                                         static_cast<int>(num(tag, "height", 16)), colourOf(tag))});
    }
    for (const json& f : listOf(pack, "files")) {
      ArchiveEntry e;
      e.name = text(f, "name");
      if (e.name.empty()) return fail(error, "a file without a name");
      // The first key found decides where the bytes come from, in the order object, person, m3g,
      // png; an entry with none of them is copied from its source file.
      if (f.contains("object")) {
        // A piece of furniture described as zibgen's boxes, textured from the object atlas
        // as the game's own furniture is.
        std::vector<uint8_t> bytes;
        if (!m3gw::writeDocument(zibgen::objectDocument(f.at("object")), bytes, &error)) return false;
        e.bytes.assign(bytes.begin(), bytes.end());
      } else if (f.contains("person")) {
        // Body parts of the pack's looks, on the skeleton of the game's own person models.
        std::vector<uint8_t> bytes;
        if (!m3gw::writeDocument(zibgen::personDocument(f.at("person")), bytes, &error)) return false;
        e.bytes.assign(bytes.begin(), bytes.end());
      } else if (f.contains("m3g")) {
        std::ifstream in(sourceDir / text(f, "m3g"), std::ios::binary);
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m3gw::Document doc;
        std::vector<uint8_t> bytes;
        if (!in.good() && source.empty()) return fail(error, "cannot read " + text(f, "m3g"));
        if (!m3gw::documentFromJsonText(source, doc, &error) || !m3gw::writeDocument(doc, bytes, &error))
          return false;
        e.bytes.assign(bytes.begin(), bytes.end());
      } else if (f.contains("png")) {
        const json& png = f.at("png");
        if (png.contains("art")) {
          // "skin" / "layer" with "part", "tone" / "style" and "color" as RRGGBB (a head skin's
          // "figure": the female categories' skins show a woman's face).
          e.bytes = picturePng(zibgen::drawArt(png));
        } else
          e.bytes = solidPng(static_cast<int>(num(png, "width", 4)), static_cast<int>(num(png, "height", 4)),
                           colourOf(png));
      } else {
        std::ifstream in(sourceDir / text(f, "source"), std::ios::binary);
        if (!in) return fail(error, "cannot read " + text(f, "source"));
        e.bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
      out.push_back(e);
    }
  } catch (const std::exception& e) {
    return fail(error, std::string("pack.json: ") + e.what());
  }
  return true;
}

bool writeArchive(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
                  std::string& error) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return fail(error, "cannot create " + path.string());
  bool ok = true;
  for (const ArchiveEntry& e : entries) {
    zip_fileinfo info{};
    uLong madeBy = 0;
    if (e.unixMode) {
      // ZIP keeps the Unix mode in the upper 16 bits of the external attributes: octal 0100644,
      // which is 0x81A4, becomes 0x81A40000. The 3 in the upper byte of madeBy marks them as Unix
      // attributes; without it a reader may ignore the mode.
      info.external_fa = static_cast<uLong>(e.unixMode) << 16;
      madeBy = 3u << 8;  // Unix
    }
    // The chain stops at the first failing step. Negative window bits ask for raw deflate, since
    // ZIP entries carry no zlib header. An empty entry is opened and closed without a write.
    ok = zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 e.stored ? 0 : Z_DEFLATED, e.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                 -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0,
                                 0) == ZIP_OK &&
         (e.bytes.empty() ||
          zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) == ZIP_OK) &&
         zipCloseFileInZip(zip) == ZIP_OK;
    if (!ok) break;
  }
  // Called after a failure too, as it frees the handle. It also writes the central directory, so
  // its result counts as much as the entries' own.
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  if (!ok) return fail(error, "cannot write " + path.string());
  return true;
}

bool writeFolder(const std::filesystem::path& folder, const std::vector<ArchiveEntry>& entries,
                 std::string& error) {
  std::error_code ec;
  for (const ArchiveEntry& e : entries) {
    std::filesystem::path target = folder / e.name;
    // Makes the subfolders for names such as models/sofa.m3g. ec is not examined here: if the
    // folder is missing, the stream below does not open.
    std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(e.bytes.data(), static_cast<std::streamsize>(e.bytes.size()));
    if (!out) return fail(error, "cannot write " + target.string());
  }
  return true;
}

}  // namespace packc
