#pragma once
// Person textures: a body part's skin image with an optional clothing layer painted over
// it, PVRTC-compressed for persons in the game and kept in the Caches folder "tc" (one
// file per person or player save slot and column pair, with an index naming the skin and
// layer each file was made from), so that a person seen again needs neither compositing
// nor compression, also after a restart. Cache files and the index are outside data: a
// file that is damaged in any way (its check file "<file>.sum" tells) or that was made
// from other image bytes than the named ones hold now ("<file>.src") is a miss,
// recompressed and rewritten; every file goes
// through a temporary file and a rename, and the index is written only after the file it
// names.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/assets/GameInterface.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/array.h"

namespace midp {

class Image;
class Image2D;
class ResourceLoader;
class Texture2D;

class ZibTextureCompositor : public GameInterface {
 public:
  static constexpr int32_t kColumns = 11;
  static constexpr int32_t kPlayerRows = 7;
  // Largest side kept in the cache.
  static constexpr int32_t kMaxCachedSide = 1024;

  using Row = std::array<std::string, kColumns>;

  // The game's compositor: Caches of the home, the simulation's person count.
  static ZibTextureCompositor* getInstance();
  // A compositor over a Caches folder for that many persons (reads the index).
  ZibTextureCompositor(const std::string& cachesDir, int32_t personCount);
  ~ZibTextureCompositor() override;

  void setResourceLoader(ResourceLoader* loader) { loader_ = loader; }
  // The save slot whose player rows and files are used; -1 (default): the engine's.
  void setCurrentSlot(int32_t slot) { slotOverride_ = slot; }

  // A new texture (one reference for the caller) of the skin with the layer over it.
  Texture2D* getTexture(int32_t person, int32_t columnA, String* skinName, int32_t columnB, String* layerName,
                        bool compress);
  // The cached PVRTC image when the index names this skin and layer and the file is whole.
  Image2D* loadCachedImage(int32_t person, int32_t columnA, int32_t columnB, String* skinName, String* layerName);
  // Writes the file, then the index; false (logged) when either write failed.
  bool saveCachedImage(int32_t person, int32_t columnA, int32_t columnB, String* skinName, String* layerName,
                       int32_t width, int32_t height, const std::vector<uint8_t>& pvr);
  void readIndex();
  bool writeIndex();
  std::string getCacheFileName(int32_t person, int32_t columnA, int32_t columnB) const;
  std::string folder() const { return cachesDir_ + "/tc"; }

  const Row& rowOf(int32_t person) const;
  // Counts of the work done, for callers that check the cache saved it.
  int32_t getCompressCount() const { return compressCount_; }
  int32_t getCompositeCount() const { return compositeCount_; }

  // Readers of the two files, shared with the fuzz harness. A cache file is whole when
  // its side is a power of two from 2 to 1024, its length is 12 + n, n is the compressed
  // size of that side, and the PVR header inside names the same size, levels and format.
  static bool parseCacheFile(const std::string& bytes, int32_t& width, int32_t& height);
  // The index's rows when its counts are 7 and personCount and every entry is whole.
  static bool parseIndex(const std::string& bytes, int32_t personCount, std::vector<Row>& playerRows,
                         std::vector<Row>& personRows);
  static std::string encodeIndex(const std::vector<Row>& playerRows, const std::vector<Row>& personRows);

 private:
  int32_t currentSlot() const;
  Row* mutableRow(int32_t person);
  ResourceLoader* loader();

  std::string cachesDir_;
  int32_t personCount_;
  std::vector<Row> playerRows_;
  std::vector<Row> personRows_;
  int32_t slotOverride_ = -1;
  ResourceLoader* loader_ = nullptr;
  std::unique_ptr<ResourceLoader> ownLoader_;
  int32_t compressCount_ = 0;
  int32_t compositeCount_ = 0;
};

}  // namespace midp
