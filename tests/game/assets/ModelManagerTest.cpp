// The model manager's shared state: the appearance tables, binding and tinting, fog and
// night mode, the tree operations and the world texture sets.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <sstream>

#include "ModelTestSupport.h"
#include "m3g/Camera.h"
#include "m3g/Transform.h"

using modeltest::Appearance;
using modeltest::CompositingMode;
using modeltest::Group;
using modeltest::Image2D;
using modeltest::Mesh;
using modeltest::ModelBundleTest;
using modeltest::ModelManager;
using modeltest::Node;
using modeltest::ReferenceCountedPointer;
using modeltest::String;
using modeltest::Texture2D;
using modeltest::VectorSE;
using modeltest::meshAt;
using modeltest::meshWithPlaceholder;
using midp::Camera;
using midp::Transform;

namespace {

// The shared table as the model files' vocabulary expects it: slot, how it is made,
// compositing, culling, layer, fog, texture.
const char* const kSharedTable = R"(
0 new opaque default 0 fog -
1 copy opaque default 0 fog -
2 copy blend default 4 fog -
3 new opaque default 0 - -
4 copy opaque default 0 - -
5 new blend none 7 - -
6 new cutout none 7 - -
7 new additive none 9 - -
8 new multiply none 2 - -
11 new opaque default 0 fog -
12 new blend none 7 fog -
13 new additive none 9 - -
14 new cutout none 7 fog -
15 new blend none 7 fog -
16 new opaque default 0 fog -
17 new blend none 7 fog -
18 new cutout none 7 fog -
19 new additive none 9 fog -
20 new opaque default -4 fog -
21 new backdrop none -3 fog -
22 new backdrop none -2 fog -
23 new backdrop none -1 fog -
25 new blend-nodepth default 2 - shadows
26 copy blend-nodepth none 3 - shadows
27 new opaque default 0 - -
28 new additive none 9 - -
29 new cutout default 7 - -
30 new blend default 7 - -
31 new blend default 7 - -
32 new blend front 3 - -
33 new blend default 7 - -
34 new blend front 3 - -
35 new opaque default 0 - -
36 new opaque front 0 - -
37 new overlay default -2 - -
38 new blend default 10 - -
39 new depth-only default -1 - -
40 new opaque default 0 - tazlet
41 new additive default 9 - tazlet-copy
42 new additive none 9 - -
43 copy blend default 4 fog -
44 copy blend default 1 fog -
45 copy opaque default 0 fog -
46 new additive none 9 - -
47 new cutout none 9 - -
48 new additive default 9 - markers
49 new opaque default 0 - -
50 new opaque default 0 - -
51 new opaque default 0 - -
52 new additive none 9 - -
53 new opaque default 0 fog -
54 new blend none 8 fog -
55 copy opaque none 0 - -
56 new opaque none 0 - -
)";

// Person slots: slot, compositing, culling, layer, user id.
const char* const kPersonTable = R"(
0 opaque default 0 0
1 cutout default 7 0
2 opaque default 0 0
3 opaque default 0 49
4 blend none 5 0
5 cutout none 5 0
6 opaque default 0 0
7 opaque default 0 0
8 opaque default 0 0
9 cutout none 5 0
10 opaque front 0 0
11 cutout front 7 0
12 opaque front 0 0
13 opaque front 0 0
14 blend none 3 0
15 cutout none 3 0
16 opaque front 0 0
17 opaque front 0 0
18 opaque front 0 0
19 cutout none 3 0
)";

// Expected state of one compositing mode. The fields are compared one by one, so two words of the
// tables may share a blending number and still differ in the threshold or in a write flag.
struct ModeFields {
  int32_t blending;
  float threshold;
  bool depthTest, depthWrite, colorWrite, alphaWrite;
};

// Turns a mode word of the tables into the values the getters must return. Blend, blend-nodepth,
// cutout and backdrop all use blending 64: only cutout has the threshold 0.75, blend-nodepth drops
// the depth write, and backdrop drops the depth test, depth write and alpha write.
const std::map<std::string, ModeFields> kModes = {
    {"opaque", {68, 0.0f, true, true, true, true}},       {"blend", {64, 0.0f, true, true, true, true}},
    {"blend-nodepth", {64, 0.0f, true, false, true, true}}, {"cutout", {64, 0.75f, true, true, true, true}},
    {"additive", {65, 0.0f, true, false, true, true}},    {"multiply", {66, 0.0f, true, false, true, false}},
    {"depth-only", {68, 0.0f, true, true, false, false}}, {"overlay", {68, 0.0f, false, false, true, true}},
    {"backdrop", {64, 0.0f, false, false, true, false}},
};

// Checks everything the shared and the person table have in common; fog, texture and user id
// differ between the two and stay with the caller. The text in where names the slot, since one
// loop runs this for dozens of rows.
void expectFields(Appearance* a, const std::string& mode, const std::string& cull, int layer, const std::string& where) {
  ASSERT_NE(a, nullptr) << where;
  // The lookup uses at, so a mode word that is misspelt in a table throws here instead of being
  // compared with zeroed fields.
  const ModeFields& f = kModes.at(mode);
  CompositingMode* c = a->getCompositingMode();
  ASSERT_NE(c, nullptr) << where;
  EXPECT_EQ(c->getBlending(), f.blending) << where;
  EXPECT_FLOAT_EQ(c->getAlphaThreshold(), f.threshold) << where;
  EXPECT_EQ(c->isDepthTestEnabled(), f.depthTest) << where;
  EXPECT_EQ(c->isDepthWriteEnabled(), f.depthWrite) << where;
  EXPECT_EQ(c->isColorWriteEnabled(), f.colorWrite) << where;
  EXPECT_EQ(c->isAlphaWriteEnabled(), f.alphaWrite) << where;
  // Default culling means that the appearance has no polygon mode object at all, not one that
  // holds default values. The other two words need an object, with 161 for front and 162 for none.
  if (cull == "default") {
    EXPECT_EQ(a->getPolygonMode(), nullptr) << where;
  } else {
    ASSERT_NE(a->getPolygonMode(), nullptr) << where;
    EXPECT_EQ(a->getPolygonMode()->getCulling(), cull == "front" ? 161 : 162) << where;
  }
  EXPECT_EQ(a->getLayer(), layer) << where;
}

}  // namespace

// Fixture for the tests that work on a whole manager. The tests of the static tree and matrix
// functions need no fixture and run as plain tests under ModelManagerTrees.
class ModelManagerTest : public ModelBundleTest {};

TEST_F(ModelManagerTest, EveryTableSlotHasItsCompositingCullingLayerFogTextureAndUserId) {
  // The images have to exist before createAppearances, because the rows that name a texture expect
  // it on the slot straight after that call.
  writeTextures({282, 255, 248});
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.createAppearances(3);
  mm.createPackAppearances(2);
  ASSERT_NE(mm.getFog(), nullptr);
  EXPECT_EQ(mm.getFog()->getMode(), 81);
  EXPECT_EQ(mm.getFog()->getColor(), 0x8CBAF2);
  EXPECT_FLOAT_EQ(mm.getFog()->getNearDistance(), 800.0f);
  EXPECT_FLOAT_EQ(mm.getFog()->getFarDistance(), 1500.0f);

  // Remembers the texture found under each name. Slots 25 and 26 both name shadows, so the second
  // one must return the very object the first one held.
  std::map<std::string, Texture2D*> textures;
  std::istringstream rows(kSharedTable);
  std::string made, mode, cull, fog, tex;
  int slot = 0, layer = 0, seen = 0;
  std::set<int> listed;
  // Extraction stops at the end of the table, but it would stop at a malformed row as well. The
  // row count after the loop catches that: slots 0 to 56 are 57 numbers, less the empty 9, 10 and
  // 24, which leaves 54.
  while (rows >> slot >> made >> mode >> cull >> layer >> fog >> tex) {
    const std::string where = "shared slot " + std::to_string(slot);
    Appearance* a = mm.getAppearance(slot);
    expectFields(a, mode, cull, layer, where);
    // Compares pointers, not values: a fogged slot must hold the manager's own fog object, so that
    // one later change of colour or range reaches all of them.
    EXPECT_EQ(a->getFog(), fog == "fog" ? mm.getFog() : nullptr) << where;
    EXPECT_EQ(a->getUserID(), 0) << where;
    if (tex == "-") {
      EXPECT_EQ(a->getTexture(0), nullptr) << where;
    } else {
      ASSERT_NE(a->getTexture(0), nullptr) << where;
      EXPECT_EQ(a->getTexture(0)->getLevelFilter(), Texture2D::FILTER_NEAREST) << where;
      EXPECT_EQ(a->getTexture(0)->getImageFilter(), Texture2D::FILTER_LINEAR) << where;
      if (textures.count(tex)) {
        EXPECT_EQ(a->getTexture(0), textures[tex]) << where << " shares the texture";
      }
      textures[tex] = a->getTexture(0);
    }
    listed.insert(slot);
    ++seen;
  }
  EXPECT_EQ(seen, 54);
  for (int empty : {9, 10, 24}) EXPECT_EQ(mm.getAppearance(empty), nullptr);
  // The tazlet copy is its own texture on the same image.
  ASSERT_TRUE(textures["tazlet"] && textures["tazlet-copy"]);
  EXPECT_NE(textures["tazlet"], textures["tazlet-copy"]);
  EXPECT_EQ(textures["tazlet"]->getImage(), textures["tazlet-copy"]->getImage());

  for (int person = 0; person < 3; ++person) {
    // Each person reads the table through a new stream, because the previous one is used up at its
    // end.
    std::istringstream prow(kPersonTable);
    int userId = 0;
    while (prow >> slot >> mode >> cull >> layer >> userId) {
      const std::string where = "person " + std::to_string(person) + " slot " + std::to_string(slot);
      Appearance* a = mm.getZibAppearance(slot, person);
      expectFields(a, mode, cull, layer, where);
      EXPECT_EQ(a->getFog(), nullptr) << where;
      EXPECT_EQ(a->getTexture(0), nullptr) << where;
      EXPECT_EQ(a->getUserID(), userId) << where;
    }
    // Comparing each person with the next one, 0 with 1, 1 with 2 and 2 with 0, covers all three
    // pairs, so no two persons share their slot 0.
    EXPECT_NE(mm.getZibAppearance(0, person), mm.getZibAppearance(0, (person + 1) % 3));
  }
  // Pack slots: copies of shared slots, slot 7 on layer 6.
  const int sources[11] = {3, 4, 5, 6, 7, 8, 3, 6, 7, 3, 5};
  // Entry s of sources is the shared slot that pack slot s copies. The appearance must be a new
  // object while its compositing and polygon modes are the same objects as in the shared slot, so
  // changing such a mode through either one affects both.
  for (int pack = 0; pack < 2; ++pack) {
    for (int s = 0; s < 11; ++s) {
      Appearance* a = mm.getPackAppearance(s, pack);
      Appearance* shared = mm.getAppearance(sources[s]);
      ASSERT_NE(a, nullptr);
      EXPECT_NE(a, shared);
      EXPECT_EQ(a->getCompositingMode(), shared->getCompositingMode()) << "pack slot " << s;
      EXPECT_EQ(a->getPolygonMode(), shared->getPolygonMode()) << "pack slot " << s;
      // Pack slots 3 and 7 both copy shared slot 6, which is on layer 7. Slot 3 keeps that layer
      // and only slot 7 moves to 6.
      EXPECT_EQ(a->getLayer(), s == 7 ? 6 : shared->getLayer()) << "pack slot " << s;
    }
    EXPECT_EQ(mm.getPackTextureClock(pack), 0);
  }
  // The layer set on pack slot 7 must have gone to the copy, leaving the shared slot it came from
  // on layer 7.
  EXPECT_EQ(mm.getAppearance(6)->getLayer(), 7);
  // The components are shared: one fog, one compositing mode per kind.
  EXPECT_EQ(mm.getAppearance(5)->getCompositingMode(), mm.getAppearance(12)->getCompositingMode());
  EXPECT_EQ(mm.getAppearance(2)->getCompositingMode(), mm.getAppearance(5)->getCompositingMode());
}

// Covers the order of the create calls: shared tables first, then pack tables, with repeated calls
// keeping what is there. Pointers held to a slot rely on this, because a rebuild would leave them
// on an old object.
TEST_F(ModelManagerTest, TablesAreBuiltOnceAndPackTablesOnlyOnAChangeOfThePackCount) {
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  // Pack slots are copies of shared slots, so without a shared table there is nothing to copy and
  // the call leaves the count at 0.
  mm.createPackAppearances(2);
  EXPECT_EQ(mm.getPackAppearanceCount(), 0) << "no pack tables before the shared table";
  Appearance* slot0 = mm.getAppearance(0);  // the query builds the shared tables
  ASSERT_NE(slot0, nullptr);
  // The query above has already built the tables, without any person. This call therefore finds
  // them in place and adds none of the five persons, so a caller that needs person tables must
  // create them before the first query.
  mm.createAppearances(5);
  EXPECT_EQ(mm.getAppearance(0), slot0);
  EXPECT_EQ(mm.getPersonTableCount(), 0) << "person tables are not rebuilt";

  mm.createPackAppearances(1);
  Appearance* old = mm.getPackAppearance(0, 0);
  mm.updatePackTextures(500);  // no handler: periods 0, clocks stay
  // The same count of 1 again keeps the existing pack table. The change to 2 below replaces it,
  // the first pack's appearances included.
  mm.createPackAppearances(1);
  EXPECT_EQ(mm.getPackAppearance(0, 0), old);
  mm.createPackAppearances(2);
  EXPECT_NE(mm.getPackAppearance(0, 0), old);
  EXPECT_EQ(mm.getPackAppearanceCount(), 2);
  // Two packs have the indices 0 and 1, so index 2 is out of range and gives null.
  EXPECT_EQ(mm.getPackAppearance(0, 2), nullptr);
}

// Checks the mapping from a placeholder's user id to a table slot. Binding puts the table's
// appearance on the mesh and writes the placeholder's id onto that appearance, and later rebinding
// and replacing find surfaces by this id.
TEST_F(ModelManagerTest, PlaceholderUserIdsBindToTheirTableSlots) {
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.createAppearances(3);
  mm.createPackAppearances(2);
  struct Case {
    int32_t userId;
    char table;  // s shared, p person, k pack
    int32_t slot;
  };
  const Case cases[] = {
      {29, 's', 4},  {31, 's', 5},  {32, 's', 7},  {33, 's', 6},  {34, 's', 8},  {35, 's', 25}, {39, 's', 30},
      {40, 'p', 0},  {41, 'p', 2},  {42, 'p', 4},  {46, 'p', 8},  {47, 'p', 1},  {48, 'p', 9},  {49, 'p', 3},
      {51, 's', 43}, {52, 's', 45}, {53, 's', 48}, {54, 's', 49}, {57, 's', 44}, {58, 's', 50}, {60, 's', 11},
      {64, 's', 15}, {65, 's', 42}, {68, 's', 54}, {71, 's', 16}, {72, 's', 18}, {74, 's', 17}, {78, 's', 23},
      {80, 's', 35}, {81, 's', 31}, {83, 's', 39}, {86, 's', 51}, {90, 's', 40}, {92, 's', 55}, {93, 's', 56},
      {100, 'k', 0}, {103, 'k', 4}, {104, 'k', 3}, {107, 'k', 7}, {109, 'k', 9}, {110, 'k', 10}, {30, 's', 3},
      {50, 's', 3},  {0, 's', 3},   {87, 's', 3},  {99, 's', 3},  {200, 's', 3},
  };
  // The same index picks the person for the person slots and the pack for the pack slots, and it
  // makes no difference for shared slots. With three persons and two packs, 0 and 1 are valid for
  // both.
  for (int index : {0, 1}) {
    for (const Case& c : cases) {
      ReferenceCountedPointer<Mesh> mesh(meshWithPlaceholder(c.userId));
      mm.bindAppearances(mesh.get(), index);
      Appearance* want = c.table == 's'   ? mm.getAppearance(c.slot)
                         : c.table == 'p' ? mm.getZibAppearance(c.slot, index)
                                          : mm.getPackAppearance(c.slot, index);
      EXPECT_EQ(mesh->getAppearance(0), want) << "user id " << c.userId << " index " << index;
      // Checked right after the bind, because several ids can end on one slot and the last one
      // wins. Ids 30, 50, 0, 87, 99 and 200 all go to slot 3, and each overwrites the id before
      // it.
      EXPECT_EQ(want->getUserID(), c.userId) << "the slot carries the placeholder's id";
    }
  }
  // A submesh without appearance gets slot 3; the later placeholder's id stays on slot 3.
  ReferenceCountedPointer<Mesh> bare(meshWithPlaceholder(-1));
  ReferenceCountedPointer<Mesh> a24(meshWithPlaceholder(24)), a26(meshWithPlaceholder(26));
  // These meshes use shared slots only, so they can be bound with index -1, which stands for no
  // person or pack. Both ids fall to slot 3, first 24 and then 26; the bare mesh brings no id of
  // its own and leaves 26 there.
  mm.bindAppearances(a24.get(), -1);
  mm.bindAppearances(a26.get(), -1);
  mm.bindAppearances(bare.get(), -1);
  EXPECT_EQ(bare->getAppearance(0), mm.getAppearance(3));
  EXPECT_EQ(mm.getAppearance(3)->getUserID(), 26);

  // Rebinding a bound tree with another person moves its person surfaces.
  ReferenceCountedPointer<Mesh> hair(meshWithPlaceholder(47));
  // The placeholder is replaced by slot 1 of person 2, which now carries id 47 itself. The bound
  // mesh therefore still reports 47, and a later bind can find its slot again and move it to
  // another person.
  mm.bindAppearances(hair.get(), 2);
  EXPECT_EQ(hair->getAppearance(0), mm.getZibAppearance(1, 2));
  mm.bindAppearances(hair.get(), 2);
  EXPECT_EQ(hair->getAppearance(0), mm.getZibAppearance(1, 2));
  mm.bindAppearances(hair.get(), 0);
  EXPECT_EQ(hair->getAppearance(0), mm.getZibAppearance(1, 0));
}

// Replacing looks for surfaces by the user id that the source slot carries, not by the appearance
// object. A person slot that was never bound still has id 0 and is skipped, so a tree has to be
// bound before its surfaces can be exchanged.
TEST_F(ModelManagerTest, ReplacingAppearancesFollowsUserIdsAndSkipsUnboundPersonSlots) {
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.createAppearances(1);
  ReferenceCountedPointer<Group> tree(new Group());
  ReferenceCountedPointer<Mesh> head(meshWithPlaceholder(40)), shadow(meshWithPlaceholder(35)),
      eyes(meshWithPlaceholder(49));
  tree->addChild(head.get());
  tree->addChild(shadow.get());
  tree->addChild(eyes.get());
  mm.replaceZibAppearance(tree.get(), 0, 10, 0);  // slot 0 never bound: user id 0
  EXPECT_EQ(head->getAppearance(0)->getUserID(), 40) << "placeholder untouched";
  // Binding writes 40 onto person slot 0. The replace call that did nothing before now finds the
  // head by that id and gives it slot 10.
  mm.bindAppearances(tree.get(), 0);
  mm.replaceZibAppearance(tree.get(), 0, 10, 0);
  EXPECT_EQ(head->getAppearance(0), mm.getZibAppearance(10, 0));
  mm.replaceZibAppearance(tree.get(), 3, 13, 0);  // slot 3 has id 49 from the start
  EXPECT_EQ(eyes->getAppearance(0), mm.getZibAppearance(13, 0));
  // Shared slots follow the same rule: binding the shadow wrote 35 onto slot 25, so the mesh with
  // that id moves to slot 26.
  mm.replaceAppearance(tree.get(), 25, 26);
  EXPECT_EQ(shadow->getAppearance(0), mm.getAppearance(26));
  // This one looks at no id: the eyes, which were just given person slot 13, receive shared slot 0
  // like any other mesh of the tree.
  ModelManager::setAppearanceInTree(tree.get(), mm.getAppearance(0));
  EXPECT_EQ(eyes->getAppearance(0), mm.getAppearance(0));
}

TEST_F(ModelManagerTest, TintingKeepsAlphaAndSkipsExcludedSlotsAndUserId110) {
  // The tint function is static and is handed no manager, so the meshes are bound through the
  // shared instance instead of a local manager as in the other tests.
  ModelManager* mm = ModelManager::getInstance();
  mm->setGameSources(nullptr, nullptr);
  mm->createAppearances(1);
  mm->createPackAppearances(1);
  struct Case {
    int32_t userId;
    bool tinted;
  };
  // 33 shared 6, 35 shared 25 (shadow), 32 shared 7 (additive), 110 pack 10, 40 person 0.
  for (const Case c : {Case{33, true}, Case{35, false}, Case{32, false}, Case{110, false}, Case{40, true},
                       Case{90, false}, Case{54, false}, Case{62, false}}) {
    ReferenceCountedPointer<Mesh> mesh(meshWithPlaceholder(c.userId));
    mm->bindAppearances(mesh.get(), 0);
    mesh->getVertexBuffer()->setDefaultColor(static_cast<int32_t>(0x80123456u));
    // Only the lower 24 bits of the tint count. The mesh starts at 0x80123456, so a tint of
    // 0xFFAABBCC must give 0x80AABBCC, with the mesh's own alpha 0x80.
    ModelManager::tintTree(mesh.get(), 0xFFAABBCC);
    EXPECT_EQ(static_cast<uint32_t>(mesh->getVertexBuffer()->getDefaultColor()),
              c.tinted ? 0x80AABBCCu : 0x80123456u)
        << "user id " << c.userId;
    // A second tint replaces the first instead of mixing with it, and its zero alpha does not make
    // the mesh transparent: the result is 0x80010203.
    ModelManager::tintTree(mesh.get(), 0x010203);
    if (c.tinted) {
      EXPECT_EQ(static_cast<uint32_t>(mesh->getVertexBuffer()->getDefaultColor()), 0x80010203u);
    }
  }
  ReferenceCountedPointer<Mesh> plain(meshWithPlaceholder(33));
  // In contrast to tinting, this writes the whole value, alpha 0x11 included. It works on a mesh
  // that was never bound to a table slot.
  ModelManager::setTreeColor(plain.get(), static_cast<int32_t>(0x11223344u));
  EXPECT_EQ(static_cast<uint32_t>(plain->getVertexBuffer()->getDefaultColor()), 0x11223344u);
}

TEST_F(ModelManagerTest, EnvironmentMapGoesOnUserIds109And92WithByteColoursAsCoordinates) {
  writeTextures({245, 246});
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.createAppearances(1);
  mm.createPackAppearances(1);
  ReferenceCountedPointer<Mesh> byteMesh(meshWithPlaceholder(109, 1)), shortMesh(meshWithPlaceholder(92, 2)),
      other(meshWithPlaceholder(33, 1));
  ReferenceCountedPointer<Group> tree(new Group());
  tree->addChild(byteMesh.get());
  tree->addChild(shortMesh.get());
  tree->addChild(other.get());
  // Binding comes first, because the environment texture is set on the table appearances that the
  // meshes hold afterwards: pack slot 9 for id 109 and shared slot 55 for id 92.
  mm.bindAppearances(tree.get(), 0);

  ReferenceCountedPointer<Texture2D> env(mm.createEnvMapTexture(tree.get()));
  env->release();  // createEnvMapTexture's reference for the caller
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->getBlending(), Texture2D::FUNC_ADD);
  // The texture sits in unit 1 of the table slots themselves, so other meshes bound to the same
  // slots share it. Unit 0 stays free for the surface's own texture.
  EXPECT_EQ(mm.getPackAppearance(9, 0)->getTexture(1), env.get());
  EXPECT_EQ(mm.getAppearance(55)->getTexture(1), env.get());
  // Receives the scale followed by three biases. A signed byte b becomes (2b + 1) / 255, so -128
  // gives -1 and 127 gives 1, and the whole byte range covers -1 to 1.
  float sb[4];
  ASSERT_NE(byteMesh->getVertexBuffer()->getTexCoordsRaw(1, sb), nullptr);
  EXPECT_FLOAT_EQ(sb[0], 2.0f / 255.0f);
  EXPECT_FLOAT_EQ(sb[1], 1.0f / 255.0f);
  EXPECT_EQ(shortMesh->getVertexBuffer()->getTexCoordsRaw(1, nullptr), nullptr) << "short colours give no coordinates";
  // This mesh has byte colours too, but its id 33 is not one of the reflective ids, so its vertex
  // buffer must not gain coordinates for unit 1.
  EXPECT_EQ(other->getVertexBuffer()->getTexCoordsRaw(1, nullptr), nullptr);

  // A tree without reflective surfaces gets no texture.
  ReferenceCountedPointer<Mesh> dull(meshWithPlaceholder(33, 1));
  mm.bindAppearances(dull.get(), 0);
  EXPECT_EQ(mm.createEnvMapTexture(dull.get()), nullptr);

  // Night mode swaps the image of the shared unit-1 textures, once per change.
  Image2D* day = mm.getGarageEnvMap();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(env->getImage(), day);
  mm.setNightMode(true);
  Image2D* night = mm.getGarageEnvMap();
  EXPECT_NE(night, day);
  EXPECT_EQ(env->getImage(), night);
  // The day image is put back by hand as a probe: if a repeated setNightMode(true) did its work
  // again, the night image would return and the next check would fail.
  env->setImage(day);
  mm.setNightMode(true);
  EXPECT_EQ(env->getImage(), day) << "the same mode again changes nothing";
  mm.setNightMode(false);
  EXPECT_EQ(env->getImage(), day);
  EXPECT_FALSE(mm.isNightMode());
}

// The garage maps come from the bundle in use: missing ones are looked for again once the
// bundle holds them, and a release lets them load again.
TEST_F(ModelManagerTest, TheEnvironmentMapsLoadOnceTheBundleHoldsThemAndAgainAfterARelease) {
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  // A failed lookup must not be remembered as final. The same call succeeds as soon as the images
  // are written, with no reset in between.
  EXPECT_EQ(mm.getGarageEnvMap(), nullptr) << "the bundle has no maps yet";
  writeTextures({245, 246});
  EXPECT_NE(mm.getGarageEnvMap(), nullptr) << "the maps once the bundle holds them";
  mm.releaseResources();
  EXPECT_NE(mm.getGarageEnvMap(), nullptr) << "the maps after a release";
  // The release must let both maps load again, so the night map is asked for as well as the day
  // map.
  mm.setNightMode(true);
  EXPECT_NE(mm.getGarageEnvMap(), nullptr) << "the night map after a release";
}

TEST_F(ModelManagerTest, FogFollowsColourAndRange) {
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.setFogColor(0x123456);  // before the tables: nothing to change, no crash
  mm.createAppearances(0);
  // The colour is set again because the earlier call came before the fog existed and was not kept
  // for later. Creating the tables with no persons is enough to get the fog.
  mm.setFogColor(0x123456);
  mm.setFogRange(1500.0f, 2500.0f);
  // The colour is read through slot 0 and the range through slot 53, which shows that both setters
  // change the one fog object the slots share.
  EXPECT_EQ(mm.getAppearance(0)->getFog()->getColor(), 0x123456);
  EXPECT_FLOAT_EQ(mm.getAppearance(53)->getFog()->getFarDistance(), 2500.0f);
}

TEST(ModelManagerTrees, BoundsWithoutARootStartAtZero) {
  ReferenceCountedPointer<Group> root(new Group());
  ReferenceCountedPointer<Mesh> high(meshAt({{1, 2.5f, 3}, {-1, 4, 5}}));
  ReferenceCountedPointer<Mesh> empty(meshAt({}));
  ReferenceCountedPointer<Group> moved(new Group());
  moved->setTranslation(10, 20, 30);
  moved->addChild(empty.get());
  root->addChild(high.get());
  root->addChild(moved.get());
  int32_t b[6];
  // The box comes in 16.16 fixed point and in the mesh's own coordinates, minimum x, y, z and then
  // maximum x, y, z. The lowest y of 2.5 becomes 2.5 * 65536 = 163840.
  ModelManager::computeMeshBounds(b, high.get());
  EXPECT_EQ(std::vector<int32_t>(b, b + 6), (std::vector<int32_t>{-65536, 163840, 196608, 65536, 262144, 327680}));
  ModelManager::computeSceneBounds(b, root.get(), nullptr);
  // Minimum y stays 0 (the bounds start at the root's point); the empty mesh adds its
  // own point (0, 0, 0) moved to (10, 20, 30). The 16.16 transform may round by one.
  const int32_t want[6] = {-65536, 0, 0, 10 * 65536, 20 * 65536, 30 * 65536};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], want[i], 1) << "bound " << i;
}

// A turned model's box in map space, as the town's picking, the catalogue preview and the
// tests take it: every corner of each mesh's box goes through the mesh's whole transform
// to the map, so the box is the true one whichever corner a turn brings outward. The
// expected boxes are worked out by hand from the turn (about y: x' = z, z' = -x at 90
// degrees; about x: y' = -z, z' = y at 90 degrees).
TEST(ModelManagerTrees, ATurnedModelsBoxHoldsEveryCornerOfItsMeshes) {
  // A box that reaches 1 to each side has its corners the square root of 2 from its centre, and an
  // eighth turn brings them out onto the axes.
  const float r2 = std::sqrt(2.0f);
  struct Case {
    const char* what;
    std::array<float, 3> lo, hi;  // the mesh's own box
    float modelTurn;              // degrees about y, with the model placed at (10, 0, 20)
    float meshTurn;               // degrees about x, of the mesh inside the model
    std::array<float, 6> want;    // on the map: minimum x, y, z, maximum x, y, z
  };
  // The last case in numbers: the turn about x takes the box 4 by 2 by 1 to y -1 to 0 and z 0 to
  // 2. The turn about y then gives x 0 to 2 and z -4 to 0, and the placement at (10, 0, 20) gives
  // x 10 to 12 and z 16 to 20.
  const Case cases[] = {
      {"unturned", {0, 0, 0}, {4, 2, 1}, 0, 0, {10, 0, 20, 14, 2, 21}},
      {"a quarter turn about y", {0, 0, 0}, {4, 2, 1}, 90, 0, {10, 0, 16, 11, 2, 20}},
      {"an eighth turn about y", {-1, 0, -1}, {1, 3, 1}, 45, 0, {10 - r2, 0, 20 - r2, 10 + r2, 3, 20 + r2}},
      {"the mesh turned about x in its model", {0, 0, 0}, {4, 2, 1}, 0, 90, {10, -1, 20, 14, 0, 22}},
      {"both turns", {0, 0, 0}, {4, 2, 1}, 90, 90, {10, -1, 16, 12, 0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReferenceCountedPointer<Group> map(new Group()), model(new Group());
    // The mesh has only two vertices, at opposite corners of its box. In the eighth turn both of
    // them land on z = 20, so the expected depth of 20 plus or minus the root of 2 appears only
    // when the other corners of the box are transformed too.
    ReferenceCountedPointer<Mesh> mesh(meshAt({c.lo, c.hi}));
    model->setTranslation(10, 0, 20);
    model->setOrientation(c.modelTurn, 0, 1, 0);
    mesh->setOrientation(c.meshTurn, 1, 0, 0);
    model->addChild(mesh.get());
    map->addChild(model.get());
    // The box starts inside out, with the largest value as minimum and the smallest as maximum, so
    // the first corner taken in replaces all six numbers. Starting from zeros would wrongly pull
    // the origin into the box.
    int32_t b[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
    ModelManager::computeSceneBounds(b, model.get(), map.get());
    // The tolerance of 16 is in 16.16 units, about 0.00024 of a map unit, and leaves room for
    // rounding in the turns.
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(b[i], static_cast<int32_t>(std::lround(c.want[i] * 65536.0f)), 16) << "bound " << i;
  }
}

TEST(ModelManagerTrees, ProjectionReflectionLookAtAndNodeOrder) {
  ReferenceCountedPointer<Camera> camera(new Camera());
  camera->setPerspective(60.0f, 1.0f, 1.0f, 100.0f);
  ReferenceCountedPointer<Transform> placement(new Transform());
  // The eye is at (0, 10, 10) and looks at the origin, which puts 45 degrees between the line of
  // sight and the up vector. The result is the camera's placement in the world, not a view matrix,
  // hence the inversion below.
  ModelManager::makeLookAtTransform(placement.get(), 0, 10, 10, 0, 0, 0, 0, 1, 0);
  // The look-at keeps the side vector's length (sin 45 degrees) for a unit up vector: the
  // first row of the view matrix (the placement's inverse).
  ReferenceCountedPointer<Transform> view(new Transform(*placement));
  view->invertAffine();
  const float* v = view->getMatrix();
  EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.7071f, 1e-4f);
  // Matrices are stored row by row, so elements 3, 7 and 11 are the translation, which must be the
  // eye's position.
  const float* m = placement->getMatrix();
  EXPECT_NEAR(m[3], 0.0f, 1e-4f);
  EXPECT_NEAR(m[7], 10.0f, 1e-4f);
  EXPECT_NEAR(m[11], 10.0f, 1e-4f);
  float out[3];
  // The origin is the point looked at, so it must land in the middle of the screen. The odd width
  // shows that the half is a whole number: 481 gives 240, not 240.5.
  ModelManager::projectToScreen(out, camera.get(), placement.get(), 481, 320, 0, 0, 0);
  EXPECT_FLOAT_EQ(out[0], 240.0f);
  EXPECT_FLOAT_EQ(out[1], 160.0f);

  ReferenceCountedPointer<Transform> mirror(new Transform());
  ModelManager::makeReflectionTransform(mirror.get(), 0, 2, 0, 0, 1, 0);
  // The fourth component is 1 so that the mirror's offset applies: y goes to 2 - y, while x and z
  // stay.
  float p[4] = {3, 5, 7, 1};
  mirror->transformRaw(p, 4);
  EXPECT_FLOAT_EQ(p[0], 3);
  EXPECT_FLOAT_EQ(p[1], -3);  // y = 1 is the mirror: 5 goes to -3
  EXPECT_FLOAT_EQ(p[2], 7);

  ReferenceCountedPointer<Group> parent(new Group()), c1(new Group()), c2(new Group());
  ReferenceCountedPointer<Group> g1(new Group()), g2(new Group());
  parent->setUserID(1);
  c1->setUserID(2);
  g1->setUserID(3);
  c2->setUserID(4);
  g2->setUserID(5);
  c1->addChild(g1.get());
  c2->addChild(g2.get());
  parent->addChild(c1.get());
  parent->addChild(c2.get());
  ReferenceCountedPointer<VectorSE<Node>> nodes(new VectorSE<Node>());
  // The order is parent first, then each child with its whole subtree. A level by level walk would
  // give 1, 2, 4, 3, 5 instead.
  ModelManager::collectNodes(parent.get(), nodes.get());
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < nodes->size(); ++i) ids.push_back(nodes->elementAt(i)->getUserID());
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ModelManager::detachFromParent(c1.get());
  EXPECT_EQ(parent->getChildCount(), 1);
  EXPECT_EQ(c1->getParent(), nullptr);
  ModelManager::detachFromParent(c1.get());  // no parent: nothing
}

// Walks through the sets in a chosen order and checks both what is loaded and what is kept. Groups
// that the old and the new set share should keep their texture objects, and groups the new set
// does not use should lose theirs.
TEST_F(ModelManagerTest, WorldTextureSetsLoadAndClearTheirGroups) {
  writeTextures({240, 241, 242, 243, 244, 247, 249, 254, 288, 289, 290, 291});
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.createAppearances(1);
  // Slot groups: house (0), objects (3), minigames (27), TV (49, 50), park (16, 21),
  // town map (11, 15), menu room (31), title (51).
  const std::vector<int> probes = {0, 3, 27, 49, 50, 16, 21, 11, 15, 31, 51};
  // Both strings follow the order of probes. A texture that was cleared also counts as changed,
  // since its pointer goes to null: from set 1 to set 2 the last two slots are 0 in loaded but 1
  // in reloaded.
  struct Step {
    int set;
    std::string loaded;     // probe slots with a texture afterwards, as 0/1
    std::string reloaded;   // probe slots whose texture object changed
  };
  // Sets 2 and 3 use the same groups, so going between them changes nothing, while asking for set
  // 4 twice loads its textures anew. From 5 to 2 the first three slots stay, the TV slots 49 and
  // 50 are filled, and 16 and 21 are cleared.
  const Step steps[] = {
      {1, "00000000011", "00000000011"}, {2, "11111000000", "11111000011"}, {3, "11111000000", "00000000000"},
      {2, "11111000000", "00000000000"}, {3, "11111000000", "00000000000"}, {4, "00000001100", "11111001100"},
      {4, "00000001100", "00000001100"}, {5, "11100110000", "11100111100"}, {2, "11111000000", "00011110000"},
  };
  std::vector<Texture2D*> before(probes.size(), nullptr);
  for (const Step& step : steps) {
    const int prev = mm.getWorldTextureSet();
    mm.loadWorldTextures(step.set);
    std::string loaded, reloaded;
    for (size_t i = 0; i < probes.size(); ++i) {
      Texture2D* t = mm.getAppearance(probes[i])->getTexture(0);
      loaded += t ? '1' : '0';
      reloaded += t != before[i] ? '1' : '0';
      before[i] = t;
    }
    EXPECT_EQ(loaded, step.loaded) << prev << " -> " << step.set;
    EXPECT_EQ(reloaded, step.reloaded) << prev << " -> " << step.set;
    EXPECT_EQ(mm.getWorldTextureSet(), step.set);
  }
  // The menu room's texture multiplies; TV screen 50 holds its own copy of screen 49.
  mm.loadWorldTextures(1);
  EXPECT_EQ(mm.getAppearance(31)->getTexture(0)->getBlending(), Texture2D::FUNC_MODULATE);
  // Set 1 leaves the TV slots empty, so set 2 has to be loaded before their textures can be
  // compared. Separate textures on one image let each screen show its own part of it.
  mm.loadWorldTextures(2);
  EXPECT_NE(mm.getAppearance(50)->getTexture(0), mm.getAppearance(49)->getTexture(0));
  EXPECT_EQ(mm.getAppearance(50)->getTexture(0)->getImage(), mm.getAppearance(49)->getTexture(0)->getImage());
}

TEST_F(ModelManagerTest, ScrollClocksWrapAndTheAtlasFrameIsChosenOncePerScreen) {
  writeTextures({240, 241, 242, 243, 247, 249, 254, 288, 290, 291});
  ModelManager mm;
  mm.setGameSources(nullptr, nullptr);
  mm.createAppearances(1);
  mm.loadWorldTextures(5);
  // Reads the translation of a slot's texture in unit 0. The slot must hold a texture at that
  // moment, so each use below follows the load of a set that fills it.
  auto translation = [&](int slot) {
    float t[3];
    mm.getAppearance(slot)->getTexture(0)->getTranslationRaw(t);
    return std::vector<float>(t, t + 3);
  };
  // One large step tests the wrap: 100000 less 90000 leaves 10000, and 100000 less 96000, which is
  // four times 24000 and three times 32000, leaves 4000 on both other clocks.
  mm.animateTextures(100000);  // 100000 mod 90000, 24000 and 32000
  EXPECT_EQ(mm.getScrollClock(2), 10000);
  EXPECT_EQ(mm.getScrollClock(3), 4000);
  EXPECT_EQ(mm.getScrollClock(4), 4000);
  // A full period moves the texture by 2. Slot 21 moves along y, 10000 * 2 / 90000 or about 0.22,
  // and slot 22 along x, 4000 * 2 / 24000 or about 0.33.
  EXPECT_EQ(translation(21), (std::vector<float>{0, 10000 * 2.0f / 90000, 0}));
  EXPECT_EQ(translation(22), (std::vector<float>{4000 * 2.0f / 24000, 0, 0}));
  mm.updatePackTextures(5000);  // slots 52 and 54 hold no texture in this town: skipped
  // After 5000 the first pack clock has already wrapped and the second has not, and both advance
  // although the slots they drive hold no texture.
  EXPECT_EQ(mm.getScrollClock(0), 1000);
  EXPECT_EQ(mm.getScrollClock(1), 5000);

  mm.setTextureAtlasFrame(5, true);  // no TV texture yet: the flag stays clear
  mm.loadWorldTextures(2);
  mm.setTextureAtlasFrame(5, true);
  // The atlas has four columns and eight rows. Frame 5 is column 1 and row 1, which gives x = 0.25
  // and y = 1 - 0.125 = 0.875.
  EXPECT_EQ(translation(49), (std::vector<float>{0.25f, 0.875f, 0}));
  // The first successful choice for this screen holds, so frame 30 is ignored here. The other
  // screen has its own flag and still accepts it below: column 2 and row 7 give 0.5 and 0.125.
  mm.setTextureAtlasFrame(30, true);
  EXPECT_EQ(translation(49), (std::vector<float>{0.25f, 0.875f, 0}));
  mm.setTextureAtlasFrame(30, false);
  EXPECT_EQ(translation(50), (std::vector<float>{0.5f, 1.0f - 7 * 0.125f, 0}));
}

TEST(ModelManagerTrees, EnvironmentMapTransformMapsSAndTFromRowsZeroAndTwo) {
  ReferenceCountedPointer<Texture2D> tex(new Texture2D());
  ReferenceCountedPointer<Transform> t(new Transform());
  t->postRotate(30.0f, 0, 1, 0);
  // The translation is there to be ignored: the expected values use only the turning part of the
  // rows, so a map that took it in would miss them by far more than the tolerance.
  t->postTranslate(4, 5, 6);
  ModelManager::setEnvMapTransform(tex.get(), t.get());
  ReferenceCountedPointer<Transform> m(new Transform());
  tex->getCompositeTransform(m.get());
  const float* r = t->getMatrix();
  for (float x : {0.0f, 1.0f}) {
    float v[4] = {x, 0.5f, -1.0f, 1.0f};
    m->transformRaw(v, 4);
    // Half the value plus a half takes a direction component from the range -1 to 1 into the
    // texture range 0 to 1. The first coordinate uses row 0 of the matrix and the second uses row
    // 2, elements 8 to 10.
    const float s = 0.5f * (r[0] * x + r[1] * 0.5f + r[2] * -1.0f) + 0.5f;
    const float tt = 0.5f * (r[8] * x + r[9] * 0.5f + r[10] * -1.0f) + 0.5f;
    EXPECT_NEAR(v[0], s, 1e-5f);
    EXPECT_NEAR(v[1], tt, 1e-5f);
  }
}
