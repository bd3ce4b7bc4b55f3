#pragma once
// Content packs: the installer interface that the store holds, and the handler of the
// installed packs. This form knows no installed packs yet: every count is 0, every lookup
// misses, and an install reports failure.
#include <cstdint>

#include "game/assets/GameInterface.h"

namespace midp {

class DLCPack;
class ItemDef;
class ObjectDef;
class String;

class DLCInstaller {
 public:
  virtual ~DLCInstaller() = default;
  // Installs the archive under the sell id; true when the install failed.
  virtual bool install(String* archivePath, int32_t sellId) = 0;
};

class DLCHandler : public DLCInstaller, public GameInterface {
 public:
  // The handler of the packs in the user's storage, built on first use.
  static DLCHandler* getInstance();

  bool install(String* archivePath, int32_t sellId) override;
  // Installs the packs that come with the application and are not installed yet.
  void autoInstallPacks();

  int32_t getPackCount() const { return 0; }
  DLCPack* getPack(int32_t) const { return nullptr; }
  DLCPack* findPackBySellId(int32_t) const { return nullptr; }
  int32_t indexOfSellId(int32_t) const { return -1; }
  int32_t getSellId(int32_t) const { return -1; }
  String* getPackName(int32_t) const { return nullptr; }
  String* getPackTownModelPath(int32_t) const { return nullptr; }
  // Records over all packs, in pack order.
  ObjectDef* getPackObjectDef(int32_t) const { return nullptr; }
  int32_t getPackItemCount() const { return 0; }
  ItemDef* getPackItemDef(int32_t) const { return nullptr; }
  int32_t getPackItemObjectType(int32_t) const { return -1; }
  // Appearance options by category over all packs.
  int32_t getPackOptionCount(int32_t) const { return 0; }
  int32_t getPackVariantCount(int32_t, int32_t) const { return 0; }
  int32_t getPackOption(int32_t, int32_t, int32_t) const { return -1; }
  // The options of the packs before the pack, plus index.
  int32_t getPackOptionPosition(int32_t, int32_t, int32_t index) const { return index; }

 private:
  DLCHandler() = default;
};

}  // namespace midp
