#include "platform/engine/AppWorldServices.h"

#include "game/assets/DLCHandler.h"
#include "game/assets/ResourceLoader.h"

using midp::DLCHandler;
using midp::DLCPack;
using midp::String;

namespace {

// Strings go to the town as new objects (count 0), as its other sources give them.
String* worldCopy(const String* s) { return s ? new String(*s) : nullptr; }

const DLCPack::Option* worldOption(DLCHandler* packs, int32_t sellId, int32_t c, int32_t index) {
  DLCPack* pack = packs->findPackBySellId(sellId);
  return pack ? pack->getOption(c, index) : nullptr;
}

}  // namespace

AppWorldServices* AppWorldServices::getInstance() {
  static AppWorldServices services;
  return &services;
}

DLCHandler* AppWorldServices::packs() const { return packs_ ? packs_ : DLCHandler::getInstance(); }

int32_t AppWorldServices::getPackObjectCount() { return packs()->getObjectCount(); }
const ObjectDef* AppWorldServices::getPackObjectDef(int32_t n) { return packs()->getObject(n); }
int32_t AppWorldServices::getPackItemCount() { return packs()->getItemCount(); }
const ItemDef* AppWorldServices::getPackItemDef(int32_t n) { return packs()->getItem(n); }
String* AppWorldServices::getPackName(int32_t pack) { return worldCopy(packs()->getPackName(pack)); }

int32_t AppWorldServices::getPackCarObjectIndex(int32_t packItem) {
  return packs()->findItemVehicleObject(packItem);
}

String* AppWorldServices::getPackItemModelPath(int32_t packItem) {
  const ItemDef* item = packs()->getItem(packItem);
  return item ? worldCopy(packs()->getPackVehicleModel(item->pack)) : nullptr;
}

int32_t AppWorldServices::getPackOptionCount(int32_t category) { return packs()->getOptionCount(category); }

int32_t AppWorldServices::getPackVariantCount(int32_t category, int32_t option) {
  return packs()->getSubOptionCount(category, option);
}

int32_t AppWorldServices::getPackOptionSellId(int32_t category, int32_t k) {
  return packs()->getSellId(packs()->locateOption(category, k, false));
}

int32_t AppWorldServices::getPackOptionIndex(int32_t category, int32_t k) {
  return packs()->locateOption(category, k, true);
}

int32_t AppWorldServices::findPackPosition(int32_t sellId) { return packs()->indexOfSellId(sellId); }

int32_t AppWorldServices::findPackOptionPosition(int32_t category, int32_t sellId, int32_t index) {
  int32_t p = packs()->indexOfSellId(sellId);
  return p < 0 ? -1 : packs()->getOptionOffset(category, p, index);
}

int32_t AppWorldServices::getPackOptionNameId(int32_t sellId, int32_t category, int32_t index) {
  const DLCPack::Option* o = worldOption(packs(), sellId, category, index);
  return o ? o->id : -1;
}

int32_t AppWorldServices::getPackOptionValue(int32_t sellId, int32_t category, int32_t index) {
  const DLCPack::Option* o = worldOption(packs(), sellId, category, index);
  return o ? o->value : 0;
}

String* AppWorldServices::getPackVariantFile(int32_t sellId, int32_t category, int32_t option,
                                             int32_t variant) {
  const DLCPack::Option* o = worldOption(packs(), sellId, category, option);
  if (!o || variant < 0 || variant >= static_cast<int32_t>(o->files.size())) return nullptr;
  return worldCopy(o->files[static_cast<size_t>(variant)].get());
}

String* AppWorldServices::getPackModelPath(int32_t sellId, bool male) {
  DLCPack* pack = packs()->findPackBySellId(sellId);
  if (!pack) return nullptr;
  return worldCopy(male ? pack->personModel1.get() : pack->personModel2.get());
}

String* AppWorldServices::getResourceName(int32_t resourceId) {
  const char* name = midp::ResourceLoader::getResourceName(resourceId);
  return name ? new String(name) : nullptr;
}
