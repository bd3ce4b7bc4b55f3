/*
 * Answers the town's questions by passing them on to the pack handler, the model manager, the
 * resource loader, the sound manager, the event tracker and the engine. The pack handler, model
 * manager and loader are looked up at each call, and one set from outside takes precedence over
 * the shared one. Questions that need a missing engine or pack entry get a neutral answer such as
 * null, 0 or -1, or leave the caller's data alone. The object itself keeps little state: the
 * pointers it was given, a fallback loader and one animation player that is made on first use and
 * then reused.
 */
#include "platform/engine/AppWorldServices.h"

#include "bridges/SpywareEventTracker.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/SoundManager.h"
#include "m3g/Mesh.h"
#include "platform/engine/AppEngine.h"

using midp::DLCHandler;
using midp::DLCPack;
using midp::String;

namespace {

// Strings go to the town as new objects (count 0), as its other sources give them.
String* worldCopy(const String* s) { return s ? new String(*s) : nullptr; }

// Null covers an unknown pack as well as a missing option, so the callers need one check only. The
// option is read in place and never released here.
const DLCPack::Option* worldOption(DLCHandler* packs, int32_t sellId, int32_t c, int32_t index) {
  DLCPack* pack = packs->findPackBySellId(sellId);
  return pack ? pack->getOption(c, index) : nullptr;
}

}  // namespace

// Built on the first call and kept until the program exits. It is made with no pack handler of its
// own, so packs() falls back to the user's handler.
AppWorldServices* AppWorldServices::getInstance() {
  static AppWorldServices services;
  return &services;
}

AppWorldServices::AppWorldServices(DLCHandler* packs) : packs_(packs) {}

AppWorldServices::~AppWorldServices() = default;

DLCHandler* AppWorldServices::packs() const { return packs_ ? packs_ : DLCHandler::getInstance(); }

int32_t AppWorldServices::getPackObjectCount() { return packs()->getObjectCount(); }
const ObjectDef* AppWorldServices::getPackObjectDef(int32_t n) { return packs()->getObject(n); }
int32_t AppWorldServices::getPackItemCount() { return packs()->getItemCount(); }
const ItemDef* AppWorldServices::getPackItemDef(int32_t n) { return packs()->getItem(n); }
String* AppWorldServices::getPackName(int32_t pack) { return worldCopy(packs()->getPackName(pack)); }

int32_t AppWorldServices::getPackCarObjectIndex(int32_t packItem) {
  return packs()->findItemVehicleObject(packItem);
}

// The path belongs to the item's pack, not to the item: two items of one pack get the same model
// path. An unknown item gives null.
String* AppWorldServices::getPackItemModelPath(int32_t packItem) {
  const ItemDef* item = packs()->getItem(packItem);
  return item ? worldCopy(packs()->getPackVehicleModel(item->pack)) : nullptr;
}

int32_t AppWorldServices::getPackOptionCount(int32_t category) { return packs()->getOptionCount(category); }

int32_t AppWorldServices::getPackVariantCount(int32_t category, int32_t option) {
  return packs()->getSubOptionCount(category, option);
}

// The same search serves this method and getPackOptionIndex. With false it yields the position
// that getSellId turns into a sell id; with true it yields the option's index. Callers need both
// to name an option, as the sell id alone only finds the pack.
int32_t AppWorldServices::getPackOptionSellId(int32_t category, int32_t k) {
  return packs()->getSellId(packs()->locateOption(category, k, false));
}

int32_t AppWorldServices::getPackOptionIndex(int32_t category, int32_t k) {
  return packs()->locateOption(category, k, true);
}

int32_t AppWorldServices::findPackPosition(int32_t sellId) { return packs()->indexOfSellId(sellId); }

int32_t AppWorldServices::findPackOptionPosition(int32_t category, int32_t sellId, int32_t index) {
  int32_t p = packs()->indexOfSellId(sellId);
  // An unknown sell id stops here with -1, before its negative position could be used to work out
  // an offset.
  return p < 0 ? -1 : packs()->getOptionOffset(category, p, index);
}

int32_t AppWorldServices::getPackOptionNameId(int32_t sellId, int32_t category, int32_t index) {
  const DLCPack::Option* o = worldOption(packs(), sellId, category, index);
  return o ? o->id : -1;
}

// A missing option answers 0, which looks the same as a stored value of 0. Where the difference
// matters, getPackOptionNameId answers -1 for a missing option.
int32_t AppWorldServices::getPackOptionValue(int32_t sellId, int32_t category, int32_t index) {
  const DLCPack::Option* o = worldOption(packs(), sellId, category, index);
  return o ? o->value : 0;
}

String* AppWorldServices::getPackVariantFile(int32_t sellId, int32_t category, int32_t option,
                                             int32_t variant) {
  const DLCPack::Option* o = worldOption(packs(), sellId, category, option);
  // The range is checked while variant is still signed, because a negative number cast to size_t
  // would become a huge index. With three files, variants 0 to 2 pass.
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

// ---- model manager, resources, sound and the application's place --------------------

midp::ModelManager* AppWorldServices::models() const {
  return models_ ? models_ : midp::ModelManager::getInstance();
}

// The order is the loader that was set, then the engine's, then one of our own. The choice is made
// anew at each call, so the engine's loader takes over from our own once it exists. The caller
// must not delete the result.
midp::ResourceLoader* AppWorldServices::loader() {
  if (loader_) return loader_;
  AppEngine* engine = AppEngine::getInstance();
  if (engine && engine->getResourceLoader()) return engine->getResourceLoader();
  if (!ownLoader_) ownLoader_ = std::make_unique<midp::ResourceLoader>();
  return ownLoader_.get();
}

midp::Appearance* AppWorldServices::getSharedAppearance(int32_t slot) { return models()->getAppearance(slot); }

bool AppWorldServices::computeMeshBounds(midp::Node* mesh, int32_t* bounds6) {
  midp::Mesh* m = midp::Mesh::cast(mesh);
  // A node that is no mesh gives false and leaves bounds6 untouched, so the result must be checked
  // before the bounds are read.
  if (!m || !bounds6) return false;
  midp::ModelManager::computeMeshBounds(bounds6, m);
  return true;
}

midp::ReferenceCountedPointer<midp::Node> AppWorldServices::loadSceneNode(int32_t resourceId) {
  // The loader hands over its one reference.
  midp::Node* node = loader()->loadNode(resourceId);
  midp::ReferenceCountedPointer<midp::Node> held(node);
  // Released only after held has taken its own reference; the other way round, the node's count
  // would reach zero and held would point to a destroyed node.
  if (node) node->release();
  return held;
}

void AppWorldServices::bindAppearances(midp::Node* tree, int32_t index) { models()->bindAppearances(tree, index); }
// This call and tintTree are static in the model manager, so a manager given to setModelManager
// has no effect on them.
void AppWorldServices::prepareTree(midp::Node* tree) { midp::ModelManager::prepareTree(tree); }
void AppWorldServices::tintTree(midp::Node* tree, int32_t rgb) { midp::ModelManager::tintTree(tree, rgb); }
void AppWorldServices::setFogRange(float near, float far) { models()->setFogRange(near, far); }
void AppWorldServices::setFogColor(int32_t rgb) { models()->setFogColor(rgb); }
void AppWorldServices::setNightMode(bool night) { models()->setNightMode(night); }
void AppWorldServices::updatePackTextures(int32_t elapsedMs) { models()->updatePackTextures(elapsedMs); }
void AppWorldServices::animateTextures(int32_t elapsedMs) { models()->animateTextures(elapsedMs); }

void AppWorldServices::playTownAnimation(midp::Node* target, int32_t animation, int32_t flags) {
  AppEngine* engine = AppEngine::getInstance();
  if (!townAnimation_) {
    // Without the engine's 3D data the request is dropped and no player is kept, so the next call
    // tries again.
    if (!engine || !engine->get3DData()) return;
    townAnimation_ = new midp::AnimPlayer3D(engine->get3DData());
  }
  townAnimation_->setTarget(target);
  townAnimation_->play(animation, flags);
}

void AppWorldServices::updateTownAnimation(int32_t elapsedMs) {
  // stopTownAnimation keeps the player and clears only its target, so updates do nothing until the
  // next play sets a new one.
  if (townAnimation_ && townAnimation_->getTarget()) townAnimation_->update(elapsedMs);
}

void AppWorldServices::stopTownAnimation() {
  if (townAnimation_) townAnimation_->setTarget(nullptr);
}

// Each pointer must lead to three floats. They are read only when there is a sound manager;
// otherwise the call does nothing.
void AppWorldServices::setListener(const float* p, const float* v, const float* f, const float* u) {
  AppEngine* engine = AppEngine::getInstance();
  if (midp::SoundManager* sound = engine ? engine->getSoundManager() : nullptr)
    sound->setListener(p[0], p[1], p[2], v[0], v[1], v[2], f[0], f[1], f[2], u[0], u[1], u[2]);
}

int32_t AppWorldServices::getAppCurrentHouse() {
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->getCurrentHouse() : 0;
}

int32_t AppWorldServices::getOutdoorLocation() {
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->getOutdoorLocation() : -1;
}

// r needs room for five values. Without an engine none of them is written, so the caller should
// fill in defaults first.
void AppWorldServices::getReturnPoint(int32_t* r) {
  AppEngine* engine = AppEngine::getInstance();
  if (!engine) return;
  r[0] = engine->getReturnX(), r[1] = engine->getReturnY();
  r[2] = engine->getReturnTargetX(), r[3] = engine->getReturnTargetY(), r[4] = engine->getReturnTargetId();
}

void AppWorldServices::clearReturnPoint() {
  if (AppEngine* engine = AppEngine::getInstance()) engine->saveReturnPoint(nullptr);
}

// Without an engine the base class supplies the number, so the town can still draw one.
int32_t AppWorldServices::randomPercent() {
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->randomPercent() : WorldServices::randomPercent();
}

// The tracking calls here and below do not go through the engine, so they are passed on even when
// there is none.
void AppWorldServices::trackObjectPlaced(int32_t type) { SpywareEventTracker::getInstance()->trackObjectPlaced(type); }

void AppWorldServices::trackFloorBought(int32_t pattern) {
  SpywareEventTracker::getInstance()->trackFloorBought(pattern);
}

void AppWorldServices::trackWallpaperBought(int32_t pattern) {
  SpywareEventTracker::getInstance()->trackWallpaperBought(pattern);
}
