// The Model wrapper: node tables and searches, variants, use points, held objects and
// the tazlet, over object models written to a temporary bundle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "game/assets/Model.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"
#include "zibgen/ZibGen.h"

using midp::Model;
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

namespace {

// An object: variants 1100 (use points 1050 and 1052, node 5051 at x 3) and 1101 (use
// point 1050 at x 7, node 5050 at x 9), hidden parts 1102 and 1103, a secondary point
// 1061 at z 2, connector piece 2001.
std::string objectFile() {
  m3gw::Document doc;
  auto group = [&](uint32_t id, float x, float z, std::vector<m3gw::Ref> children = {}) {
    m3gw::GroupData g;
    g.userId = id;
    g.hasComponentTransform = true;
    g.translation = {x, 0, z};
    g.children = std::move(children);
    return doc.add(g);
  };
  const auto on = group(1100, 0, 0, {group(1050, 1, 0), group(1052, 2, 0), group(5051, 3, 0)});
  const auto off = group(1101, 0, 0, {group(1050, 7, 0), group(5050, 9, 0)});
  group(0, 0, 0, {on, off, group(1102, 0, 0), group(1103, 0, 0), group(1061, 0, 2), group(2001, 0, 0)});
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(m3gw::writeDocument(doc, bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

class ModelObjectTest : public ModelBundleTest {
 protected:
  void SetUp() override {
    ModelBundleTest::SetUp();
    writeFile(bundle() / "res" / midp::ResourceLoader::getResourceName(kObject), objectFile());
  }
  // The models are assembled through the process's model manager: what it loaded from this
  // test's bundle goes with the bundle.
  void TearDown() override {
    ModelManager::getInstance()->releaseResources();
    ModelBundleTest::TearDown();
  }
  static constexpr int32_t kObject = 176;
};

TEST_F(ModelObjectTest, AssemblyBuildsTheNodeTablesHidesStatePartsAndAnswersFromTheTable) {
  ReferenceCountedPointer<Model> model(new Model(nullptr));
  EXPECT_EQ(model->getNode(1100), nullptr) << "an empty model finds nothing";
  model->assembleModel(kObject);
  EXPECT_EQ(model->getState(), Model::STATE_OBJECT);
  EXPECT_EQ(model->getModelId(), kObject);
  ASSERT_NE(model->getNode(1100), nullptr);
  EXPECT_FALSE(model->getNode(1100)->isRenderingEnabled());
  EXPECT_TRUE(model->getNode(1101)->isRenderingEnabled());
  EXPECT_EQ(model->getNode(702), nullptr) << "a fixed id the model lacks answers null from the table";
  EXPECT_EQ(model->getUsePointCount(), 2);
  EXPECT_EQ(model->getSecondaryPointCount(), 1);
  int32_t p[3];
  model->getUsePointPosition(p, 1, false);
  EXPECT_EQ(p[0], 2 * 65536);
  model->getUsePointPosition(p, 2, false);  // past the last: the model's own placement
  EXPECT_EQ(p[0], 0);
  model->getSecondaryPointPosition(p, 0);
  EXPECT_EQ(p[2], 2 * 65536);

  // The variant becomes the search root for other ids; positions by id search the whole.
  model->selectVariant(1101);
  EXPECT_TRUE(model->getNode(1101)->isRenderingEnabled());
  EXPECT_FALSE(model->getNode(1100)->isRenderingEnabled());
  model->getNodeWorldPosition(p, model->getNode(5050), false);
  EXPECT_EQ(p[0], 9 * 65536);
  EXPECT_EQ(model->getNode(5051), nullptr) << "searches stay below the variant";
  model->getNodePositionById(p, 5051, false);
  EXPECT_EQ(p[0], 3 * 65536) << "positions by id search the whole model";
  EXPECT_EQ(model->getUsePointCount(), 1);
  model->getUsePointPosition(p, 0, false);
  EXPECT_EQ(p[0], 7 * 65536);
  model->getNodePositionById(p, 4242, false);
  EXPECT_EQ(std::vector<int32_t>(p, p + 3), (std::vector<int32_t>{0, 0, 0}));

  model->hideAccessoryNodes();
  EXPECT_FALSE(model->getNode(2001)->isRenderingEnabled());
  model->clear();
  EXPECT_EQ(model->getState(), Model::STATE_EMPTY);
  EXPECT_EQ(model->getGroup()->getChildCount(), 0);
  EXPECT_EQ(model->getUsePointCount(), 0);
}

namespace {

// A generated object with three variants (1100 raised, 1108 moved aside, 1101 at the
// root's place), use points, a spark point box in a moved group and a face group with its
// panel outside them, and a secondary point.
nlohmann::json variantObject() {
  return nlohmann::json::parse(R"({
    "groups": [{"id": 1100, "at": [0, 10, 0]}, {"id": 1101}, {"id": 1108, "at": [5, 0, -3]},
               {"id": 1050, "at": [-16, 0, 24]}, {"id": 1051, "at": [16, 0, 24]},
               {"id": 2006, "at": [0, 2, 1]}, {"id": 1060, "at": [0, 20, 0]}, {"id": 3000, "at": [2, 0, 2]}],
    "boxes": [{"at": [-8, 0, -8], "size": [16, 4, 16]},
              {"at": [0, 0, 0], "size": [4, 8, 1], "parent": 2006},
              {"at": [1, 2, 3], "size": [1, 1, 1], "id": 1080, "parent": 3000},
              {"at": [-4, 4, -4], "size": [8, 2, 8], "parent": 1100},
              {"at": [-4, 4, -4], "size": [8, 2, 8], "tile": 3, "parent": 1101},
              {"at": [-4, 4, -4], "size": [8, 2, 8], "tile": 5, "parent": 1108}]
  })");
}

bool isBelow(Node* node, Node* ancestor) {
  for (Node* n = node; n; n = n->getParent())
    if (n == ancestor) return true;
  return false;
}

// Positions in 16.16 agree to the rounding of the transforms on the way (a few 65536ths).
testing::AssertionResult samePoints(const std::vector<std::vector<int32_t>>& a,
                                    const std::vector<std::vector<int32_t>>& b) {
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i)
    for (size_t c = 0; same && c < 3; ++c) same = std::abs(a[i][c] - b[i][c]) <= 2;
  if (same) return testing::AssertionSuccess();
  auto text = [](const std::vector<std::vector<int32_t>>& v) {
    std::string out;
    for (const auto& p : v)
      out += "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ") ";
    return out;
  };
  return testing::AssertionFailure() << text(a) << "differ from " << text(b);
}

bool isDrawn(Node* node, Node* root) {
  for (Node* n = node; n && n != root; n = n->getParent())
    if (!n->isRenderingEnabled()) return false;
  return true;
}

}  // namespace

// Whichever variant a generated object shows, the model finds the same use points, spark
// point and faces, below that variant, at the places the description gives them.
TEST_F(ModelObjectTest, GeneratedVariantsEachCarryTheLookedUpNodesAtTheSamePlaces) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(m3gw::writeDocument(zibgen::objectDocument(variantObject()), bytes, &error)) << error;
  writeFile(bundle() / "res" / midp::ResourceLoader::getResourceName(kObject),
            std::string(bytes.begin(), bytes.end()));
  ReferenceCountedPointer<Model> model(new Model(nullptr));
  model->assembleModel(kObject);
  using Point = std::vector<int32_t>;
  auto usePoints = [&] {
    std::vector<Point> out;
    for (int32_t i = 0; i < model->getUsePointCount(); ++i) {
      int32_t p[3];
      model->getUsePointPosition(p, i, false);
      out.push_back(Point(p, p + 3));
    }
    return out;
  };
  auto at = [](float x, float y, float z) {
    return Point{static_cast<int32_t>(x * 65536), static_cast<int32_t>(y * 65536),
                 static_cast<int32_t>(z * 65536)};
  };
  const std::vector<Point> described{at(-16, 0, 24), at(16, 0, 24)};
  ASSERT_TRUE(samePoints(usePoints(), described));
  EXPECT_EQ(model->getSecondaryPointCount(), 1);

  for (int32_t shown : {1101, 1108, 1100, 1107}) {
    SCOPED_TRACE(shown);
    model->selectVariant(shown);
    Node* variant = model->getNode(shown);
    EXPECT_TRUE(samePoints(usePoints(), described));
    for (int32_t id : {1100, 1101, 1108})
      EXPECT_EQ(model->getNode(id)->isRenderingEnabled(), id == shown)
          << "only the shown variant draws: " << id;
    // 1107 is not in the model: searches and positions take the whole model.
    for (int32_t id : {1050, 1051, 1080, 2006}) {
      Node* n = model->getNode(id);
      ASSERT_NE(n, nullptr) << id;
      if (variant) {
        EXPECT_TRUE(isBelow(n, variant)) << id;
      }
    }
    int32_t spark[3];
    model->getNodeWorldPosition(spark, model->getNode(1080), false);
    EXPECT_TRUE(samePoints({Point(spark, spark + 3)}, {at(2, 0, 2)})) << "the spark box keeps its place";
    Mesh* panel = Mesh::cast(midp::Group::cast(model->getNode(2006))->getChild(0));
    ASSERT_NE(panel, nullptr);
    int32_t face[3];
    model->getNodeWorldPosition(face, model->getNode(2006), false);
    EXPECT_TRUE(samePoints({Point(face, face + 3)}, {at(0, 2, 1)}));
    if (variant) {
      EXPECT_TRUE(isDrawn(panel, model->getGroup())) << "the face found is the one drawn";
    }
    ModelManager::tintTree(model->getNode(2006), 0x336699);
    EXPECT_EQ(panel->getVertexBuffer()->getDefaultColor() & 0xFFFFFF, 0x336699);
  }
}

// A node the game looks up cannot follow a variant through a turning group, and a variant
// cannot hang below such a node: the description is refused rather than written wrong.
TEST(ModelVariantDescription, LookedUpNodesThatCannotMoveIntoTheVariantsAreRefused) {
  const char* cases[] = {
      R"({"groups": [{"id": 1100}, {"id": 2020, "swing": [[0, 0], [10, 90]]}, {"id": 2006, "parent": 2020}],
          "boxes": [{"at": [0, 0, 0], "size": [1, 1, 1], "parent": 2006}]})",
      R"({"groups": [{"id": 2020, "swing": [[0, 0], [10, 90]]}, {"id": 1101, "parent": 2020}, {"id": 1050}],
          "boxes": [{"at": [0, 0, 0], "size": [1, 1, 1], "parent": 1101}]})",
      R"({"groups": [{"id": 1050}, {"id": 1100, "parent": 1050}], "boxes": [{"at": [0, 0, 0], "size": [1, 1, 1]}]})"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(zibgen::objectDocument(nlohmann::json::parse(text)), std::runtime_error);
  }
  // Without variants the same nodes stay where they are described.
  EXPECT_NO_THROW(zibgen::objectDocument(nlohmann::json::parse(
      R"({"groups": [{"id": 2020, "swing": [[0, 0], [10, 90]]}, {"id": 2006, "parent": 2020}],
          "boxes": [{"at": [0, 0, 0], "size": [1, 1, 1], "parent": 2006}]})")));
}

TEST_F(ModelObjectTest, HeldObjectsAttachOnceAndDetachWithMinusOne) {
  ReferenceCountedPointer<Model> model(new Model(nullptr));
  model->setHeldObject(kObject);
  midp::Node* held = model->getHeldObject();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->getParent(), model->getGroup());
  EXPECT_EQ(model->getHeldAnimPlayer()->getTarget(), held);
  model->setHeldObject(kObject);
  EXPECT_EQ(model->getHeldObject(), held) << "the same id changes nothing";
  model->setHeldObject(-1);
  EXPECT_EQ(model->getHeldObject(), nullptr);
  EXPECT_EQ(model->getHeldAnimPlayer()->getTarget(), nullptr);
  EXPECT_EQ(model->getGroup()->getChildCount(), 0);
}

TEST(ModelTazlet, TimerWrapsOncePerCallAndTheGemTurnsAndScrolls) {
  ReferenceCountedPointer<Group> tazlet(new Group());
  ReferenceCountedPointer<Group> anchor(new Group()), face(new Group());
  anchor->setUserID(703);
  face->setUserID(705);
  ReferenceCountedPointer<midp::Mesh> gem(modeltest::meshWithPlaceholder(90));
  gem->setUserID(704);
  ReferenceCountedPointer<Texture2D> tex(new Texture2D());
  gem->getAppearance(0)->setTexture(0, tex.get());
  tazlet->addChild(anchor.get());
  anchor->addChild(face.get());
  face->addChild(gem.get());
  ReferenceCountedPointer<Model> model(new Model(nullptr));
  model->adoptNode(tazlet.get());
  model->updateTazlet(9000, true, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(model->getTazletTimer(), 9000);
  model->updateTazlet(15000, true, 65536, 2 * 65536, 0, 10, 40, 0);
  EXPECT_EQ(model->getTazletTimer(), 14000);
  float t[3];
  tex->getTranslationRaw(t);
  EXPECT_FLOAT_EQ(t[0], 14000 * 2.0f / 10000);
  anchor->getTranslationRaw(t);
  EXPECT_FLOAT_EQ(t[0], 1.0f);
  EXPECT_FLOAT_EQ(t[1], 2.0f);
  model->updateTazlet(2000, false, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(model->getTazletTimer(), 6000);
}
