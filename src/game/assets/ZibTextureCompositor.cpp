/*
 * Serves a person's body-part texture from disk when it can and builds it when it cannot.
 * getTexture asks loadCachedImage first; on a miss it loads the images, draws them together,
 * compresses the result and passes the bytes to saveCachedImage. Both sides share the name rows in
 * memory, which the constructor fills through readIndex and a save stores through writeIndex. A
 * hit must pass the names, then the checksum, then the stamp of the source images, and failing any
 * of them leads back to compositing. Requests without compression bypass the cache.
 */
#include "game/assets/ZibTextureCompositor.h"

#include <cstdio>
#include <cstring>

#include "game/assets/PvrtcCompressor.h"
#include "game/assets/ResourceLoader.h"
#include "game/life/ZibState.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "m3g/Image2D.h"
#include "platform/Files.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"

namespace midp {

namespace {

// The cast to uint8_t before widening matters where char is signed: 0xFF would otherwise spread
// into the higher bytes. Callers check first that at + 3 lies inside the string.
uint32_t tcReadBE(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) | static_cast<uint8_t>(b[at + 3]);
}

uint32_t tcReadLE(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

void tcWriteBE(std::string& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
}

std::string tcName(String* s) { return s ? s->toUtf8() : std::string(); }

// The check of one source image's bytes, empty when it cannot be read.
std::string tcStreamSum(String* name) {
  // A null name and one that cannot be opened both give an empty sum, so a texture without a layer
  // still has a comparable stamp.
  if (!name) return std::string();
  ReferenceCountedPointer<String> held(name);
  ReferenceCountedPointer<InputStream> in(ResourceLoader::openStream(name));
  if (!in) return std::string();
  std::string bytes;
  unsigned char buffer[4096];
  for (int32_t n; (n = in->read(buffer, static_cast<int32_t>(sizeof buffer))) > 0;)
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  in->close();
  return host::fileCheckSum(bytes);
}

// What a cache file is checked against besides the names: the skin's and layer's bytes.
std::string tcSourceStamp(String* skinName, String* layerName) {
  return tcStreamSum(skinName) + " " + tcStreamSum(layerName);
}

}  // namespace

ZibTextureCompositor* ZibTextureCompositor::getInstance() {
  // Both statics are set up on the first call, so the caches path and the person count are fixed
  // from then on. Without an engine or simulation state the count is 0, which leaves only the
  // player rows usable.
  static ZibTextureCompositor* instance = [] {
    ReferenceCountedPointer<String> caches(GetCachesDirectory());
    AppEngine* engine = AppEngine::getInstance();
    const int32_t persons = engine && engine->getZibState() ? engine->getZibState()->getZibCount() : 0;
    static ZibTextureCompositor compositor(caches ? caches->toUtf8() : std::string("."), persons);
    return &compositor;
  }();
  return instance;
}

ZibTextureCompositor::ZibTextureCompositor(const std::string& cachesDir, int32_t personCount)
    : cachesDir_(cachesDir), personCount_(personCount < 0 ? 0 : personCount) {
  // The rows need their full size before readIndex, which replaces them only when the whole index
  // parses. A missing or refused index leaves empty names, and lookups then miss.
  playerRows_.assign(kPlayerRows, Row{});
  personRows_.assign(static_cast<size_t>(personCount_), Row{});
  readIndex();
}

ZibTextureCompositor::~ZibTextureCompositor() = default;

// The loader set from outside wins, then the engine's, asked anew on each call; the last resort is
// made once and is the only one owned here.
ResourceLoader* ZibTextureCompositor::loader() {
  if (loader_) return loader_;
  AppEngine* engine = AppEngine::getInstance();
  if (engine && engine->getResourceLoader()) return engine->getResourceLoader();
  if (!ownLoader_) ownLoader_ = std::make_unique<ResourceLoader>();
  return ownLoader_.get();
}

int32_t ZibTextureCompositor::currentSlot() const {
  if (slotOverride_ >= 0) return slotOverride_;
  AppEngine* engine = AppEngine::getInstance();
  const int32_t slot = engine ? engine->getCurrentSlot() : 0;
  return slot >= 0 && slot < kPlayerRows ? slot : 0;
}

// Person 0 is the player, whose names sit in the row of the current save slot; other ids index
// personRows_ directly, so its element 0 is not used here. An id out of range gets a shared row of
// empty names, which loadCachedImage treats as a miss.
const ZibTextureCompositor::Row& ZibTextureCompositor::rowOf(int32_t person) const {
  static const Row kEmpty{};
  if (person == 0) return playerRows_[static_cast<size_t>(currentSlot())];
  return person > 0 && person < personCount_ ? personRows_[static_cast<size_t>(person)] : kEmpty;
}

ZibTextureCompositor::Row* ZibTextureCompositor::mutableRow(int32_t person) {
  if (person == 0) return &playerRows_[static_cast<size_t>(currentSlot())];
  return person > 0 && person < personCount_ ? &personRows_[static_cast<size_t>(person)] : nullptr;
}

std::string ZibTextureCompositor::getCacheFileName(int32_t person, int32_t columnA, int32_t columnB) const {
  // The p keeps a save slot apart from a person with the same number: with columns 3 and 5, slot 2
  // gives pvrtcp2-3-5 and person 2 gives pvrtc2-3-5.
  const std::string part = person == 0 ? "p" + std::to_string(currentSlot()) : std::to_string(person);
  return "pvrtc" + part + "-" + std::to_string(columnA) + "-" + std::to_string(columnB);
}

// ---- readers --------------------------------------------------------------------------

bool ZibTextureCompositor::parseCacheFile(const std::string& b, int32_t& width, int32_t& height) {
  if (b.size() < 12) return false;
  const uint32_t w = tcReadBE(b, 0), h = tcReadBE(b, 4), n = tcReadBE(b, 8);
  // A power of two shares no bits with the number below it: 8 & 7 is 0, while 6 & 5 is 4 and is
  // refused.
  if (w != h || w < 2 || w > static_cast<uint32_t>(kMaxCachedSide) || (w & (w - 1)) != 0) return false;
  const int32_t side = static_cast<int32_t>(w);
  // The stored count must equal the size computed from the side, and the file must be exactly that
  // plus the 12 leading bytes. Missing or trailing bytes fail here, before the inner header is
  // read.
  if (n != static_cast<uint32_t>(PvrtcCompressor::fileBytes(side)) || b.size() != 12 + static_cast<size_t>(n))
    return false;
  const size_t p = 12;
  if (tcReadLE(b, p) != 52 || tcReadLE(b, p + 4) != h || tcReadLE(b, p + 8) != w ||
      tcReadLE(b, p + 12) != static_cast<uint32_t>(PvrtcCompressor::levelCount(side) - 1) ||
      tcReadLE(b, p + 16) != 0x19 || b.compare(p + 44, 4, "PVR!") != 0)
    return false;
  width = side;
  height = side;
  return true;
}

bool ZibTextureCompositor::parseIndex(const std::string& b, int32_t personCount, std::vector<Row>& playerRows,
                                      std::vector<Row>& personRows) {
  if (b.size() < 8 || personCount < 0) return false;
  // The counts are compared before the vectors are sized, so a damaged count cannot cause a huge
  // allocation.
  if (tcReadBE(b, 0) != static_cast<uint32_t>(kPlayerRows) || tcReadBE(b, 4) != static_cast<uint32_t>(personCount))
    return false;
  // Parsing fills local rows, and the outputs are assigned only at the end, so a failure halfway
  // leaves the caller's rows untouched.
  std::vector<Row> players(kPlayerRows), persons(static_cast<size_t>(personCount));
  size_t at = 8;
  // Each entry is a two-byte length, high byte first, and then that many bytes, both checked
  // against the end before use. With 3 persons and all names empty the index is 8 + (7 + 3) * 11 *
  // 2 = 228 bytes.
  auto readRows = [&](std::vector<Row>& rows) {
    for (Row& row : rows) {
      for (std::string& entry : row) {
        if (at + 2 > b.size()) return false;
        const size_t len = (static_cast<size_t>(static_cast<uint8_t>(b[at])) << 8) | static_cast<uint8_t>(b[at + 1]);
        at += 2;
        if (at + len > b.size()) return false;
        entry.assign(b, at, len);
        at += len;
      }
    }
    return true;
  };
  if (!readRows(players) || !readRows(persons) || at != b.size()) return false;
  playerRows = std::move(players);
  personRows = std::move(persons);
  return true;
}

std::string ZibTextureCompositor::encodeIndex(const std::vector<Row>& playerRows, const std::vector<Row>& personRows) {
  std::string out;
  tcWriteBE(out, static_cast<uint32_t>(playerRows.size()));
  tcWriteBE(out, static_cast<uint32_t>(personRows.size()));
  for (const auto* rows : {&playerRows, &personRows}) {
    for (const Row& row : *rows) {
      for (const std::string& entry : row) {
        // Names come from the catalogue; one too long for the field is stored empty (a miss).
        const std::string& e = entry.size() <= 0xFFFF ? entry : std::string();
        out.push_back(static_cast<char>(e.size() >> 8));
        out.push_back(static_cast<char>(e.size() & 0xFF));
        out += e;
      }
    }
  }
  return out;
}

void ZibTextureCompositor::readIndex() {
  auto bytes = host::readWholeFile(folder() + "/index");
  if (!bytes) return;
  std::vector<Row> players, persons;
  if (parseIndex(*bytes, personCount_, players, persons)) {
    playerRows_ = std::move(players);
    personRows_ = std::move(persons);
  } else {
    ZLOG_WARN("texture cache: index %s/index is damaged or for another town; ignored", folder().c_str());
  }
}

bool ZibTextureCompositor::writeIndex() {
  if (!host::writeFileReplacing(folder() + "/index", encodeIndex(playerRows_, personRows_))) {
    ZLOG_WARN("texture cache: could not write %s/index", folder().c_str());
    return false;
  }
  return true;
}

// Tests run from cheap to costly: names in memory, then the cache file and its sum, then a full
// read of both source images. A hit still reads those images but skips drawing and compressing
// them.
Image2D* ZibTextureCompositor::loadCachedImage(int32_t person, int32_t columnA, int32_t columnB, String* skinName,
                                               String* layerName) {
  ReferenceCountedPointer<String> holdSkin(skinName), holdLayer(layerName);
  if (columnA < 0 || columnA >= kColumns || columnB < 0 || columnB >= kColumns) return nullptr;
  const Row& row = rowOf(person);
  // The empty test stops a null skin name from matching an unused entry. The layer needs no such
  // test, because an empty entry rightly matches a request without a layer.
  if (row[columnA].empty() || row[columnA] != tcName(skinName) || row[columnB] != tcName(layerName)) return nullptr;
  auto bytes = host::readWholeFile(folder() + "/" + getCacheFileName(person, columnA, columnB));
  if (!bytes) return nullptr;
  int32_t w = 0, h = 0;
  const std::string path = folder() + "/" + getCacheFileName(person, columnA, columnB);
  // The check beside the file: a flipped byte in the compressed pixels would pass as a picture.
  if (!parseCacheFile(*bytes, w, h) || host::readWholeFile(path + ".sum") != host::fileCheckSum(*bytes)) {
    ZLOG_WARN("texture cache: %s is damaged; compressing again", getCacheFileName(person, columnA, columnB).c_str());
    return nullptr;
  }
  // Same names are not the same pictures: an update may change an image and keep its name.
  if (host::readWholeFile(path + ".src") != tcSourceStamp(skinName, layerName)) {
    // Names are kept per column but files per pair of columns. Saving columns 0 and 2 with a new
    // skin changes entry 0 while the file for 0 and 1 still holds the old skin; the stamp catches
    // that too.
    ZLOG_INFO("texture cache: %s was made from other images; compositing again",
              getCacheFileName(person, columnA, columnB).c_str());
    return nullptr;
  }
  array<signed char> data(static_cast<int32_t>(bytes->size() - 12));
  std::memcpy(data.getData(), bytes->data() + 12, bytes->size() - 12);
  return new Image2D(Image2D::PVRTC_RGBA_4, w, h, data);
}

// The picture is written first, then its sum and source stamp, then the index. If the sequence
// stops early, the old sum, stamp or names do not fit the new picture, and the next load misses
// instead of showing a wrong one.
bool ZibTextureCompositor::saveCachedImage(int32_t person, int32_t columnA, int32_t columnB, String* skinName,
                                           String* layerName, int32_t width, int32_t height,
                                           const std::vector<uint8_t>& pvr) {
  ReferenceCountedPointer<String> holdSkin(skinName), holdLayer(layerName);
  Row* row = mutableRow(person);
  if (!row || columnA < 0 || columnA >= kColumns || columnB < 0 || columnB >= kColumns) return false;
  std::string file;
  tcWriteBE(file, static_cast<uint32_t>(width));
  tcWriteBE(file, static_cast<uint32_t>(height));
  tcWriteBE(file, static_cast<uint32_t>(pvr.size()));
  file.append(reinterpret_cast<const char*>(pvr.data()), pvr.size());
  const std::string name = getCacheFileName(person, columnA, columnB);
  if (!host::writeFileReplacing(folder() + "/" + name, file) ||
      !host::writeFileReplacing(folder() + "/" + name + ".sum", host::fileCheckSum(file)) ||
      !host::writeFileReplacing(folder() + "/" + name + ".src", tcSourceStamp(skinName, layerName))) {
    ZLOG_WARN("texture cache: could not write %s; the texture is used without caching", name.c_str());
    return false;
  }
  (*row)[columnA] = tcName(skinName);
  (*row)[columnB] = tcName(layerName);
  // The rows in memory are already changed here, so when the index write fails this run can still
  // find the file.
  return writeIndex();
}

// ---- compositing ------------------------------------------------------------------------

Texture2D* ZibTextureCompositor::getTexture(int32_t person, int32_t columnA, String* skinName, int32_t columnB,
                                            String* layerName, bool compress) {
  // Callers may pass new names; the loader releases what it is given, so hold them here.
  ReferenceCountedPointer<String> holdSkin(skinName), holdLayer(layerName);
  ReferenceCountedPointer<Image2D> result;
  if (compress) result = loadCachedImage(person, columnA, columnB, skinName, layerName);
  if (!result) {
    ReferenceCountedPointer<Image> skin(loader()->loadImageNamed(skinName));
    ReferenceCountedPointer<Image> composite = skin;
    if (skin && layerName) {
      ReferenceCountedPointer<Image> layer(loader()->loadImageNamed(layerName));
      // Drawing goes to a new image so that the loaded skin stays unchanged. If the layer does not
      // load, the result is the skin alone.
      ReferenceCountedPointer<Image> blank(Image::createImage(skin->getWidth(), skin->getHeight()));
      Graphics* g = blank ? blank->getGraphics() : nullptr;
      if (g) {
        ReferenceCountedPointer<Graphics> hold(g);
        g->drawImage(skin.get(), 0, 0, 0);
        if (layer) g->drawImage(layer.get(), 0, 0, 0);
        composite = blank;
        ++compositeCount_;
      }
    }
    const int32_t w = composite ? composite->getWidth() : 0, h = composite ? composite->getHeight() : 0;
    // Only square power-of-two sides compress; any other (a pack's image) stays RGB 565.
    if (compress && PvrtcCompressor::acceptsSize(w, h) && w <= kMaxCachedSide) {
      std::vector<int32_t> argb(static_cast<size_t>(w) * h);
      composite->getRGBRaw(argb.data(), 0, w, 0, 0, w, h);
      std::vector<uint8_t> pvr = PvrtcCompressor::encode(reinterpret_cast<const uint32_t*>(argb.data()), w, h);
      ++compressCount_;
      // A failed save does not affect the caller: the bytes just made are used either way.
      saveCachedImage(person, columnA, columnB, skinName, layerName, w, h, pvr);
      array<signed char> data(static_cast<int32_t>(pvr.size()));
      std::memcpy(data.getData(), pvr.data(), pvr.size());
      result = new Image2D(Image2D::PVRTC_RGBA_4, w, h, data);
    } else {
      if (compress && composite) ZLOG_WARN("texture %s is %dx%d: not compressed", tcName(skinName).c_str(), w, h);
      // This form is not saved, so a compress request for an unsuitable size loads and composites
      // again each time.
      result = new Image2D(Image2D::RGB565, composite.get());
    }
  }
  auto* texture = new Texture2D(result.get());
  texture->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  texture->addRef();
  return texture;
}

}  // namespace midp
