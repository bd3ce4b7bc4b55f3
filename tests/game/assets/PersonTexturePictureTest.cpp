// A composited person texture (skin with a clothing layer) as a person shows it: drawn on a
// quad filling the view on ES 1.1 and ES 2.0, once PVRTC-compressed (decoded in software
// on Mesa) and once as RGB 565. The two versions agree, each picture matches its golden
// PNG under tests/game/assets/golden (ZIBS_UPDATE_GOLDEN=1 rewrites them), and the
// compressed picture stays within 12 levels per channel of the uncompressed one on
// average, 96 at most.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "AssetGolden.h"
#include "M3GSceneHarness.h"
#include "ModelTestSupport.h"
#include "game/assets/ZibTextureCompositor.h"
#include "m3g/Transform.h"
#include "texgen/TexGen.h"

#ifndef ZIBS_ASSETS_GOLDEN_DIR
// Applies only when the build defines no directory. The path is relative, so it then depends on
// the directory the test runs in.
#define ZIBS_ASSETS_GOLDEN_DIR "golden"
#endif

using host::gl::FrameImage;
using midp::ZibTextureCompositor;
using modeltest::ModelBundleTest;
using modeltest::ReferenceCountedPointer;
using modeltest::String;
using modeltest::Texture2D;

namespace {
using assetgolden::difference;
using assetgolden::expectGolden;

// Draws the texture on one quad through the immediate render call and returns the finished frame.
// A target that cannot be set up is reported here without stopping the test, and the empty image
// returned then fails the caller's width check.
FrameImage drawTextureQuad(int version, Texture2D* texture) {
  m3g_scene::HeadlessTarget target(version);
  EXPECT_TRUE(target.ok());
  if (!target.ok()) return {};
  // The texel replaces the incoming colour, so the picture shows the texture alone, untinted by
  // the vertex colour.
  texture->setBlending(Texture2D::FUNC_REPLACE);
  ReferenceCountedPointer<midp::Appearance> appearance(new midp::Appearance());
  appearance->setTexture(0, texture);
  ReferenceCountedPointer<midp::VertexBuffer> vb(new midp::VertexBuffer());
  ReferenceCountedPointer<midp::VertexArray> positions(new midp::VertexArray(4, 3, 2));
  // Corners in strip order: bottom left, bottom right, top left, top right. With no camera and an
  // identity transform, -1 and 1 fall on the edges of the viewport.
  const int16_t p[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
  positions->setShorts(0, 4, p);
  const float bias[3] = {0, 0, 0};
  vb->setPositionsRaw(positions.get(), bias, 1.0f);
  ReferenceCountedPointer<midp::VertexArray> uv(new midp::VertexArray(4, 2, 2));
  // The second coordinate is 1 at the bottom corners and 0 at the top ones, which puts the image's
  // first row at the top.
  const int16_t st[8] = {0, 1, 1, 1, 0, 0, 1, 0};
  uv->setShorts(0, 4, st);
  vb->setTexCoords(0, uv.get(), bias, 1.0f);
  ReferenceCountedPointer<midp::IndexBuffer> strip(new midp::IndexBuffer());
  strip->setPrimitiveType(midp::IndexBuffer::TRIANGLES);
  strip->setFirstIndex(0);
  midp::array<int32_t> lengths(1);
  lengths[0] = 4;
  strip->setStripLengths(lengths);
  midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
  g3d->bindTarget(target.graphics.get());
  g3d->setViewport(0, 0, m3g_scene::kFbH, m3g_scene::kFbW);  // landscape across the portrait framebuffer
  g3d->setCamera(nullptr, nullptr);
  g3d->clear(nullptr);
  midp::Transform identity;
  g3d->render(vb.get(), strip.get(), appearance.get(), &identity, -1, 1.0f);
  g3d->releaseTarget();
  return target.present();
}


}  // namespace

class PersonTexturePicture : public ModelBundleTest {};

TEST_F(PersonTexturePicture, CompressedAndUncompressedCompositesOnBothVersions) {
  midp::ImageIPhone::installPlatform();
  const auto res = bundle() / "res";
  std::filesystem::create_directories(res);
  // Both files must exist before the compositor runs, under the same names that getTexture is
  // given below.
  ASSERT_TRUE(texgen::writePng(texgen::skin(1, 1, 64), (res / "skin_torso.png").string()));
  ASSERT_TRUE(texgen::writePng(texgen::layer(1, 0x2E5FA8, 1, 64), (res / "layer_torso.png").string()));
  ZibTextureCompositor compositor((dir_ / "home" / "Caches").string(), 4);
  compositor.setCurrentSlot(0);
  std::map<std::string, FrameImage> pictures;
  for (bool compress : {true, false}) {
    for (int version : {1, 2}) {
      ReferenceCountedPointer<Texture2D> texture(compositor.getTexture(
          0, 4, new String("skin_torso.png"), 5, new String("layer_torso.png"), compress));
      // The smart pointer holds its own reference, so the one handed over by getTexture is dropped
      // here.
      texture->release();
      // The low byte of the format tells which encoding came back. Without this check, an
      // uncompressed result for a compressed request would still be drawn and compared under the
      // pvrtc name.
      ASSERT_EQ(texture->getImage()->getFormat() & 0xFF, compress ? 125 : 101);
      const std::string name =
          std::string("person-torso-") + (compress ? "pvrtc" : "rgb565") + "-gles" + std::to_string(version);
      pictures[name] = drawTextureQuad(version, texture.get());
      ASSERT_EQ(pictures[name].width, m3g_scene::kFbW) << name;
      expectGolden(pictures[name], name);
    }
  }
  for (const char* kind : {"pvrtc", "rgb565"}) {
    const auto [most, mean] = difference(pictures[std::string("person-torso-") + kind + "-gles1"],
                                         pictures[std::string("person-torso-") + kind + "-gles2"]);
    EXPECT_LE(most, 3) << kind << ": ES 1.1 and ES 2.0 disagree";
  }
  // Comparing the ES 2.0 pair is enough, since the loop above holds each ES 1.1 picture within 3
  // levels of its ES 2.0 twin.
  const auto [most, mean] = difference(pictures["person-torso-pvrtc-gles2"], pictures["person-torso-rgb565-gles2"]);
  std::cout << "compressed against uncompressed: mean " << mean << ", largest " << most << "\n";
  EXPECT_LE(mean, 12.0);
  EXPECT_LE(most, 96);
}
