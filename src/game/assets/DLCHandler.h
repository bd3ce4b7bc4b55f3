#pragma once
// Content packs. A pack travels as a zip archive and, installed, is a folder named by its
// sell id below the handler's directory, listed in the registry "dlcdata.bin" (a
// big-endian count and the sell ids in install order). The user handler keeps its packs
// in Caches and installs new ones; the bundle handler reads the packs that come unpacked
// in the bundle's "baked_dlc" folder and never writes.
//
// Positions: a pack's position is its place in the registry's order, 0 upwards. A listed
// pack that does not load keeps its position as an empty slot, and its objects and items
// keep their places in the pack tables as empty entries (their counts are remembered in
// "dlcslots.bin" from the last time the pack loaded), so the packs after it keep the
// object type ids saved homes hold. Installing the pack again fills its own slot.
#include <cstdint>
#include <string>
#include <vector>

#include "game/assets/DLCPack.h"
#include "platform/engine/ConstantsAggregate.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

class ZibState;
class ZibWorld;

namespace midp {

class DataInputStream;
class Image;
class TextManager;

class DLCInstaller {
 public:
  virtual ~DLCInstaller() = default;
  // Installs the archive at the path as the pack of the sell id. Answers TRUE WHEN THE
  // INSTALL FAILED and false when the pack is installed, listed and loaded: the store
  // reports a bought pack as delivered only on false.
  virtual bool install(String* archivePath, int32_t sellId) = 0;
};

class DLCHandler : public ::ConstantsAggregate, public DLCInstaller {
 public:
  static constexpr int32_t kPackVersion = 7;
  static constexpr int32_t kCategoryCount = 15;
  static constexpr int32_t kFirstBundleSellId = 100;
  static constexpr int32_t kBundlePackCount = 16;
  static constexpr int32_t kModelIdBase = 0x4000;

  // The user handler (Caches) and the bundle handler ("baked_dlc"), built on first use.
  static DLCHandler* getInstance();
  static DLCHandler* getBakedInstance();
  // The k-th archive name of the bundle-pack table (sell id 100 + k); null outside 0-15.
  static const char* getBundleArchiveName(int32_t k);

  // The flag picks the directory: Caches, or the bundle's "baked_dlc" folder ("" when the
  // bundle has none, and the handler then does nothing).
  explicit DLCHandler(bool bundle);
  // A handler on a given directory (tests and tools).
  DLCHandler(bool bundle, const std::string& directory);
  ~DLCHandler() override;
  DLCHandler(const DLCHandler&) = delete;
  DLCHandler& operator=(const DLCHandler&) = delete;

  // Where loaded packs put their texts, actions and patterns. Unset parts come from the
  // running application, when there is one.
  void attach(TextManager* text, ZibState* state, ZibWorld* world);
  // The handler asked for sell ids this one does not have (the user handler's default is
  // the bundle handler; null for none).
  void setFallback(DLCHandler* fallback);

  // Start-up: loads the listed packs; the user handler then installs each bundle archive
  // whose sell id is not loaded and runs the bundle handler's start-up; both register the
  // pack tables and reload the texts.
  void autoInstallPacks();
  // Unpacks the archive into a fresh staging folder, checks and parses its pack data, and
  // only then swaps the folder into place, lists the sell id (once) and loads the pack.
  // Any failure leaves the pack folders, the registry and the loaded packs as they were.
  bool install(String* archivePath, int32_t sellId) override;

  // The registry: reading gives an empty list for a missing, short or damaged file;
  // writing (user handler only) replaces the file only when every byte was written.
  void loadInstalledList();
  bool saveInstalledList();
  const std::vector<int32_t>& getRegisteredSellIds() const { return registry_; }

  // Whether the pack of the sell id is loaded (an empty slot is not).
  bool hasSellId(int32_t sellId) const { return indexOfSellId(sellId) >= 0; }
  int32_t getPackCount() const { return static_cast<int32_t>(sellIds_.size()); }
  const std::string& getDirectory() const { return directory_; }
  bool isBundle() const { return bundle_; }

  // Loading one installed folder: null when its pack data is missing or does not parse
  // whole. The pack's texts, actions and patterns are handed over only for a pack that
  // parsed whole.
  DLCPack* loadPack(int32_t position, int32_t sellId);
  // Parses pack data bytes into a new pack (count 0), file names joined to folder; null
  // on another version, a negative count, an early end or an unsafe file name of an
  // object's model. stringPack is the text pack number its texts will have. No side
  // effects: it is what the fuzzer drives.
  static DLCPack* parsePackData(const unsigned char* data, int32_t length, int32_t position,
                                int32_t stringPack, const std::string& folder);
  // A file name field: null when empty or when the name could leave the folder, else the
  // folder, "/" and the name (the name alone without a folder).
  static String* resolvePackPath(DataInputStream* in, String* folder);
  // Lays out the pack object and item tables, numbers the objects' model ids and has the
  // model manager rebuild its per-pack tables.
  void registerPackContent();

  // Lookups by position: null or -1 outside 0 .. getPackCount() - 1 and for an empty slot.
  DLCPack* getPack(int32_t position) const;
  int32_t getSellId(int32_t position) const;
  String* getPackName(int32_t position) const;
  String* getPackTextureA(int32_t position) const;
  String* getPackTextureB(int32_t position) const;
  int32_t getPackScrollPeriod(int32_t position) const;
  String* getPackTextureC(int32_t position) const;
  String* getPackVehicleModel(int32_t position) const;
  String* getPackTownModelPath(int32_t position) const { return getPackVehicleModel(position); }
  int32_t indexOfSellId(int32_t sellId) const;
  // This handler's pack of the sell id, else the fallback's; null when neither has it.
  DLCPack* findPackBySellId(int32_t sellId) const;

  // Pack tables: null or -1 outside them.
  int32_t getObjectCount() const { return static_cast<int32_t>(objectTable_.size()); }
  ObjectDef* getObject(int32_t k) const;
  String* getObjectModelName(int32_t modelId) const;
  int32_t getObjectPackIndex(int32_t modelId) const;
  int32_t getItemCount() const { return static_cast<int32_t>(itemTable_.size()); }
  ItemDef* getItem(int32_t k) const;
  int32_t findItemVehicleObject(int32_t k) const;
  ObjectDef* getPackObjectDef(int32_t k) const { return getObject(k); }
  int32_t getPackItemCount() const { return getItemCount(); }
  ItemDef* getPackItemDef(int32_t k) const { return getItem(k); }
  int32_t getPackItemObjectType(int32_t k) const { return findItemVehicleObject(k); }

  // Appearance options of category c over the loaded packs (categories 0, 1 and 8 count
  // the file names of each pack's option 0). Out of range: 0 or -1.
  int32_t getOptionCount(int32_t c) const;
  int32_t getSubOptionCount(int32_t c, int32_t n) const;
  int32_t locateOption(int32_t c, int32_t n, bool local) const;
  int32_t getOptionOffset(int32_t c, int32_t p, int32_t base) const;
  int32_t getPackOptionCount(int32_t c) const { return getOptionCount(c); }
  int32_t getPackVariantCount(int32_t c, int32_t n) const { return getSubOptionCount(c, n); }
  // which 0: the pack position, 1: the index inside that pack.
  int32_t getPackOption(int32_t c, int32_t n, int32_t which) const { return locateOption(c, n, which == 1); }
  int32_t getPackOptionPosition(int32_t c, int32_t p, int32_t index) const {
    return getOptionOffset(c, p, index);
  }

  // Badge images: null when the pack has no "tag.png" (looked for again next time); a
  // file that does not decode gives a 0 x 0 image, kept.
  Image* getPackTagImage(int32_t sellId);
  Image* loadPackTagImage(int32_t position);

 private:
  struct Targets {
    TextManager* text;
    ZibState* state;
    ZibWorld* world;
  };
  Targets targets() const;
  std::string packFolder(int32_t sellId) const;
  // Hands a whole pack's texts, actions and patterns over; sets its text pack number.
  void applyPack(DLCPack* pack, int32_t position, const std::string& folder);
  void reloadTexts();
  int32_t nextStringPack() const;
  bool installUnchecked(const std::string& archive, int32_t sellId);
  // The position of the sell id, loaded or an empty slot; -1 when it has none.
  int32_t slotOfSellId(int32_t sellId) const;
  // How many objects and items each pack brought the last time it loaded: an empty slot
  // keeps that many table entries. Kept by the user handler in "dlcslots.bin".
  struct PackShape {
    int32_t sellId;
    int32_t objects;
    int32_t items;
  };
  void loadPackShapes();
  void notePackShape(const DLCPack& pack, int32_t sellId);
  PackShape shapeOf(int32_t sellId) const;
  // Folders an install killed midway left in the packs' folder: a staging folder is
  // dropped, a pack folder moved aside is put back when no new one took its place.
  void recoverInterruptedInstalls();
  // A pack folder the registry does not list (an install killed between the swap and the
  // registry write): listed when its pack data reads, else removed. Needs the registry.
  void adoptUnlistedPacks();

  bool bundle_;
  std::string directory_;
  DLCHandler* fallback_ = nullptr;
  bool fallbackSet_ = false;
  TextManager* text_ = nullptr;
  ZibState* state_ = nullptr;
  ZibWorld* world_ = nullptr;
  std::vector<ReferenceCountedPointer<DLCPack>> packs_;  // in step with sellIds_; null: an empty slot
  std::vector<int32_t> sellIds_;
  std::vector<int32_t> registry_;  // the file's list
  bool registryLoaded_ = false;
  std::vector<PackShape> shapes_;
  std::vector<ObjectDef*> objectTable_;
  std::vector<ItemDef*> itemTable_;
};

}  // namespace midp
