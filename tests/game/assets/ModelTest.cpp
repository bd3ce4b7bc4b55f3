// The Model wrapper: node tables and searches, variants, use points, held objects and
// the tazlet, over object models written to a temporary bundle.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "game/assets/Model.h"
#include "m3g/Transform.h"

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
