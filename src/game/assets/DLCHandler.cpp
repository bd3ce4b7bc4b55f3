// The content-pack handlers: start-up, pack loading, the pack tables and the lookups.
// Installing and the registry file are in DLCInstall.cpp.
#include "game/assets/DLCHandler.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "game/assets/ModelManager.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "platform/File.h"
#include "platform/Files.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/Image.h"

namespace midp {
namespace {

// Pack data larger than this is not a pack: it would only be read to be refused.
constexpr size_t kMaxPackDataBytes = 4 * 1024 * 1024;

// The order is part of the data: entry k belongs to sell id kFirstBundleSellId + k, so
// dlc_sports.zip at index 6 is pack 106. Moving an entry would give installed sell ids another
// archive.
const char* const kBundleArchives[DLCHandler::kBundlePackCount] = {
    "dlc_garden.zip",       "dlc_kitchen_home.zip", "dlc_fashion_style.zip", "dlc_spooky.zip",
    "dlc_winter_style.zip", "dlc_seaside_home.zip", "dlc_sports.zip",        "dlc_retro_style.zip",
    "dlc_camping.zip",      "dlc_castle_home.zip",  "dlc_party_style.zip",   "dlc_science.zip",
    "dlc_jungle_home.zip",  "dlc_space_style.zip",  "dlc_music.zip",         "dlc_city_home.zip"};

// An empty result means there is no folder; autoInstallPacks and loadPack test for it and do
// nothing. For the bundle the localized lookup goes first, then a plain folder beside the other
// bundle files.
std::string dlcDirectoryOf(bool bundle) {
  if (!bundle) {
    ReferenceCountedPointer<String> caches(GetCachesDirectory());
    return caches ? caches->toUtf8() : std::string();
  }
  // The bundle lookup finds regular files only, so the folder is looked up by name.
  ReferenceCountedPointer<String> name(new String("baked_dlc"));
  ReferenceCountedPointer<String> found(GetLocalizedResourcePath(name.get()));
  if (found) return found->toUtf8();
  std::error_code ec;
  std::string candidate = host::joinPath(host::bundleDirectory(), "baked_dlc");
  return std::filesystem::is_directory(candidate, ec) ? candidate : std::string();
}

// Reads a count of the given byte width; false when negative or past the end.
bool dlcCount(DataInputStream* in, int width, int32_t& n) {
  // The reads are signed, so a one-byte count reaches 127 at most and a byte of 0xFF arrives as -1
  // and is refused. That also bounds what the callers allocate from a damaged file.
  n = width == 1 ? in->readByte() : width == 2 ? in->readShort() : in->readInt();
  return n >= 0 && !in->isEOF();
}

// Gives up the holder's reference without freeing: the caller gets a new object (count 0).
template <class T>
T* dlcHandOver(ReferenceCountedPointer<T>& held) {
  T* p = held.get();
  if (!p) return nullptr;
  // The extra reference keeps the object alive through reset. With a single holder the count goes
  // 1, 2, 1, 0, and the final release lowers it without deleting.
  p->addRef();
  held.reset();
  p->release();
  return p;
}

}  // namespace

const char* DLCHandler::getBundleArchiveName(int32_t k) {
  return k >= 0 && k < kBundlePackCount ? kBundleArchives[k] : nullptr;
}

DLCHandler* DLCHandler::getInstance() {
  static DLCHandler handler(false);
  return &handler;
}

DLCHandler* DLCHandler::getBakedInstance() {
  static DLCHandler handler(true);
  return &handler;
}

// The directory is looked up once, here, and stays the same for the life of the handler.
DLCHandler::DLCHandler(bool bundle) : DLCHandler(bundle, dlcDirectoryOf(bundle)) {}

DLCHandler::DLCHandler(bool bundle, const std::string& directory) : bundle_(bundle), directory_(directory) {}

DLCHandler::~DLCHandler() = default;

void DLCHandler::attach(TextManager* text, ZibState* state, ZibWorld* world) {
  text_ = text;
  state_ = state;
  world_ = world;
}

void DLCHandler::setFallback(DLCHandler* fallback) {
  fallback_ = fallback;
  // Tells a fallback of null, meaning none, from one never set, which means the bundle handler.
  fallbackSet_ = true;
}

// Attached objects win and the application fills in the rest. It is worked out anew on each call,
// so an application created after the handler is still found; any member may be null and callers
// test each one.
DLCHandler::Targets DLCHandler::targets() const {
  Targets t{text_, state_, world_};
  if (AppEngine* app = AppEngine::getInstance()) {
    if (!t.text) t.text = app->getTextManager();
    if (!t.state) t.state = app->getZibState();
    if (!t.world) t.world = app->getZibWorld();
  }
  return t;
}

std::string DLCHandler::packFolder(int32_t sellId) const { return directory_ + "/" + std::to_string(sellId); }

// A forecast of the number registerPack will give out next, needed because the parse builds text
// ids before the texts are registered. applyPack corrects the pack if the forecast was wrong;
// without a text manager it is 0.
int32_t DLCHandler::nextStringPack() const {
  Targets t = targets();
  return t.text ? t.text->getRegisteredPackCount() + 1 : 0;
}

void DLCHandler::reloadTexts() {
  Targets t = targets();
  // Setting the language already in use is what makes the text manager read its texts again, now
  // with the packs registered since.
  if (t.text && t.text->getLanguageCode()) t.text->setLanguage(t.text->getLanguageCode());
}

// ---- start-up ---------------------------------------------------------------------------

void DLCHandler::autoInstallPacks() {
  if (directory_.empty()) {
    ZLOG_INFO("content packs: no %s folder, nothing to load", bundle_ ? "baked_dlc" : "Caches");
    return;
  }
  // The order matters: folders are put back before the registry is read, and unlisted packs can be
  // told apart only once the registry is known.
  if (!bundle_) recoverInterruptedInstalls();
  loadInstalledList();
  if (!bundle_) adoptUnlistedPacks();
  packs_.clear();
  sellIds_.clear();
  // A copy, because install adds to the registry and may be called inside the loop.
  const std::vector<int32_t> listed = registry_;
  for (int32_t sellId : listed) {
    if (slotOfSellId(sellId) >= 0) continue;  // listed twice by an older registry
    // The pack count is the position of the slot about to be added, so packs_ and sellIds_ must
    // grow together, even when the pack is null.
    ReferenceCountedPointer<DLCPack> pack(loadPack(getPackCount(), sellId));
    packs_.push_back(pack);
    sellIds_.push_back(sellId);
    if (pack) {
      notePackShape(*pack, sellId);
      continue;
    }
    // The pack keeps its slot, so the packs after it keep the positions (and saved homes
    // their pack objects) of every other start; a bundle pack is installed into it again.
    const int32_t k = sellId - kFirstBundleSellId;
    ReferenceCountedPointer<String> name(!bundle_ && k >= 0 && k < kBundlePackCount ? new String(kBundleArchives[k])
                                                                                     : nullptr);
    ReferenceCountedPointer<String> path(name ? GetBundleResourcePath(name.get()) : nullptr);
    // install answers true on failure, so this branch is the success. The empty slot was added
    // above, which lets install fill it rather than append a new one.
    if (path && !install(path.get(), sellId)) {
      ZLOG_WARN("content pack %d did not load; installed again from the bundle", sellId);
      continue;
    }
    ZLOG_WARN("content pack %d is listed but does not load; its slot is kept empty", sellId);
  }
  if (!bundle_) {
    for (int32_t k = 0; k < kBundlePackCount; ++k) {
      int32_t sellId = kFirstBundleSellId + k;
      ReferenceCountedPointer<String> name(new String(kBundleArchives[k]));
      ReferenceCountedPointer<String> path(GetBundleResourcePath(name.get()));
      // An empty slot counts as present here: its archive has already had its second chance in the
      // loop above.
      if (!path || slotOfSellId(sellId) >= 0) continue;
      ZLOG_INFO("auto-installing DLC pack %s at sellId %d", kBundleArchives[k], sellId);
      bool failed = install(path.get(), sellId);
      ZLOG_INFO("  success = %d", failed ? 0 : 1);
    }
    DLCHandler* baked = fallbackSet_ ? fallback_ : getBakedInstance();
    // The test against this keeps a handler that is its own fallback from calling itself without
    // end.
    if (baked && baked != this) baked->autoInstallPacks();
  }
  for (int32_t p = 0; p < getPackCount(); ++p)
    if (packs_[static_cast<size_t>(p)])
      ZLOG_INFO("content pack %d \"%s\" loaded at position %d from %s", sellIds_[static_cast<size_t>(p)],
              packs_[static_cast<size_t>(p)]->name->toUtf8().c_str(), p, bundle_ ? "baked_dlc" : "Caches");
  // Comes after the last install, since the tables and model ids depend on the final order of the
  // packs.
  registerPackContent();
  reloadTexts();
}

// ---- loading ----------------------------------------------------------------------------

String* DLCHandler::resolvePackPath(DataInputStream* in, String* folder) {
  // The field is consumed whatever the answer, so the next read stays in step. Null stands for an
  // empty, refused or unreadable name alike, and a caller who must tell the end of the data apart
  // asks isEOF.
  ReferenceCountedPointer<String> name(readByteString(in));
  if (!name || name->length() == 0) return nullptr;
  if (!isSafePackPath(name.get())) {
    ZLOG_WARN("content pack: file name \"%s\" leaves the pack folder; taken as no file",
              name->toUtf8().c_str());
    return nullptr;
  }
  if (!folder) return dlcHandOver(name);
  return String::fromUtf8(folder->toUtf8() + "/" + name->toUtf8());
}

DLCPack* DLCHandler::parsePackData(const unsigned char* data, int32_t length, int32_t position,
                                   int32_t stringPack, const std::string& folder) {
  // Four bytes are the least that can hold the version number read first.
  if (!data || length < 4) return nullptr;
  ReferenceCountedPointer<DataInputStream> in(new DataInputStream(new ByteArrayInputStream(data, length)));
  ReferenceCountedPointer<String> dir(String::fromUtf8(folder));
  if (in->readInt() != kPackVersion) return nullptr;
  // From here on the order of the reads is the file format. The holder frees the half-filled pack
  // on each early return, and only a complete one is handed over at the end.
  ReferenceCountedPointer<DLCPack> pack(new DLCPack());
  pack->stringPack = stringPack;
  pack->sellId = in->readInt();
  pack->name = readByteString(in.get());
  if (!pack->name) return nullptr;
  // A missing name is no error, only the end of the data is: textures, models and option files may
  // be left empty.
  auto file = [&](ReferenceCountedPointer<String>& out) {
    out = resolvePackPath(in.get(), dir.get());
    return !in->isEOF();
  };
  if (!file(pack->textureA) || !file(pack->textureB)) return nullptr;
  pack->scrollPeriod = in->readInt();
  if (!file(pack->personModel1) || !file(pack->personModel2) || !file(pack->vehicleModel) ||
      !file(pack->textureC))
    return nullptr;

  int32_t n = 0;
  if (!dlcCount(in.get(), 1, n)) return nullptr;
  // The shorts are read unchecked and the end is tested once afterwards. The count is at most 127,
  // so a cut-off file costs only a few useless reads.
  for (int32_t i = 0; i < n; ++i) pack->actions.push_back(in->readShort());
  if (in->isEOF() || !dlcCount(in.get(), 2, n)) return nullptr;
  // Sized once, before the rows are read: registerPackContent later keeps pointers to these
  // elements, so the vector must not grow or shrink after that.
  pack->objects.resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k)
    if (!pack->objects[static_cast<size_t>(k)].readFromPack(in.get(), position, k, stringPack, dir.get()))
      return nullptr;
  if (!dlcCount(in.get(), 1, n)) return nullptr;
  pack->items.resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k)
    if (!pack->items[static_cast<size_t>(k)].readFromPack(in.get(), position, k, stringPack, dir.get()))
      return nullptr;
  if (!dlcCount(in.get(), 1, n)) return nullptr;
  for (int32_t i = 0; i < n; ++i) pack->walls.push_back(in->readShort());
  if (in->isEOF() || !dlcCount(in.get(), 1, n)) return nullptr;
  for (int32_t i = 0; i < n; ++i) pack->floors.push_back(in->readShort());
  in->readByte();  // the category count: 15 categories follow whatever it says
  if (in->isEOF()) return nullptr;
  for (int32_t c = 0; c < kCategoryCount; ++c) {
    if (!dlcCount(in.get(), 1, n)) return nullptr;
    pack->options[c].resize(static_cast<size_t>(n));
    for (DLCPack::Option& o : pack->options[c]) {
      // Stored as four bytes but kept as 16 bits: 65537 becomes 1.
      o.id = static_cast<int16_t>(in->readInt());
      o.value = in->readInt();
      int32_t files = 0;
      if (!dlcCount(in.get(), 1, files)) return nullptr;
      o.files.resize(static_cast<size_t>(files));
      for (auto& f : o.files)
        if (!file(f)) return nullptr;
    }
  }
  return dlcHandOver(pack);
}

// Does not add the pack to packs_; the caller puts the result into the slot for the position it
// passed.
DLCPack* DLCHandler::loadPack(int32_t position, int32_t sellId) {
  if (directory_.empty()) return nullptr;
  std::string folder = packFolder(sellId);
  std::error_code ec;
  // A linked pack folder is not followed: it could lead anywhere.
  if (std::filesystem::is_symlink(folder, ec) || std::filesystem::is_symlink(folder + "/packdata.bin", ec)) {
    ZLOG_WARN("content pack %d: linked folder or pack data refused", sellId);
    return nullptr;
  }
  auto bytes = host::readWholeFile(folder + "/packdata.bin");
  // The limit also keeps the size well inside the int32_t that parsePackData takes.
  if (!bytes || bytes->size() > kMaxPackDataBytes) return nullptr;
  ReferenceCountedPointer<DLCPack> pack(parsePackData(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                      static_cast<int32_t>(bytes->size()), position,
                                                      nextStringPack(), folder));
  if (!pack) {
    ZLOG_WARN("content pack %d: damaged or unknown pack data", sellId);
    return nullptr;
  }
  // Only now does anything outside the pack change. The parse has no side effects, so a damaged
  // pack leaves no texts, actions or patterns behind.
  applyPack(pack.get(), position, folder);
  return dlcHandOver(pack);
}

void DLCHandler::applyPack(DLCPack* pack, int32_t position, const std::string& folder) {
  Targets t = targets();
  if (t.text) {
    // The texts are numbered by the count of registered files: the parse took the next one.
    int32_t number = t.text->registerPack(String::fromUtf8(folder + "/strings_dlc.bin"));
    // A name id holds the text number in its low 11 bits and the pack number above them. With text
    // 5, pack 3 gives 3 * 2048 + 5 = 6149; if the texts were registered as pack 4, the id becomes
    // 8197.
    if (number != pack->stringPack) {
      for (ObjectDef& d : pack->objects) d.nameId = (d.nameId & 0x7FF) | (number << 11);
      for (ItemDef& d : pack->items) d.nameId = (d.nameId & 0x7FF) | (number << 11);
      pack->stringPack = number;
    }
  }
  if (t.state)
    for (int16_t a : pack->actions) t.state->unlockPackAction(a, position);
  if (t.world) {
    // A pattern the town's catalogue does not have would be listed in the build menu and
    // read past the catalogue's tables: such a row is refused, the rest of the pack kept.
    auto refused = [&](const char* what, size_t row, int16_t pattern) {
      ZLOG_WARN("content pack %d \"%s\": %s row %d holds pattern %d, which the catalogue does not have; row refused",
                pack->sellId, pack->name ? pack->name->toUtf8().c_str() : "", what, static_cast<int32_t>(row),
                pattern);
    };
    for (size_t i = 0; i < pack->walls.size(); ++i)
      if (!t.world->addOwnedWall(pack->walls[i], position)) refused("wall", i, pack->walls[i]);
    for (size_t i = 0; i < pack->floors.size(); ++i)
      if (!t.world->addOwnedFloor(pack->floors[i], position)) refused("floor", i, pack->floors[i]);
  }
}

// Rebuilds both tables from nothing. They hold plain pointers into the packs' vectors and own
// nothing, so this must run again whenever packs_ changes, before anyone looks up an entry.
void DLCHandler::registerPackContent() {
  objectTable_.clear();
  itemTable_.clear();
  for (size_t p = 0; p < packs_.size(); ++p) {
    DLCPack* pack = packs_[p].get();
    if (!pack) {
      // An empty slot holds its objects' and items' places.
      const PackShape shape = shapeOf(sellIds_[p]);
      objectTable_.insert(objectTable_.end(), static_cast<size_t>(shape.objects), nullptr);
      itemTable_.insert(itemTable_.end(), static_cast<size_t>(shape.items), nullptr);
      continue;
    }
    for (ObjectDef& d : pack->objects) {
      // The model id is the table index with the 0x4000 bit set, so object 5 gets 0x4005. The two
      // parts stay separable while the table has no more than 16384 entries.
      d.modelId = static_cast<int16_t>(kModelIdBase | static_cast<int32_t>(objectTable_.size()));
      objectTable_.push_back(&d);
    }
    for (ItemDef& d : pack->items) itemTable_.push_back(&d);
  }
  // The model manager's tables follow the user handler's positions, so the bundle handler, whose
  // start-up runs as well, must not size them by its own count.
  if (!bundle_) ModelManager::getInstance()->createPackAppearances(getPackCount());
}

// ---- lookups ----------------------------------------------------------------------------

DLCPack* DLCHandler::getPack(int32_t position) const {
  return position >= 0 && position < getPackCount() ? packs_[static_cast<size_t>(position)].get() : nullptr;
}

// Goes through getPack, so an empty slot answers -1 although sellIds_ still holds its id.
int32_t DLCHandler::getSellId(int32_t position) const {
  return getPack(position) ? sellIds_[static_cast<size_t>(position)] : -1;
}

String* DLCHandler::getPackName(int32_t position) const {
  DLCPack* p = getPack(position);
  return p ? p->name.get() : nullptr;
}
String* DLCHandler::getPackTextureA(int32_t position) const {
  DLCPack* p = getPack(position);
  return p ? p->textureA.get() : nullptr;
}
String* DLCHandler::getPackTextureB(int32_t position) const {
  DLCPack* p = getPack(position);
  return p ? p->textureB.get() : nullptr;
}
int32_t DLCHandler::getPackScrollPeriod(int32_t position) const {
  DLCPack* p = getPack(position);
  return p ? p->scrollPeriod : 0;
}
String* DLCHandler::getPackTextureC(int32_t position) const {
  DLCPack* p = getPack(position);
  return p ? p->textureC.get() : nullptr;
}
String* DLCHandler::getPackVehicleModel(int32_t position) const {
  DLCPack* p = getPack(position);
  return p ? p->vehicleModel.get() : nullptr;
}

// Finds loaded packs only. Code that must also see an empty slot, to fill it or to avoid adding a
// second one, uses slotOfSellId.
int32_t DLCHandler::indexOfSellId(int32_t sellId) const {
  const int32_t p = slotOfSellId(sellId);
  return getPack(p) ? p : -1;
}

int32_t DLCHandler::slotOfSellId(int32_t sellId) const {
  for (size_t i = 0; i < sellIds_.size(); ++i)
    if (sellIds_[i] == sellId) return static_cast<int32_t>(i);
  return -1;
}

// Answers the pack rather than a position, since a position means something only within its own
// handler. A bundle handler ends the search.
DLCPack* DLCHandler::findPackBySellId(int32_t sellId) const {
  int32_t p = indexOfSellId(sellId);
  if (p >= 0) return getPack(p);
  if (bundle_) return nullptr;
  DLCHandler* other = fallbackSet_ ? fallback_ : getBakedInstance();
  return other && other != this ? other->findPackBySellId(sellId) : nullptr;
}

ObjectDef* DLCHandler::getObject(int32_t k) const {
  return k >= 0 && k < getObjectCount() ? objectTable_[static_cast<size_t>(k)] : nullptr;
}

String* DLCHandler::getObjectModelName(int32_t modelId) const {
  // Clearing the bit turns 0x4005 back into index 5. The bit itself is tested below, because a
  // plain id of 5 would otherwise find the same object.
  ObjectDef* d = getObject(modelId & ~kModelIdBase);
  return (modelId & kModelIdBase) && d ? d->modelFile.get() : nullptr;
}

int32_t DLCHandler::getObjectPackIndex(int32_t modelId) const {
  ObjectDef* d = getObject(modelId & ~kModelIdBase);
  return (modelId & kModelIdBase) && d ? d->pack : -1;
}

ItemDef* DLCHandler::getItem(int32_t k) const {
  return k >= 0 && k < getItemCount() ? itemTable_[static_cast<size_t>(k)] : nullptr;
}

// Answers the object table index, not a model id, of the first object of kind 9 that came with the
// item's pack. Empty entries are passed over.
int32_t DLCHandler::findItemVehicleObject(int32_t k) const {
  ItemDef* item = getItem(k);
  if (!item) return -1;
  for (size_t j = 0; j < objectTable_.size(); ++j)
    if (objectTable_[j] && objectTable_[j]->pack == item->pack && objectTable_[j]->kind == 9)
      return static_cast<int32_t>(j);
  return -1;
}

// ---- appearance options -------------------------------------------------------------------

int32_t DLCHandler::getOptionCount(int32_t c) const {
  int32_t n = 0;
  for (auto& p : packs_)
    if (p) n += p->getOptionCount(c);
  return n;
}

int32_t DLCHandler::getSubOptionCount(int32_t c, int32_t n) const {
  if (c < 0 || c >= kCategoryCount || n < 0) return 0;
  if (DLCPack::isFileCategory(c)) {
    // Option n of every pack; a pack without it adds nothing.
    int32_t sum = 0;
    for (auto& p : packs_)
      if (const DLCPack::Option* o = p ? p->getOption(c, n) : nullptr) sum += static_cast<int32_t>(o->files.size());
    return sum;
  }
  // The packs' options are numbered one after another. With packs of 2 and 3 options, n = 3 passes
  // the first pack as 3 - 2 = 1 and finds option 1 of the second.
  for (auto& p : packs_) {
    if (!p) continue;
    if (n < p->getOptionCount(c)) return static_cast<int32_t>(p->getOption(c, n)->files.size());
    n -= p->getOptionCount(c);
  }
  return 0;
}

// Turns a running number over the packs into the pack's position or, with local, the index inside
// that pack. For counts of 4 and 2, n = 5 leaves 5 - 4 = 1, so the answer is position 1 or index
// 1.
int32_t DLCHandler::locateOption(int32_t c, int32_t n, bool local) const {
  if (c < 0 || c >= kCategoryCount || n < 0) return -1;
  auto walk = [&](bool files) -> int32_t {
    int32_t k = n;
    for (size_t p = 0; p < packs_.size(); ++p) {
      if (!packs_[p]) continue;
      int32_t count = files ? packs_[p]->getCategoryCount(c) : packs_[p]->getOptionCount(c);
      if (k < count) return local ? k : static_cast<int32_t>(p);
      k -= count;
    }
    return -1;
  };
  // File categories are numbered by file first. A number past the last file is tried again from
  // the start as an option number, since walk works on its own copy of n.
  if (DLCPack::isFileCategory(c)) {
    int32_t r = walk(true);
    if (r >= 0) return r;
  }
  return walk(false);
}

// The way back from locateOption's count by category: it adds the counts of the packs before p to
// base. With counts of 4 and 2, p = 1 and base = 1 give 5 again. A p out of range is clamped, and
// empty slots add nothing.
int32_t DLCHandler::getOptionOffset(int32_t c, int32_t p, int32_t base) const {
  int32_t end = std::min<int32_t>(std::max<int32_t>(p, 0), getPackCount());
  for (int32_t i = 0; i < end; ++i)
    if (DLCPack* pack = getPack(i)) base += pack->getCategoryCount(c);
  return base;
}

// ---- badges -------------------------------------------------------------------------------

Image* DLCHandler::getPackTagImage(int32_t sellId) {
  // The search passes to the other handler as a whole, because the image lies in the directory of
  // the handler that has the pack.
  int32_t p = indexOfSellId(sellId);
  if (p >= 0) return loadPackTagImage(p);
  if (bundle_) return nullptr;
  DLCHandler* other = fallbackSet_ ? fallback_ : getBakedInstance();
  return other && other != this ? other->getPackTagImage(sellId) : nullptr;
}

Image* DLCHandler::loadPackTagImage(int32_t position) {
  DLCPack* pack = getPack(position);
  if (!pack) return nullptr;
  // Loaded on first request and then kept by the pack, which owns it; the caller gets a borrowed
  // pointer that lasts as long as the pack holds the image.
  if (!pack->tagImage) {
    std::string path = packFolder(getSellId(position)) + "/tag.png";
    std::error_code ec;
    // is_regular_file follows links and would accept a link to a file, hence the separate test
    // that refuses one.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::is_symlink(path, ec)) return nullptr;
    ReferenceCountedPointer<FileInputStreamIPhone> in(OpenFileStream(String::fromUtf8(path)));
    if (!in) return nullptr;
    ReferenceCountedPointer<Image> image(Image::createImage(in.get()));
    // An empty image marks the file as tried, so a damaged badge is not decoded again on each
    // request.
    if (!image) image = Image::createImage(0, 0);
    pack->tagImage = image;
  }
  return pack->tagImage.get();
}

}  // namespace midp
