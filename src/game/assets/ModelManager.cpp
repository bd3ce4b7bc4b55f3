/*
 * Keeps tables of ready-made appearances (shared, one per person, one per content pack) and
 * exchanges the appearances of loaded models for entries of them. The user id of a submesh's
 * appearance picks the entry, and binding stamps that id on the entry, which the replace methods
 * later match against. Pack tables are copied from the shared one, so the shared table has to
 * exist first. Other methods walk a node tree to tint, measure or prepare its meshes, or compute
 * matrices. The release empties the tables, and the next appearance getter builds the shared and
 * person tables again.
 */
#include "game/assets/ModelManager.h"

#include <algorithm>
#include <cmath>

#include "game/assets/DLCHandler.h"
#include "game/assets/ResourceLoader.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"
#include "platform/engine/AppEngine.h"

namespace midp {

namespace {

// Compositing modes of the tables, in the order they are made.
enum MmBlend {
  // The value is an index into kModes in createAppearances(), so both lists need the same order:
  // kCutout is 3, the row with threshold 0.75.
  kOpaque,
  kBlend,
  kBlendNoDepth,
  kCutout,
  kAdditive,
  kMultiply,
  kDepthOnly,
  kOverlay,
  kBackdrop
};
// kCullDefault means no polygon mode object, which leaves M3G's default of culling back faces.
enum MmCull { kCullDefault, kCullFront, kCullNone };
enum MmTexture { kNoTexture, kShadows, kTazlet, kTazletCopy, kMarkers };

// copyOf names a slot, not a row. The fields after it are all set again on a copy, so changing a
// source row does not change the blend, cull, layer, fog or first texture of its copies.
struct MmSharedRow {
  int8_t slot;
  int8_t copyOf;  // -1: new
  int8_t blend;
  int8_t cull;
  int8_t layer;
  bool fog;
  int8_t texture;
};

// Listed so that every copy comes after the slot it copies is complete.
constexpr MmSharedRow kSharedRows[] = {
    {0, -1, kOpaque, kCullDefault, 0, true, kNoTexture},
    {1, 0, kOpaque, kCullDefault, 0, true, kNoTexture},
    {45, 1, kOpaque, kCullDefault, 0, true, kNoTexture},
    {2, 45, kBlend, kCullDefault, 4, true, kNoTexture},
    {43, 2, kBlend, kCullDefault, 4, true, kNoTexture},
    {44, 43, kBlend, kCullDefault, 1, true, kNoTexture},
    {3, -1, kOpaque, kCullDefault, 0, false, kNoTexture},
    {4, 3, kOpaque, kCullDefault, 0, false, kNoTexture},
    {5, -1, kBlend, kCullNone, 7, false, kNoTexture},
    {6, -1, kCutout, kCullNone, 7, false, kNoTexture},
    {7, -1, kAdditive, kCullNone, 9, false, kNoTexture},
    {8, -1, kMultiply, kCullNone, 2, false, kNoTexture},
    {11, -1, kOpaque, kCullDefault, 0, true, kNoTexture},
    {12, -1, kBlend, kCullNone, 7, true, kNoTexture},
    {13, -1, kAdditive, kCullNone, 9, false, kNoTexture},
    {14, -1, kCutout, kCullNone, 7, true, kNoTexture},
    {15, -1, kBlend, kCullNone, 7, true, kNoTexture},
    {16, -1, kOpaque, kCullDefault, 0, true, kNoTexture},
    {17, -1, kBlend, kCullNone, 7, true, kNoTexture},
    {18, -1, kCutout, kCullNone, 7, true, kNoTexture},
    {19, -1, kAdditive, kCullNone, 9, true, kNoTexture},
    {20, -1, kOpaque, kCullDefault, -4, true, kNoTexture},
    {21, -1, kBackdrop, kCullNone, -3, true, kNoTexture},
    {22, -1, kBackdrop, kCullNone, -2, true, kNoTexture},
    {23, -1, kBackdrop, kCullNone, -1, true, kNoTexture},
    {25, -1, kBlendNoDepth, kCullDefault, 2, false, kShadows},
    {26, 25, kBlendNoDepth, kCullNone, 3, false, kShadows},
    {27, -1, kOpaque, kCullDefault, 0, false, kNoTexture},
    {28, -1, kAdditive, kCullNone, 9, false, kNoTexture},
    {29, -1, kCutout, kCullDefault, 7, false, kNoTexture},
    {30, -1, kBlend, kCullDefault, 7, false, kNoTexture},
    {31, -1, kBlend, kCullDefault, 7, false, kNoTexture},
    {32, -1, kBlend, kCullFront, 3, false, kNoTexture},
    {33, -1, kBlend, kCullDefault, 7, false, kNoTexture},
    {34, -1, kBlend, kCullFront, 3, false, kNoTexture},
    {35, -1, kOpaque, kCullDefault, 0, false, kNoTexture},
    {36, -1, kOpaque, kCullFront, 0, false, kNoTexture},
    {37, -1, kOverlay, kCullDefault, -2, false, kNoTexture},
    {38, -1, kBlend, kCullDefault, 10, false, kNoTexture},
    {39, -1, kDepthOnly, kCullDefault, -1, false, kNoTexture},
    {40, -1, kOpaque, kCullDefault, 0, false, kTazlet},
    {41, -1, kAdditive, kCullDefault, 9, false, kTazletCopy},
    {42, -1, kAdditive, kCullNone, 9, false, kNoTexture},
    {46, -1, kAdditive, kCullNone, 9, false, kNoTexture},
    {47, -1, kCutout, kCullNone, 9, false, kNoTexture},
    {48, -1, kAdditive, kCullDefault, 9, false, kMarkers},
    {49, -1, kOpaque, kCullDefault, 0, false, kNoTexture},
    {50, -1, kOpaque, kCullDefault, 0, false, kNoTexture},
    {51, -1, kOpaque, kCullDefault, 0, false, kNoTexture},
    {52, -1, kAdditive, kCullNone, 9, false, kNoTexture},
    {53, -1, kOpaque, kCullDefault, 0, true, kNoTexture},
    {54, -1, kBlend, kCullNone, 8, true, kNoTexture},
    {56, -1, kOpaque, kCullNone, 0, false, kNoTexture},
    {55, 56, kOpaque, kCullNone, 0, false, kNoTexture},
};

struct MmPersonRow {
  int8_t slot;
  int8_t copyOf;
  int8_t blend;
  int8_t cull;
  int8_t layer;
};

// Slots 10 to 19 are the mirror side of 0 to 9 in the same order, which Model::assembleZibForMKZ()
// relies on when it adds 10. They cull front faces, except 14, 15 and 19, which cull nothing and
// drop from layer 5 to 3. Slot 13 copies 12 rather than 3. A copy has to follow its source.
constexpr MmPersonRow kPersonRows[] = {
    {0, -1, kOpaque, kCullDefault, 0}, {1, -1, kCutout, kCullDefault, 7}, {2, -1, kOpaque, kCullDefault, 0},
    {3, 2, kOpaque, kCullDefault, 0},  {4, -1, kBlend, kCullNone, 5},     {5, -1, kCutout, kCullNone, 5},
    {6, -1, kOpaque, kCullDefault, 0}, {7, -1, kOpaque, kCullDefault, 0}, {8, -1, kOpaque, kCullDefault, 0},
    {9, -1, kCutout, kCullNone, 5},    {10, 0, kOpaque, kCullFront, 0},   {11, 1, kCutout, kCullFront, 7},
    {12, 2, kOpaque, kCullFront, 0},   {13, 12, kOpaque, kCullFront, 0},  {14, 4, kBlend, kCullNone, 3},
    {15, 5, kCutout, kCullNone, 3},    {16, 6, kOpaque, kCullFront, 0},   {17, 7, kOpaque, kCullFront, 0},
    {18, 8, kOpaque, kCullFront, 0},   {19, 9, kCutout, kCullNone, 3},
};

constexpr int8_t kPackSources[ModelManager::kPackSlots] = {3, 4, 5, 6, 7, 8, 3, 6, 7, 3, 5};
// Shared slots whose meshes keep their own colour in tint().
constexpr int32_t kTintExcluded[] = {4, 7, 8, 13, 19, 25, 28, 40, 41, 42, 48, 49, 50};

bool mmIsGroup(Node* n) {
  if (!n) return false;
  const int32_t t = n->getType();
  return t == Object3D::TYPE_GROUP || t == Object3D::TYPE_WORLD;
}

Appearance* mmDuplicate(Appearance* a) { return Appearance::cast(a->duplicate()); }

template <class T>
ReferenceCountedPointer<T> mmAdopt(T* p) {
  ReferenceCountedPointer<T> held(p);
  if (p) p->release();  // the caller's reference now lives in held
  return held;
}

}  // namespace

ModelManager* ModelManager::getInstance() {
  static ModelManager manager;
  return &manager;
}

ModelManager::ModelManager() = default;

// Only the fallback loader made in loader() belongs to the manager; loader_ and the engine's are
// left alone.
ModelManager::~ModelManager() {
  releaseResources();
  delete ownLoader_;
}

// From this call on the given pointers replace the engine's, even when they are null; the flag is
// what tells a null source from one that was not set.
void ModelManager::setGameSources(ZibState* state, ZibWorld* world) {
  state_ = state;
  world_ = world;
  sourcesSet_ = true;
}

ZibState* ModelManager::zibState() const {
  if (sourcesSet_) return state_;
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->getZibState() : nullptr;
}

String* ModelManager::getTownMapCarModelName(int32_t person) const {
  ZibState* state = zibState();
  return state ? state->getTownMapCarModelName(person) : nullptr;
}

ZibWorld* ModelManager::zibWorld() const {
  if (sourcesSet_) return world_;
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->getZibWorld() : nullptr;
}

// Tries a loader that was set, then the engine's, then one of its own, which is made once and
// kept.
ResourceLoader* ModelManager::loader() {
  if (loader_) return loader_;
  AppEngine* engine = AppEngine::getInstance();
  if (engine && engine->getResourceLoader()) return engine->getResourceLoader();
  if (!ownLoader_) ownLoader_ = new ResourceLoader();
  return ownLoader_;
}

Texture2D* ModelManager::loadStandardTexture(int32_t id) {
  Texture2D* t = loader()->loadTexture(id);
  if (t) t->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  return t;
}

// ---- appearance tables ------------------------------------------------------------------

void ModelManager::createAppearances() {
  ZibState* state = zibState();
  createAppearances(state ? state->getZibCount() : 0);
}

void ModelManager::createAppearances(int32_t personCount) {
  if (!appearances_.empty()) return;
  if (personCount < 0) personCount = 0;
  appearances_.assign(kSharedSlots, nullptr);
  zibAppearances_.assign(static_cast<size_t>(personCount), {});
  zibTextureNames_.assign(static_cast<size_t>(personCount), {});
  eyeOverrideNames_.assign(static_cast<size_t>(personCount), nullptr);

  ReferenceCountedPointer<CompositingMode> modes[9];
  struct ModeRow {
    int32_t blending;
    float threshold;
    bool depthTest, depthWrite, colorWrite, alphaWrite;
  };
  // Row 6 writes depth and no colour, so what it covers hides later meshes without being seen;
  // rows 7 and 8 skip the depth test and so draw over whatever came before.
  static constexpr ModeRow kModes[9] = {
      {CompositingMode::REPLACE, 0.0f, true, true, true, true},
      {CompositingMode::ALPHA, 0.0f, true, true, true, true},
      {CompositingMode::ALPHA, 0.0f, true, false, true, true},
      {CompositingMode::ALPHA, 0.75f, true, true, true, true},
      {CompositingMode::ALPHA_ADD, 0.0f, true, false, true, true},
      {CompositingMode::MODULATE, 0.0f, true, false, true, false},
      {CompositingMode::REPLACE, 0.0f, true, true, false, false},
      {CompositingMode::REPLACE, 0.0f, false, false, true, true},
      {CompositingMode::ALPHA, 0.0f, false, false, true, false},
  };
  for (int i = 0; i < 9; ++i) {
    auto* m = new CompositingMode();
    m->setBlending(kModes[i].blending);
    m->setAlphaThreshold(kModes[i].threshold);
    m->setDepthTestEnable(kModes[i].depthTest);
    m->setDepthWriteEnable(kModes[i].depthWrite);
    m->setColorWriteEnable(kModes[i].colorWrite);
    m->setAlphaWriteEnable(kModes[i].alphaWrite);
    modes[i] = m;
  }
  ReferenceCountedPointer<PolygonMode> cullFront(new PolygonMode());
  cullFront->setCulling(PolygonMode::CULL_FRONT);
  ReferenceCountedPointer<PolygonMode> cullNone(new PolygonMode());
  cullNone->setCulling(PolygonMode::CULL_NONE);
  auto polygonMode = [&](int cull) -> PolygonMode* {
    return cull == kCullFront ? cullFront.get() : cull == kCullNone ? cullNone.get() : nullptr;
  };

  // One fog object serves every fogged slot, so setFogColor() and setFogRange() reach all models
  // bound to those slots without touching them again.
  fog_ = new Fog();
  fog_->setColor(0x8CBAF2);
  fog_->setLinear(800.0f, 1500.0f);

  ReferenceCountedPointer<Texture2D> shadows = mmAdopt(loadStandardTexture(282));
  ReferenceCountedPointer<Texture2D> tazlet = mmAdopt(loadStandardTexture(255));
  ReferenceCountedPointer<Texture2D> tazletCopy;
  // A second texture over the same image lets slot 41 keep its own texture transform, apart from
  // the one of slot 40.
  if (tazlet) {
    tazletCopy = new Texture2D(tazlet->getImage());
    tazletCopy->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  }
  ReferenceCountedPointer<Texture2D> markers = mmAdopt(loadStandardTexture(248));
  Texture2D* textures[5] = {nullptr, shadows.get(), tazlet.get(), tazletCopy.get(), markers.get()};

  for (const MmSharedRow& row : kSharedRows) {
    // The source slot must already be filled, which the row order ensures: slot 2 copies 45, which
    // copied 1, which copied 0.
    Appearance* a = row.copyOf < 0 ? new Appearance() : mmDuplicate(appearances_[row.copyOf].get());
    a->setCompositingMode(modes[row.blend].get());
    a->setPolygonMode(polygonMode(row.cull));
    a->setLayer(row.layer);
    a->setFog(row.fog ? fog_.get() : nullptr);
    a->setTexture(0, textures[row.texture]);
    appearances_[row.slot] = a;
  }
  for (auto& table : zibAppearances_) {
    for (const MmPersonRow& row : kPersonRows) {
      Appearance* a = row.copyOf < 0 ? new Appearance() : mmDuplicate(table[row.copyOf].get());
      a->setCompositingMode(modes[row.blend].get());
      a->setPolygonMode(polygonMode(row.cull));
      a->setLayer(row.layer);
      // Id 49 is the one that bindingSlotOf() sends to person slot 3. Setting it up front gives
      // the slot an id before any mesh is bound to it, so replaceZibAppearance() does not turn it
      // away.
      if (row.slot == 3) a->setUserID(49);
      table[row.slot] = a;
    }
  }
}

void ModelManager::createPackAppearances() {
  DLCHandler* packs = this->packs();
  createPackAppearances(packs ? packs->getPackCount() : 0);
}

void ModelManager::createPackAppearances(int32_t packCount) {
  // The pack entries are duplicates of shared slots, so nothing can be made before
  // createAppearances() has run.
  if (appearances_.empty()) return;
  if (packCount < 0) packCount = 0;
  if (static_cast<size_t>(packCount) != packAppearances_.size()) {
    packAppearances_.clear();
    packAppearances_.resize(static_cast<size_t>(packCount));
    packTextureClocks_.assign(static_cast<size_t>(packCount), 0);
    for (auto& table : packAppearances_) {
      for (int32_t s = 0; s < kPackSlots; ++s) table[s] = mmDuplicate(appearances_[kPackSources[s]].get());
      table[7]->setLayer(6);
    }
  }
  // The copies carry the shared slots' textures (the object atlas in a house): the
  // current set's pack textures go on again, also on a pack that just filled its slot.
  if (worldTextureSet_ == 3 || worldTextureSet_ == 4)
    for (size_t p = 0; p < packAppearances_.size(); ++p) setPackTextures(p, worldTextureSet_);
}

// The table is built on demand, so a call after releaseResources() works with a new set. Slots
// without a row, such as 9, 10 and 24, give null like a slot out of range.
Appearance* ModelManager::getAppearance(int32_t slot) {
  createAppearances();
  return slot >= 0 && slot < kSharedSlots ? appearances_[slot].get() : nullptr;
}

Appearance* ModelManager::getZibAppearance(int32_t slot, int32_t person) {
  createAppearances();
  if (person < 0 || person >= getPersonTableCount() || slot < 0 || slot >= kPersonSlots) return nullptr;
  return zibAppearances_[person][slot].get();
}

Appearance* ModelManager::getPackAppearance(int32_t slot, int32_t pack) {
  createAppearances();
  if (pack < 0 || pack >= getPackAppearanceCount() || slot < 0 || slot >= kPackSlots) return nullptr;
  return packAppearances_[pack][slot].get();
}

int32_t ModelManager::getPackTextureClock(int32_t pack) const {
  return pack >= 0 && static_cast<size_t>(pack) < packTextureClocks_.size() ? packTextureClocks_[pack] : 0;
}

// ---- fog and night mode -----------------------------------------------------------------

void ModelManager::setFogColor(int32_t rgb) {
  // Before the tables exist there is no fog to change, and the build starts from its own colour
  // and range, so values set too early have no effect.
  if (fog_) fog_->setColor(rgb);
}

void ModelManager::setFogRange(float near, float far) {
  if (fog_) fog_->setLinear(near, far);
}

Image2D* ModelManager::getGarageEnvMap() {
  // A bundle without the maps is not remembered as loaded: a later bundle that has them
  // (or the release of this one) brings them in.
  if (!envMapsLoaded_) {
    envMapDay_ = mmAdopt(loader()->loadImage2D(245));
    envMapNight_ = mmAdopt(loader()->loadImage2D(246));
    envMapsLoaded_ = envMapDay_ && envMapNight_;
  }
  return nightMode_ ? envMapNight_.get() : envMapDay_.get();
}

// The image is exchanged inside the existing textures, so bound models follow without being bound
// again. Pack slot 9 and shared slot 55 are the entries for ids 109 and 92, to which
// setEnvMapTexture() gives its texture in unit 1.
void ModelManager::setNightMode(bool night) {
  if (night == nightMode_) return;
  nightMode_ = night;
  Image2D* image = getGarageEnvMap();
  for (auto& table : packAppearances_) {
    if (Texture2D* t = table[9] ? table[9]->getTexture(1) : nullptr) t->setImage(image);
  }
  if (!appearances_.empty() && appearances_[55]) {
    if (Texture2D* t = appearances_[55]->getTexture(1)) t->setImage(image);
  }
}

// ---- binding and tinting ----------------------------------------------------------------

void ModelManager::bindingSlotOf(int32_t id, int32_t& table, int32_t& slot) {
  // Maps an appearance's user id to a table (0 shared, 1 person, 2 pack) and a slot in it. Each
  // array covers one run of ids, indexed by the id minus the run's start: 91 gives k90[1], shared
  // slot 41, and 104 gives k100[4], pack slot 3.
  static constexpr int8_t k29[] = {4, -1, 5, 7, 6, 8};  // 29..34, 30 names no slot
  static constexpr int8_t k35[] = {25, 27, 28, 29, 30};
  static constexpr int8_t k40[] = {0, 2, 4, 5, 6, 7, 8, 1, 9, 3};
  static constexpr int8_t k51[] = {43, 45, 48, 49, 46, 47, 44, 50};
  static constexpr int8_t k65[] = {42, 52, 53, 54};
  static constexpr int8_t k71[] = {16, 18, 19, 17, 20, 21, 22, 23};
  static constexpr int8_t k80[] = {35, 31, 33, 39, 37, 38, 51};
  static constexpr int8_t k90[] = {40, 41, 55, 56};
  static constexpr int8_t k100[] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10};
  // The answer for ids outside the runs, such as 50 or 70, and for id 30, whose -1 leaves it in
  // place.
  table = 0;
  slot = 3;
  if (id >= 29 && id <= 34) {
    if (k29[id - 29] >= 0) slot = k29[id - 29];
  } else if (id >= 35 && id <= 39) {
    slot = k35[id - 35];
  } else if (id >= 40 && id <= 49) {
    table = 1;
    slot = k40[id - 40];
  } else if (id >= 51 && id <= 58) {
    slot = k51[id - 51];
  } else if (id >= 60 && id <= 64) {
    slot = 11 + (id - 60);
  } else if (id >= 65 && id <= 68) {
    slot = k65[id - 65];
  } else if (id >= 71 && id <= 78) {
    slot = k71[id - 71];
  } else if (id >= 80 && id <= 86) {
    slot = k80[id - 80];
  } else if (id >= 90 && id <= 93) {
    slot = k90[id - 90];
  } else if (id >= 100 && id <= 110) {
    table = 2;
    slot = k100[id - 100];
  }
}

void ModelManager::bindAppearances(Node* tree, int32_t index) {
  createAppearances();
  bindTree(tree, index);
}

// index is a person for table 1, a pack for table 2 and unused for the shared table. An id of 42
// with index 2 takes slot 4 of person 2. When no such table or slot exists, the submesh is left
// with a null appearance.
void ModelManager::bindTree(Node* node, int32_t index) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) bindTree(g->getChild(i), index);
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
    Appearance* a = mesh->getAppearance(i);
    Appearance* chosen = nullptr;
    if (!a) {
      chosen = getAppearance(3);
    } else {
      int32_t table = 0, slot = 3;
      bindingSlotOf(a->getUserID(), table, slot);
      chosen = table == 1   ? getZibAppearance(slot, index)
               : table == 2 ? getPackAppearance(slot, index)
                            : getAppearance(slot);
      // The entry takes over the id it was chosen by. The replace methods find submeshes by it,
      // and binding the same tree again leads to the same slot.
      if (chosen) chosen->setUserID(a->getUserID());
    }
    mesh->setAppearance(i, chosen);
  }
  if (SkinnedMesh* skinned = SkinnedMesh::cast(node)) bindTree(skinned->getSkeleton(), index);
}

// Matches by user id and not by pointer, so entries from different tables that carry the same id
// are all exchanged.
void ModelManager::replaceAppearanceInTree(Node* node, int32_t userId, Appearance* replacement) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i)
      replaceAppearanceInTree(g->getChild(i), userId, replacement);
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
    Appearance* a = mesh->getAppearance(i);
    if (a && a->getUserID() == userId) mesh->setAppearance(i, replacement);
  }
  if (SkinnedMesh* skinned = SkinnedMesh::cast(node))
    replaceAppearanceInTree(skinned->getSkeleton(), userId, replacement);
}

void ModelManager::replaceAppearance(Node* tree, int32_t fromSlot, int32_t toSlot) {
  Appearance* from = getAppearance(fromSlot);
  if (!from) return;
  replaceAppearanceInTree(tree, from->getUserID(), getAppearance(toSlot));
}

void ModelManager::replaceZibAppearance(Node* tree, int32_t fromSlot, int32_t toSlot, int32_t person) {
  Appearance* from = getZibAppearance(fromSlot, person);
  // Id 0 means nothing was bound to the slot yet. Searching for it would hit each appearance in
  // the tree that has no id.
  if (!from || from->getUserID() == 0) return;
  replaceAppearanceInTree(tree, from->getUserID(), getZibAppearance(toSlot, person));
}

void ModelManager::setAppearanceInTree(Node* node, Appearance* appearance) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) setAppearanceInTree(g->getChild(i), appearance);
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) mesh->setAppearance(i, appearance);
  if (SkinnedMesh* skinned = SkinnedMesh::cast(node)) setAppearanceInTree(skinned->getSkeleton(), appearance);
}

// Compares pointers. A null appearance can match a slot that no row fills, such as 9, so tint()
// checks for null itself.
int32_t ModelManager::firstSharedSlotOf(Appearance* appearance) const {
  for (size_t s = 0; s < appearances_.size(); ++s)
    if (appearances_[s].get() == appearance) return static_cast<int32_t>(s);
  return -1;
}

void ModelManager::tintTree(Node* tree, int32_t rgb) { getInstance()->tint(tree, rgb); }

// The first submesh alone decides whether a mesh is tinted, because the colour belongs to the
// vertex buffer and so to all submeshes at once.
void ModelManager::tint(Node* node, int32_t rgb) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) tint(g->getChild(i), rgb);
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  Appearance* a = mesh->getSubmeshCount() > 0 ? mesh->getAppearance(0) : nullptr;
  // Id 110 leads to pack slot 10, which a search of the shared table cannot recognise, so it is
  // tested by id.
  bool excluded = a && a->getUserID() == 110;
  const int32_t k = firstSharedSlotOf(a);
  for (int32_t slot : kTintExcluded) excluded = excluded || (a && k == slot);
  VertexBuffer* vb = mesh->getVertexBuffer();
  if (!excluded && vb) {
    const uint32_t old = static_cast<uint32_t>(vb->getDefaultColor());
    // The alpha byte stays: 0x80FFFFFF tinted with 0x102030 becomes 0x80102030.
    vb->setDefaultColor(static_cast<int32_t>((static_cast<uint32_t>(rgb) & 0xFFFFFFu) | (old & 0xFF000000u)));
  }
  if (SkinnedMesh* skinned = SkinnedMesh::cast(node)) tint(skinned->getSkeleton(), rgb);
}

// Works on bound trees: ids 109 and 92 belong to pack slot 9 and shared slot 55, so a texture set
// through one model's submesh shows on every model bound to the same entry.
void ModelManager::setEnvMapTexture(Node* node, Texture2D* texture) {
  if (!node) return;
  if (Mesh* mesh = Mesh::cast(node)) {
    bool any = false;
    for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
      Appearance* a = mesh->getAppearance(i);
      if (a && (a->getUserID() == 109 || a->getUserID() == 92)) {
        a->setTexture(1, texture);
        any = true;
      }
    }
    VertexBuffer* vb = mesh->getVertexBuffer();
    VertexArray* colors = vb ? vb->getColors() : nullptr;
    // Byte colours are reused as coordinates of texture unit 1. With scale 2/255 and bias 1/255,
    // -128 becomes -1 and 127 becomes 1.
    if (any && colors && colors->getComponentType() == 1) {
      const float bias[3] = {0.003921569f, 0.003921569f, 0.003921569f};
      vb->setTexCoords(1, colors, bias, 0.007843138f);
    }
    return;
  }
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr)
    for (int32_t i = 0; i < g->getChildCount(); ++i) setEnvMapTexture(g->getChild(i), texture);
}

// ---- tree operations --------------------------------------------------------------------

void ModelManager::computeMeshBounds(int32_t* bounds, Mesh* mesh) {
  // Lowest x, y, z go to entries 0 to 2 and highest to 3 to 5, in 16.16 fixed point. Zeroing first
  // gives a mesh without vertices a box of zero size at its origin.
  for (int i = 0; i < 6; ++i) bounds[i] = 0;
  VertexBuffer* vb = mesh ? mesh->getVertexBuffer() : nullptr;
  if (!vb) return;
  // Scale, then the bias for x, y and z, which turn stored values into positions: 100 with scale
  // 0.5 and bias 10 is 60, or 3932160 in fixed point.
  float sb[4] = {1.0f, 0.0f, 0.0f, 0.0f};
  VertexArray* positions = vb->getPositionsRaw(sb);
  if (!positions) return;
  const int32_t n = positions->getVertexCount();
  const int32_t cc = positions->getComponentCount();
  if (n <= 0 || cc < 1) return;
  std::vector<float> p(static_cast<size_t>(n) * cc);
  positions->getFloats(0, n, p.data());
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int32_t i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) {
      const float v = sb[0] * (k < cc ? p[static_cast<size_t>(i) * cc + k] : 0.0f) + sb[k + 1];
      if (i == 0 || v < lo[k]) lo[k] = v;
      if (i == 0 || v > hi[k]) hi[k] = v;
    }
  }
  for (int k = 0; k < 3; ++k) {
    bounds[k] = static_cast<int32_t>(lo[k] * 65536.0f);
    bounds[k + 3] = static_cast<int32_t>(hi[k] * 65536.0f);
  }
}

namespace {

// Only widens bounds, so the starting values come from the caller. A mesh without vertices still
// counts with its origin.
void mmSceneBounds(int32_t* bounds, Node* node, Node* root) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) mmSceneBounds(bounds, g->getChild(i), root);
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  int32_t own[6];
  ModelManager::computeMeshBounds(own, mesh);
  ReferenceCountedPointer<Transform> t(new Transform());
  mesh->getTransformTo(root, t.get());
  // All eight corners of the mesh's box: under a turn any of them may be the one that
  // reaches furthest along an axis of the root.
  array<int32_t> v(32);
  // The bits of c choose the side on each axis: c = 5 takes the highest x, the lowest y and the
  // highest z.
  for (int32_t c = 0; c < 8; ++c) {
    v[4 * c] = own[(c & 1) ? 3 : 0];
    v[4 * c + 1] = own[(c & 2) ? 4 : 1];
    v[4 * c + 2] = own[(c & 4) ? 5 : 2];
    v[4 * c + 3] = 65536;
  }
  t->transform(v);
  for (int32_t c = 0; c < 8; ++c)
    for (int k = 0; k < 3; ++k) {
      bounds[k] = std::min(bounds[k], v[4 * c + k]);
      bounds[3 + k] = std::max(bounds[3 + k], v[4 * c + k]);
    }
}

}  // namespace

void ModelManager::computeSceneBounds(int32_t* bounds, Node* node, Node* root) {
  // Without a root the box starts at zero in the node's own space, so it includes the origin:
  // meshes from 5 to 8 give 0 to 8. With a root the caller's values are widened, which allows one
  // box over several trees.
  if (!root) {
    for (int i = 0; i < 6; ++i) bounds[i] = 0;
    root = node;
  }
  mmSceneBounds(bounds, node, root);
}

void ModelManager::projectToScreen(float* out, Camera* camera, Transform* placement, int32_t width,
                                   int32_t height, float x, float y, float z) {
  ReferenceCountedPointer<Transform> p(new Transform());
  camera->getProjection(p.get());
  // A copy, because the inversion works in place and placement belongs to the caller. The inverse
  // takes a scene point into the camera's space, where the projection then applies.
  ReferenceCountedPointer<Transform> v(new Transform(*placement));
  v->invertAffine();
  p->postMultiply(v.get());
  float vec[4] = {x, y, z, 1.0f};
  p->transformRaw(vec, 4);
  const float nx = vec[0] / vec[3], ny = vec[1] / vec[3], nz = vec[2] / vec[3];
  // The axes are exchanged: ny sets the screen x and nx the screen y. With a width of 480, ny =
  // 0.5 gives x = 240 - 120 = 120.
  out[0] = static_cast<float>(width >> 1) - ny * static_cast<float>(width) * 0.5f;
  out[1] = static_cast<float>(height >> 1) - nx * static_cast<float>(height) * 0.5f;
  out[2] = nz;
}

void ModelManager::makeReflectionTransform(Transform* out, float nx, float ny, float nz, float px, float py,
                                           float pz) {
  // Mirrors at the plane through p with normal n. A normal of other than unit length is scaled
  // first, and a zero normal ends in the identity matrix.
  const float len2 = nx * nx + ny * ny + nz * nz;
  if (std::fabs(len2 - 1.0f) > 1e-7f && len2 > 0.0f) {
    const float inv = 1.0f / std::sqrt(len2);
    nx *= inv;
    ny *= inv;
    nz *= inv;
  }
  // Distance of the plane from the origin along the normal. For normal (0, 1, 0) and a point at y
  // = 2 it is 2, and the last column carries 4: y = 5 maps to -5 + 4 = -1.
  const float d = nx * px + ny * py + nz * pz;
  const float m[16] = {1 - 2 * nx * nx,
                       -2 * nx * ny,
                       -2 * nx * nz,
                       2 * d * nx,
                       -2 * ny * nx,
                       1 - 2 * ny * ny,
                       -2 * ny * nz,
                       2 * d * ny,
                       -2 * nz * nx,
                       -2 * nz * ny,
                       1 - 2 * nz * nz,
                       2 * d * nz,
                       0,
                       0,
                       0,
                       1};
  out->setMatrix(m);
}

void ModelManager::makeLookAtTransform(Transform* out, float ex, float ey, float ez, float tx, float ty,
                                       float tz, float ux, float uy, float uz) {
  // Points from the target back to the eye, as an M3G camera looks along its negative z axis. The
  // eye must differ from the target and up must not lie along this line, or rows of the matrix
  // vanish and it has no inverse.
  float f[3] = {ex - tx, ey - ty, ez - tz};
  const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (fl > 0.0f)
    for (float& c : f) c /= fl;
  float s[3] = {uy * f[2] - uz * f[1], uz * f[0] - ux * f[2], ux * f[1] - uy * f[0]};
  if (std::fabs(ux * ux + uy * uy + uz * uz - 1.0f) >= 1e-7f) {
    const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (sl > 0.0f)
      for (float& c : s) c /= sl;
  }
  const float u[3] = {f[1] * s[2] - f[2] * s[1], f[2] * s[0] - f[0] * s[2], f[0] * s[1] - f[1] * s[0]};
  const float m[16] = {s[0], s[1], s[2], 0, u[0], u[1], u[2], 0, f[0], f[1], f[2], 0, 0, 0, 0, 1};
  out->setMatrix(m);
  // Rows and shift together take scene points to camera space, with the eye at the origin; the
  // inversion turns this into the camera's placement.
  out->postTranslate(-ex, -ey, -ez);
  out->invertAffine();
}

void ModelManager::prepareTree(Node* node) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) prepareTree(g->getChild(i));
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  mesh->makeRenderReady();
  if (SkinnedMesh* skinned = SkinnedMesh::cast(node)) prepareTree(skinned->getSkeleton());
}

// Unlike tint(), this replaces the alpha too and leaves out no appearance.
void ModelManager::setTreeColor(Node* node, int32_t argb) {
  if (!node) return;
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) setTreeColor(g->getChild(i), argb);
    return;
  }
  Mesh* mesh = Mesh::cast(node);
  if (!mesh) return;
  if (VertexBuffer* vb = mesh->getVertexBuffer()) vb->setDefaultColor(argb);
  if (SkinnedMesh* skinned = SkinnedMesh::cast(node)) setTreeColor(skinned->getSkeleton(), argb);
}

void ModelManager::detachFromParent(Node* node) {
  if (!node) return;
  // Taking a child out can drop the last reference to it, so a caller that goes on using the node
  // holds one, as Model::adoptNode() does.
  if (Group* parent = Group::cast(node->getParent())) parent->removeChild(node);
}

// Appends in pre-order, each node before its children, and does not enter the skeletons of skinned
// meshes.
void ModelManager::collectNodes(Node* node, VectorSE<Node>* out) {
  if (!node || !out) return;
  out->addElement(node);
  if (Group* g = mmIsGroup(node) ? Group::cast(node) : nullptr)
    for (int32_t i = 0; i < g->getChildCount(); ++i) collectNodes(g->getChild(i), out);
}

// ---- release ----------------------------------------------------------------------------

void ModelManager::releaseResources() {
  // The tables go whole, so that the next use builds them anew: slots left null would be
  // duplicated into pack tables and handed to models.
  appearances_.clear();
  zibAppearances_.clear();
  packAppearances_.clear();
  packTextureClocks_.clear();
  // Otherwise createPackAppearances() would put the old set's textures on new tables.
  worldTextureSet_ = SET_NONE;
  envMapDay_ = nullptr;
  envMapNight_ = nullptr;
  // Must fall together with the two images, or getGarageEnvMap() would return null instead of
  // loading them again.
  envMapsLoaded_ = false;
  fog_ = nullptr;
  maleModel_ = nullptr;
  maleSkeleton_ = nullptr;
  femaleModel_ = nullptr;
  femaleSkeleton_ = nullptr;
  objectModelCache_ = nullptr;
  for (auto& names : zibTextureNames_)
    for (auto& n : names) n = nullptr;
  for (auto& n : eyeOverrideNames_) n = nullptr;
}

}  // namespace midp
