// Resource ids to files: the name table, the Documents-over-bundle lookup, and the model
// loads that keep only the object asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/ResourceLoader.h"
#include "m3g/Image2D.h"
#include "m3g/Node.h"
#include "m3gwriter/M3GWriter.h"
#include "render/ImageIPhone.h"
#include "runtime/Image.h"
#include "runtime/InputStream.h"

using namespace midp;
using texttest::adopt;
using texttest::str;

namespace {

// Drains the stream from its current position. The value stays an int32_t until the sign test, so
// end of stream (negative) is told apart before the cast to char could blur it with a data byte.
std::string readAll(InputStream* in) {
  std::string out;
  for (int32_t c; (c = in->read()) >= 0;) out.push_back(static_cast<char>(c));
  return out;
}

// A failed write is reported with the writer's message, yet the function goes on and returns
// whatever bytes it has: ASSERT_TRUE can't be used in a function that returns a value.
std::string m3gFile(const m3gw::Document& doc) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(m3gw::writeDocument(doc, bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// A group with a child group, then an unrelated image: two root objects, node first.
std::string groupFirstFile() {
  m3gw::Document doc;
  // The child is added first because the root needs its Ref. Being referenced by the root, it does
  // not count as a root object of the file.
  m3gw::Ref child = doc.add(m3gw::GroupData{});
  m3gw::GroupData root;
  // The child has no id set, so 702 shows that a load returned the root.
  root.userId = 702;
  root.children = {child};
  doc.add(root);
  m3gw::Image2DData image;
  image.format = 99;
  image.width = image.height = 1;
  // Three bytes for each pixel: 1 x 1 x 3 here, 2 x 2 x 3 = 12 in the next function.
  image.pixels = {1, 2, 3};
  doc.add(image);
  return m3gFile(doc);
}

// An image alone, or an image followed by a group.
std::string imageFirstFile(bool withGroup) {
  m3gw::Document doc;
  m3gw::Image2DData image;
  image.format = 99;
  image.width = image.height = 2;
  image.pixels = std::vector<uint8_t>(12, 7);
  doc.add(image);
  if (withGroup) doc.add(m3gw::GroupData{});
  return m3gFile(doc);
}

}  // namespace

TEST(ResourceNames, TableHoldsEveryNameOnceWithinItsRecord) {
  EXPECT_STREQ(ResourceLoader::getResourceName(0), "anim2d.bin");
  EXPECT_STREQ(ResourceLoader::getResourceName(3), "animdata.bin");
  EXPECT_STREQ(ResourceLoader::getResourceName(178), "zib_female.m3g");
  EXPECT_STREQ(ResourceLoader::getResourceName(180), "zibsdata.bin");
  EXPECT_STREQ(ResourceLoader::getResourceName(181), "zibsui.bin");
  EXPECT_STREQ(ResourceLoader::getResourceName(182), "soundevents.bin");
  EXPECT_STREQ(ResourceLoader::getResourceName(297), "btn_hand.png");
  EXPECT_STREQ(ResourceLoader::getResourceName(585), "bgm_menu_1.caf");
  EXPECT_STREQ(ResourceLoader::getResourceName(603), "sfx_Cooking_v1.wav");
  EXPECT_STREQ(ResourceLoader::getResourceName(675), "sfx_wish_complete.wav");
  EXPECT_STREQ(ResourceLoader::getResourceName(569),
               "paintover_sm_torso_teamjacket_oldmansweater_powderblue.png");
  EXPECT_EQ(std::strlen(ResourceLoader::getResourceName(569)), 58u);
  // The ids just outside the table on either side give null, not an empty name.
  EXPECT_EQ(ResourceLoader::getResourceName(-1), nullptr);
  EXPECT_EQ(ResourceLoader::getResourceName(676), nullptr);

  // Each kind of file in its run of ids, and no name twice.
  std::set<std::string> seen;
  for (int32_t id = 0; id < ResourceLoader::kResourceCount; ++id) {
    std::string name = ResourceLoader::getResourceName(id);
    // The 58 characters of name 569 are the most this admits.
    ASSERT_LT(name.size(), 59u) << id;
    EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
    // A name without a dot fails the test too: rfind gives npos and substr throws.
    std::string ext = name.substr(name.rfind('.'));
    if (id <= 296)
      EXPECT_TRUE(ext == ".bin" || ext == ".m3g") << id << " " << name;
    else if (id <= 582)
      EXPECT_EQ(ext, ".png") << id;
    else if (id <= 594)
      EXPECT_EQ(ext, ".caf") << id;
    else
      EXPECT_EQ(ext, ".wav") << id;
  }
}

class ResourceLoaderTest : public texttest::BundleTest {};

TEST_F(ResourceLoaderTest, DocumentsCopyTakesTheBundlesPlace) {
  // 181 has a name but no file yet, while 9999 has no name; both end in null.
  EXPECT_EQ(ResourceLoader::openResource(181), nullptr);
  EXPECT_EQ(ResourceLoader::openResource(9999), nullptr);

  writeFile(bundle() / "res" / "zibsui.bin", "bundle");
  ReferenceCountedPointer<InputStream> in(ResourceLoader::openResource(181));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(readAll(in), "bundle");

  // The bundle's copy stays where it is, so the text read next tells which of the two won.
  writeFile(documents() / "zibsui.bin", "documents");
  in = ResourceLoader::openResource(181);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(readAll(in), "documents");

  // Named loads look in Documents first as well.
  writeFile(bundle() / "res" / "scene.m3g", groupFirstFile());
  // This copy holds no node while the bundle's does. The null below therefore proves that the
  // lookup stops at the Documents file, even when that file lacks the kind asked for.
  writeFile(documents() / "scene.m3g", imageFirstFile(false));
  ResourceLoader loader;
  ReferenceCountedPointer<Node> node = adopt(loader.loadNodeNamed(new String("scene.m3g")));
  EXPECT_EQ(node, nullptr);
  // With the shadowing file gone, the same loader must find the bundle's node, so the earlier
  // failure may not be remembered.
  std::filesystem::remove(documents() / "scene.m3g");
  node = adopt(loader.loadNodeNamed(new String("scene.m3g")));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getUserID(), 702);
}

TEST_F(ResourceLoaderTest, ModelLoadsKeepOnlyTheFirstObjectOfTheKindAsked) {
  ResourceLoader loader;
  writeFile(bundle() / "res" / "group.m3g", groupFirstFile());
  writeFile(bundle() / "res" / "image.m3g", imageFirstFile(true));
  writeFile(bundle() / "res" / "broken.m3g", "not a model file");

  Loader::Objects all = loader.loadM3G(new String("group.m3g"));
  // The group and the image; the child group is reached through its parent.
  ASSERT_EQ(all.length, 2);
  EXPECT_NE(Node::cast(all[0].get()), nullptr);
  EXPECT_NE(Image2D::cast(all[1].get()), nullptr);
  // Unreadable and absent files both give an empty array.
  EXPECT_EQ(loader.loadM3G(new String("broken.m3g")).length, 0);
  EXPECT_EQ(loader.loadM3G(new String("missing.m3g")).length, 0);

  // The result holds the caller's one reference.
  Node* node = loader.loadNodeNamed(new String("group.m3g"));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getRefCount(), 1);
  // The raw pointer owns its reference, so it is given back by hand; elsewhere adopt takes it
  // over.
  releaseReference(node);

  // The kind is checked on the first root object alone. This file has a group in second place and
  // group.m3g an image in second place, yet neither is searched for.
  EXPECT_EQ(loader.loadNodeNamed(new String("image.m3g")), nullptr);
  EXPECT_EQ(loader.loadImage2DNamed(new String("group.m3g")), nullptr);
  EXPECT_EQ(loader.loadTextureNamed(new String("group.m3g")), nullptr);
  EXPECT_EQ(loader.loadNodeNamed(new String("missing.m3g")), nullptr);

  Image2D* image = loader.loadImage2DNamed(new String("image.m3g"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getRefCount(), 1);
  EXPECT_EQ(image->getWidth(), 2);
  releaseReference(image);

  // The texture holds the only reference left on its image.
  ReferenceCountedPointer<Texture2D> texture = adopt(loader.loadTextureNamed(new String("image.m3g")));
  // The file stores an image, not a texture: the loader wraps the image in a new Texture2D.
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->getRefCount(), 1);  // the test's own
  ASSERT_NE(texture->getImage(), nullptr);
  EXPECT_EQ(texture->getImage()->getRefCount(), 1);
  EXPECT_EQ(texture->getImage()->getWidth(), 2);
}

TEST_F(ResourceLoaderTest, IdLoadsUseTheTableName) {
  // Id 254 is "texture_objects.m3g", id 176 "scene_mkz.m3g".
  writeFile(bundle() / "res" / "texture_objects.m3g", imageFirstFile(false));
  writeFile(bundle() / "res" / "scene_mkz.m3g", groupFirstFile());
  ResourceLoader loader;
  ReferenceCountedPointer<Texture2D> texture = adopt(loader.loadTexture(254));
  EXPECT_NE(texture, nullptr);
  ReferenceCountedPointer<Node> node = adopt(loader.loadNode(176));
  EXPECT_NE(node, nullptr);
  // The file of 254 exists but starts with an image, and -5 has no name.
  EXPECT_EQ(loader.loadNode(254), nullptr);
  EXPECT_EQ(loader.loadNode(-5), nullptr);
}

TEST_F(ResourceLoaderTest, ImagesDecodeOrComeBackEmpty) {
  ImageIPhone::installPlatform();
  // A 3 x 2 PNG; id 297 is "btn_hand.png".
  static const char kPng[] =
      "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02"
      "\x08\x06\x00\x00\x00\x9D\x74\x66\x1A\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0"
      "\xF0\x1F\x86\x19\x90\x39\x00\x9B\x7E\x0B\xF5\x72\xB0\xB9\x3C\x00\x00\x00\x00\x49\x45\x4E\x44"
      "\xAE\x42\x60\x82";
  // The length is passed explicitly because the data has zero bytes, the first right after the
  // eight-byte signature, where a plain C string would end. The 1 taken off is the literal's own
  // terminator.
  writeFile(bundle() / "res" / "btn_hand.png", std::string(kPng, sizeof kPng - 1));
  writeFile(bundle() / "res" / "broken.png", "not a png");
  ResourceLoader loader;
  // The loads run while the table is filled. Undecodable data, an unknown file name and a valid id
  // without a file (298) all give an image of 0 x 0.
  struct Case {
    ReferenceCountedPointer<Image> image;
    int w, h;
  } cases[] = {
      {loader.loadImage(297), 3, 2},
      {loader.loadImageNamed(new String("broken.png")), 0, 0},
      {loader.loadImageNamed(new String("missing.png")), 0, 0},
      {loader.loadImage(298), 0, 0},
  };
  for (const Case& c : cases) {
    // Callers get an object even on failure, so they test the size and not the pointer.
    ASSERT_NE(c.image, nullptr);
    EXPECT_EQ(c.image->getWidth(), c.w);
    EXPECT_EQ(c.image->getHeight(), c.h);
  }
}
