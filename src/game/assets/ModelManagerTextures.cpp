// The model manager's textures: the world texture sets, their scrolling and the TV atlas,
// the environment map of reflective models, and the person textures.
#include "game/assets/DLCHandler.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/ZibTextureCompositor.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "m3g/Appearance.h"
#include "m3g/Image2D.h"
#include "m3g/Node.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Image.h"

namespace midp {

namespace {

// Turns a reference the caller owns into a held pointer. The pointer takes its own reference
// before the original is released, so the count never touches zero in between and ends where it
// began.
template <class T>
ReferenceCountedPointer<T> texAdopt(T* p) {
  ReferenceCountedPointer<T> held(p);
  if (p) p->release();
  return held;
}

// A null appearance or an empty texture slot is passed over, so the scroll clocks can keep running
// while the textures they move are not loaded.
void texTranslate(Appearance* a, float s, float t) {
  if (Texture2D* tex = a ? a->getTexture(0) : nullptr) tex->setTranslation(s, t, 0.0f);
}

}  // namespace

// Returns a texture together with one reference that the caller must release, which the callers
// here do through texAdopt. The result is null for a null name or when nothing could be loaded.
Texture2D* ModelManager::loadNamedTexture(String* name, bool standardFiltering) {
  ReferenceCountedPointer<String> hold(name);  // the loader releases what it is given
  if (!name) return nullptr;
  Texture2D* t = nullptr;
  ReferenceCountedPointer<String> png(new String(".png"));
  if (name->endsWith(png.get())) {
    // A content pack's textures are PNG pictures, not texture files.
    ReferenceCountedPointer<Image> image(loader()->loadImageNamed(name));
    // An image of zero width counts as not loaded and leaves the result null.
    if (image && image->getWidth() > 0) {
      ReferenceCountedPointer<Image2D> image2d(new Image2D(Image2D::RGBA, image.get()));
      t = new Texture2D(image2d.get());
      // A new texture has no counted owner yet. This reference makes the PNG branch hand over the
      // same ownership as the loader branch, and without it texAdopt would release a reference
      // nobody took.
      addReference(t);
    }
  } else {
    t = loader()->loadTextureNamed(name);
  }
  if (t && standardFiltering) t->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  return t;
}

// Passing null empties the slot, and a slot without an appearance is ignored.
void ModelManager::setSharedTexture(int32_t slot, Texture2D* texture) {
  if (Appearance* a = getAppearance(slot)) a->setTexture(0, texture);
}

void ModelManager::clearShared(std::initializer_list<int32_t> slots) {
  for (int32_t s : slots) setSharedTexture(s, nullptr);
}

void ModelManager::clearPackSlots(std::initializer_list<int32_t> slots) {
  for (auto& table : packAppearances_)
    for (int32_t s : slots)
      if (table[s]) table[s]->setTexture(0, nullptr);
}

// A handler set on this manager takes precedence over the global instance. The result can still be
// null, so callers check it.
DLCHandler* ModelManager::packs() const { return packs_ ? packs_ : DLCHandler::getInstance(); }

// Only sets 3 and 4 have pack textures, and other values do nothing. A pack that gives no name for
// a texture leaves the slots of that texture as they are. The appearances are used without a null
// check, so createAppearances must have run, as loadWorldTextures sees to.
void ModelManager::setPackTextures(size_t p, int32_t set) {
  DLCHandler* packs = this->packs();
  if (!packs || p >= packAppearances_.size()) return;
  const int32_t position = static_cast<int32_t>(p);
  if (set == 3) {
    ReferenceCountedPointer<String> nameA(packs->getPackTextureA(position));
    ReferenceCountedPointer<String> nameB(packs->getPackTextureB(position));
    if (nameA) {
      auto a = texAdopt(loadNamedTexture(nameA.get(), true));
      // One texture object serves all eight slots, so a change to its filtering or translation
      // shows on each of them.
      for (int32_t s : {0, 2, 4, 5, 3, 1, 9, 10}) packAppearances_[p][s]->setTexture(0, a.get());
    }
    if (nameB) {
      auto b = texAdopt(loadNamedTexture(nameB.get(), true));
      for (int32_t s : {7, 8}) packAppearances_[p][s]->setTexture(0, b.get());
    }
  }
  if (set == 4) {
    ReferenceCountedPointer<String> nameC(packs->getPackTextureC(position));
    if (nameC) packAppearances_[p][6]->setTexture(0, texAdopt(loadNamedTexture(nameC.get(), false)).get());
  }
}

// Switches sets by difference: first it empties the slots the new set does not use, then it loads
// the groups that the previous set lacked. Going from 2 to 3, for example, keeps the tile, object
// and TV textures and adds only the pack and car textures; going back from 3 to 2 empties those
// and loads nothing. Emptying first means the old textures can go before the new ones are read.
void ModelManager::loadWorldTextures(int32_t set) {
  createAppearances();
  const int32_t prev = worldTextureSet_;
  auto in = [](int32_t v, std::initializer_list<int32_t> values) {
    for (int32_t x : values)
      if (x == v) return true;
    return false;
  };
  if (!in(set, {2, 3, 5})) {
    clearShared({0, 1, 2, 45, 43, 44, 46, 47, 3, 4, 5, 6, 7, 8, 27, 28, 29, 30});
    objectModelCache_ = nullptr;
  }
  if (set != 3 && prev == 3) {
    clearPackSlots({0, 2, 4, 5, 3, 1, 9, 10});
    clearShared({56, 55});
  }
  if (!in(set, {2, 3})) clearShared({49, 50});
  if (set != 5) clearShared({16, 17, 18, 19, 20, 21, 22, 23});
  if (set != 4) {
    clearShared({11, 12, 13, 14, 15, 42, 52, 53, 54});
    clearPackSlots({6});
  }
  if (set != 1) clearShared({35, 31, 33, 36, 32, 34, 39, 37, 38, 51});

  // Sets 2, 3 and 5 share this group, so it is read only when coming from outside the three.
  if (in(set, {2, 3, 5}) && !in(prev, {2, 3, 5})) {
    auto tiles = texAdopt(loadStandardTexture(288));
    for (int32_t s : {0, 1, 2, 45, 43, 44, 46, 47}) setSharedTexture(s, tiles.get());
    auto objects = texAdopt(loadStandardTexture(254));
    for (int32_t s = 3; s <= 8; ++s) setSharedTexture(s, objects.get());
    auto minigames = texAdopt(loadStandardTexture(249));
    for (int32_t s = 27; s <= 30; ++s) setSharedTexture(s, minigames.get());
  }
  if (set == 3 && prev != 3) {
    for (size_t p = 0; p < packAppearances_.size(); ++p) setPackTextures(p, 3);
    ZibState* state = zibState();
    ReferenceCountedPointer<String> car(state ? state->getCarName() : nullptr);
    if (car) {
      auto t = texAdopt(loadNamedTexture(car.get(), true));
      // The replace function shows the texture's own colours and ignores the colour beneath. A
      // failed load leaves t null, and slots 55 and 56 are then emptied.
      if (t) t->setBlending(Texture2D::FUNC_REPLACE);
      setSharedTexture(56, t.get());
      setSharedTexture(55, t.get());
    }
  }
  if (in(set, {2, 3}) && !in(prev, {2, 3})) {
    auto tv = texAdopt(loadStandardTexture(247));
    setSharedTexture(49, tv.get());
    // The second screen needs its own texture object because the translation that picks an atlas
    // frame is stored in the texture. With a shared one, setTextureAtlasFrame would move both
    // screens together.
    ReferenceCountedPointer<Texture2D> copy(tv ? dynamic_cast<Texture2D*>(tv->duplicate()) : nullptr);
    setSharedTexture(50, copy.get());
  }
  if (set == 5 && prev != 5) {
    auto park = texAdopt(loadStandardTexture(240));
    for (int32_t s = 16; s <= 20; ++s) setSharedTexture(s, park.get());
    // Slots 21, 22 and 23 get textures 241, 242 and 243, one each, since animateTextures moves
    // them at different speeds and along different axes.
    for (int32_t k = 0; k < 3; ++k) setSharedTexture(21 + k, texAdopt(loadStandardTexture(241 + k)).get());
  }
  // This group has no test against the previous set, so calling with 4 again reads its textures
  // anew.
  if (set == 4) {
    // The town's map texture ("texture_townmap.m3g"); its two optional textures (slots 52,
    // 53 and 54) name none in this game.
    auto map = texAdopt(loadStandardTexture(290));
    for (int32_t s = 11; s <= 14; ++s) setSharedTexture(s, map.get());
    auto windows = texAdopt(loadStandardTexture(291));
    setSharedTexture(15, windows.get());
    setSharedTexture(42, windows.get());
    for (size_t p = 0; p < packAppearances_.size(); ++p) setPackTextures(p, 4);
  }
  if (set == 1 && prev != 1) {
    auto room = texAdopt(loadStandardTexture(244));
    // Modulate multiplies the texture with the colour beneath it, so that colour still tints the
    // result.
    if (room) room->setBlending(Texture2D::FUNC_MODULATE);
    for (int32_t s : {31, 35, 33, 32, 36, 34, 39, 37, 38}) setSharedTexture(s, room.get());
    setSharedTexture(51, texAdopt(loadStandardTexture(289)).get());
  }
  // The next call compares against this value to decide which groups are already loaded.
  worldTextureSet_ = set;
}

// Advances the scrolling of slot 7 in each pack and of shared slots 52 and 54. The size of a
// pack's period is the time for one cycle, in the unit of dt, and its sign picks the axis:
// positive moves along s, negative along t. Zero means the pack does not scroll.
void ModelManager::updatePackTextures(int32_t dt) {
  DLCHandler* packs = this->packs();
  for (size_t p = 0; p < packAppearances_.size(); ++p) {
    const int32_t period = packs ? packs->getPackScrollPeriod(static_cast<int32_t>(p)) : 0;
    if (period == 0) continue;
    const int32_t span = period < 0 ? -period : period;
    packTextureClocks_[p] = (packTextureClocks_[p] + dt) % span;
    // One cycle covers two whole texture widths, so on a repeating texture the jump back to zero
    // cannot be seen. With a period of 4000 and a clock of 1000 the offset is 0.5.
    const float d = static_cast<float>(packTextureClocks_[p]) * 2.0f / static_cast<float>(span);
    if (period > 0)
      texTranslate(packAppearances_[p][7].get(), d, 0.0f);
    else
      texTranslate(packAppearances_[p][7].get(), 0.0f, d);
  }
  if (appearances_.empty()) return;
  scrollClocks_[0] = (scrollClocks_[0] + dt) % 4000;
  // This one runs backwards along s: a clock of 1000 gives an offset of -0.5.
  texTranslate(appearances_[52].get(), -(static_cast<float>(scrollClocks_[0]) * 2.0f / 4000.0f), 0.0f);
  scrollClocks_[1] = (scrollClocks_[1] + dt) % 60000;
  texTranslate(appearances_[54].get(), 0.0f, static_cast<float>(scrollClocks_[1]) * 2.0f / 60000.0f);
}

// Moves slots 21 to 23, which loadWorldTextures fills for set 5. Each has its own clock that wraps
// at its own period, and as with the pack textures a cycle spans two texture lengths.
void ModelManager::animateTextures(int32_t dt) {
  if (appearances_.empty()) return;
  scrollClocks_[2] = (scrollClocks_[2] + dt) % 90000;
  texTranslate(appearances_[21].get(), 0.0f, static_cast<float>(scrollClocks_[2]) * 2.0f / 90000.0f);
  scrollClocks_[3] = (scrollClocks_[3] + dt) % 24000;
  texTranslate(appearances_[22].get(), static_cast<float>(scrollClocks_[3]) * 2.0f / 24000.0f, 0.0f);
  scrollClocks_[4] = (scrollClocks_[4] + dt) % 32000;
  texTranslate(appearances_[23].get(), static_cast<float>(scrollClocks_[4]) * 2.0f / 32000.0f, 0.0f);
}

// Picks the picture a TV screen shows by shifting the atlas, which has 4 columns and 8 rows. Frame
// 6 is column 2 of row 1, giving s = 0.5 and t = 1 - 0.125 = 0.875. Once a screen's flag is set,
// further calls for that screen change nothing.
void ModelManager::setTextureAtlasFrame(int32_t frame, bool firstScreen) {
  const int32_t screen = firstScreen ? 0 : 1;
  if (tvFrameChosen_[static_cast<size_t>(screen)] || appearances_.empty()) return;
  Texture2D* t = appearances_[firstScreen ? 49 : 50] ? appearances_[firstScreen ? 49 : 50]->getTexture(0) : nullptr;
  if (!t) return;
  // Set only after a texture was found, so a call made before the TV textures are loaded does not
  // use up the choice.
  tvFrameChosen_[static_cast<size_t>(screen)] = true;
  t->setTranslation(static_cast<float>(frame % 4) * 0.25f, 1.0f - static_cast<float>(frame / 4) * 0.125f, 0.0f);
}

// Offers a fresh environment map texture to the tree and returns it only if something there kept
// it. The caller then owns one reference.
Texture2D* ModelManager::createEnvMapTexture(Node* tree) {
  ReferenceCountedPointer<Texture2D> t(new Texture2D(getGarageEnvMap()));
  t->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  t->setBlending(Texture2D::FUNC_ADD);
  setEnvMapTexture(tree, t.get());
  // A count of one is the local pointer alone, meaning nothing in the tree took the texture. It is
  // then freed on return.
  if (t->getRefCount() <= 1) return nullptr;
  t->addRef();  // the caller's reference
  return t.get();
}

// Turns an orientation into a sphere-map style lookup: s comes from the x row and t from the z
// row, each halved and moved by 0.5. A component from -1 to 1 thus lands in 0 to 1; for instance
// -1 gives 0 and 1 gives 1.
void ModelManager::setEnvMapTransform(Texture2D* texture, Transform* transform) {
  if (!texture || !transform) return;
  float m[16];
  Transform t(*transform);  // copied by the texture
  t.postScale(0.5f, 0.5f, 0.5f);
  t.get(m);
  for (int c = 0; c < 3; ++c) {
    // The matrix is stored row by row, so this moves the third row into the second and clears the
    // third. The old y row is dropped.
    m[4 + c] = m[8 + c];
    m[8 + c] = 0.0f;
  }
  m[3] = 0.5f;
  m[7] = 0.5f;
  m[11] = 0.0f;
  t.setMatrix(m);
  texture->setTransform(&t);
}

// ---- person textures --------------------------------------------------------------------

String* ModelManager::getZibTextureName(int32_t person, int32_t column) const {
  // The pointer returned is borrowed from the record and is valid only until that name is replaced
  // or cleared.
  if (person < 0 || static_cast<size_t>(person) >= zibTextureNames_.size() || column < 0 || column >= kTextureColumns)
    return nullptr;
  return zibTextureNames_[static_cast<size_t>(person)][static_cast<size_t>(column)].get();
}

void ModelManager::setPersonTexture(int32_t person, int32_t slot, Texture2D* texture) {
  if (Appearance* a = getZibAppearance(slot, person)) a->setTexture(0, texture);
}

// Puts one picture on a person's two slots and records its name in the given column, so the same
// name costs nothing the next time. Only the person is range-checked here; the column must already
// be valid.
void ModelManager::loadTextureFile(int32_t person, int32_t column, String* fileName, int32_t first, int32_t second) {
  ReferenceCountedPointer<String> hold(fileName);
  createAppearances();
  if (!fileName || person < 0 || static_cast<size_t>(person) >= zibTextureNames_.size()) return;
  auto& recorded = zibTextureNames_[static_cast<size_t>(person)][static_cast<size_t>(column)];
  if (recorded && recorded->equals(fileName)) return;
  ReferenceCountedPointer<Texture2D> texture;
  ReferenceCountedPointer<String> png(new String(".png"));
  if (fileName->endsWith(png.get())) {
    ReferenceCountedPointer<Image> image(loader()->loadImageNamed(fileName));
    if (image) {
      ReferenceCountedPointer<Image2D> image2d(new Image2D(Image2D::RGBA, image.get()));
      // The held pointer takes the first reference to this new object, so texAdopt is not used.
      // The loader's result below arrives with a reference and does need it.
      texture = new Texture2D(image2d.get());
    }
  } else {
    texture = texAdopt(loader()->loadTextureNamed(fileName));
  }
  if (texture) texture->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  setPersonTexture(person, first, texture.get());
  setPersonTexture(person, second, texture.get());
  // Slots 5 and 15 show the same picture as slot 4, so they follow whenever it changes.
  if (first == 4) {
    setPersonTexture(person, 5, texture.get());
    setPersonTexture(person, 15, texture.get());
  }
  // Recorded even when the load gave no texture, so a file that failed is not tried again until
  // releaseZibTextures clears the record.
  recorded = new String(*fileName);
}

// Like loadTextureFile, but the picture is composed from a skin and an optional layer, whose names
// go into two columns. The work is skipped only when both names are present and unchanged; without
// a layer it is composed on every call.
void ModelManager::loadCompositeTexture(int32_t person, int32_t columnA, String* skinName, int32_t columnB,
                                        String* layerName, int32_t first, int32_t second, bool compress) {
  ReferenceCountedPointer<String> holdSkin(skinName), holdLayer(layerName);
  createAppearances();
  if (!skinName || person < 0 || static_cast<size_t>(person) >= zibTextureNames_.size()) return;
  auto& names = zibTextureNames_[static_cast<size_t>(person)];
  auto& a = names[static_cast<size_t>(columnA)];
  auto& b = names[static_cast<size_t>(columnB)];
  if (a && a->equals(skinName) && b && layerName && b->equals(layerName)) return;
  auto texture = texAdopt(ZibTextureCompositor::getInstance()->getTexture(person, columnA, skinName, columnB,
                                                                          layerName, compress));
  if (texture) texture->setFiltering(Texture2D::FILTER_NEAREST, Texture2D::FILTER_LINEAR);
  setPersonTexture(person, first, texture.get());
  setPersonTexture(person, second, texture.get());
  a = new String(*skinName);
  b = layerName ? new String(*layerName) : nullptr;
}

// Empties a person's slots and forgets the recorded names as well. The two belong together: a name
// left behind would make the next load of the same look return early and leave the slots empty.
void ModelManager::releaseZibTextures(int32_t person) {
  if (person < 0 || person >= getPersonTableCount()) return;
  for (int32_t s : {4, 14, 5, 15, 9, 19, 2, 12, 3, 13, 0, 10, 1, 11, 6, 16, 8, 18, 7, 17}) setPersonTexture(person, s, nullptr);
  // These six slots can also carry a texture in the second unit, which setPersonTexture does not
  // reach.
  for (int32_t s : {6, 16, 8, 18, 7, 17})
    if (Appearance* a = getZibAppearance(s, person)) a->setTexture(1, nullptr);
  for (auto& n : zibTextureNames_[static_cast<size_t>(person)]) n = nullptr;
  if (static_cast<size_t>(person) < eyeOverrideNames_.size()) eyeOverrideNames_[static_cast<size_t>(person)] = nullptr;
}

// Resolves the person's appearance values to texture names, then applies them through the loaders,
// which skip names that have not changed.
void ModelManager::loadZibTextures(int32_t person, bool editing, bool unclothed) {
  ZibState* state = zibState();
  ZibWorld* world = zibWorld();
  if (!state || !world) return;
  createAppearances();
  // Indexed from 1 to match the appearance value numbers; element 0 is not used.
  int32_t v[13];
  for (int32_t s = 1; s <= 12; ++s) v[s] = state->getAppearanceValue(person, s);
  const int32_t c1 = state->getCatalogueCategory(person, 1), cHair = state->getCatalogueCategory(person, 2),
                cHead = state->getCatalogueCategory(person, 11), cAcc = state->getCatalogueCategory(person, 14),
                cTorso = state->getCatalogueCategory(person, 5), cLegs = state->getCatalogueCategory(person, 7),
                cFeet = state->getCatalogueCategory(person, 9);
  using Name = ReferenceCountedPointer<String>;
  Name hair(world->getAppearanceOptionLabel(cHair, v[2], v[3]));
  Name eyes(world->getAppearanceOptionLabel(0, 0, v[4]));
  Name skins[4];
  for (int32_t k = 0; k < 4; ++k) skins[k] = world->getAppearanceOptionLabel(c1, k, v[1]);
  Name headLayer(world->getAppearanceOptionLabel(cHead, v[11], v[12]));
  Name torsoLayer(world->getAppearanceOptionLabel(cTorso, v[5], v[6]));
  Name legsLayer(world->getAppearanceOptionLabel(cLegs, v[7], v[8]));
  Name feetLayer(world->getAppearanceOptionLabel(cFeet, v[9], v[10]));
  Name accessory;
  // Bit value 2 of the head option says whether an accessory goes with it. The accessory is looked
  // up with the head's own values and differs only in category.
  if (world->getAppearanceOptionValue(cHead, v[11]) & 2) accessory = world->getAppearanceOptionLabel(cAcc, v[11], v[12]);
  const int32_t skinOverride = world->getAppearanceOverride(cHead, v[11]);
  // A head option can force another skin value on all four body parts; -1 means it does not.
  if (skinOverride != -1)
    for (int32_t k = 0; k < 4; ++k) skins[k] = world->getAppearanceOptionLabel(c1, k, skinOverride);
  const int32_t eyeOverride = world->getAppearanceOverride(0, v[4]);
  Name eyeOverrideName(eyeOverride != -1 ? world->getAppearanceOptionLabel(0, 0, eyeOverride) : nullptr);

  loadTextureFile(person, 1, hair.get(), 4, 14);
  loadTextureFile(person, 0, eyes.get(), 2, 12);
  if (accessory) loadTextureFile(person, 10, accessory.get(), 9, 19);
  ReferenceCountedPointer<String>* eyeRecord =
      static_cast<size_t>(person) < eyeOverrideNames_.size() ? &eyeOverrideNames_[static_cast<size_t>(person)] : nullptr;
  if (!eyeOverrideName) {
    // Without an override, slots 3 and 13 reuse what slot 2 holds, so the eye texture must have
    // been loaded before this point.
    Appearance* slot2 = getZibAppearance(2, person);
    Texture2D* t = slot2 ? slot2->getTexture(0) : nullptr;
    setPersonTexture(person, 3, t);
    setPersonTexture(person, 13, t);
    // Forgetting the name makes a later return to the same override load it again, since the slots
    // now hold the plain eye texture.
    if (eyeRecord) *eyeRecord = nullptr;
  } else if (!(eyeRecord && *eyeRecord && (*eyeRecord)->equals(eyeOverrideName.get()))) {
    // Read once: a rebuild of the same look keeps the texture already on the slots.
    if (eyeRecord) *eyeRecord = new String(*eyeOverrideName);
    auto t = texAdopt(loader()->loadTextureNamed(eyeOverrideName.get()));
    setPersonTexture(person, 3, t.get());
    setPersonTexture(person, 13, t.get());
  }
  // Compression is left out while editing and for the unclothed look.
  const bool compress = !editing && !unclothed;
  loadCompositeTexture(person, 2, skins[0].get(), 3, headLayer.get(), 0, 10, compress);
  // When unclothed, the torso, legs and feet get no layer and show skin alone, while the head
  // keeps its layer.
  loadCompositeTexture(person, 4, skins[1].get(), 5, unclothed ? nullptr : torsoLayer.get(), 6, 16, compress);
  loadCompositeTexture(person, 6, skins[2].get(), 7, unclothed ? nullptr : legsLayer.get(), 8, 18, compress);
  loadCompositeTexture(person, 8, skins[3].get(), 9, unclothed ? nullptr : feetLayer.get(), 7, 17, compress);
}

}  // namespace midp
