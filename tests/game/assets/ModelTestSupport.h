#pragma once
// Shared by the model tests: small meshes made in code, and a bundle holding tiny texture
// files under the resource names the model manager loads.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "TextTestSupport.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "m3gwriter/M3GWriter.h"

namespace modeltest {

using midp::Appearance;
using midp::CompositingMode;
using midp::Group;
using midp::Image2D;
using midp::Mesh;
using midp::ModelManager;
using midp::Node;
using midp::ReferenceCountedPointer;
using midp::String;
using midp::Texture2D;
using midp::VectorSE;
using midp::VertexArray;
using midp::VertexBuffer;

// A 2 x 2 RGB image file, its colour told by the seed.
inline std::string imageFile(int seed) {
  m3gw::Document doc;
  m3gw::Image2DData image;
  image.format = 99;
  image.width = image.height = 2;
  image.pixels = std::vector<uint8_t>(12, static_cast<uint8_t>(seed));
  doc.add(image);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(m3gw::writeDocument(doc, bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

class ModelBundleTest : public texttest::BundleTest {
 protected:
  // The bundle's res/<name of id> for each id, a small image file.
  void writeTextures(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) writeFile(bundle() / "res" / midp::ResourceLoader::getResourceName(id), imageFile(id));
  }
};

// A triangle whose one submesh has a placeholder appearance of that user id (none for
// -1), with a colour array of component type colorType (0: none).
inline Mesh* meshWithPlaceholder(int32_t userId, int32_t colorType = 0) {
  auto* positions = new VertexArray(3, 3, 2);
  const int16_t p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  positions->setShorts(0, 3, p);
  auto* vb = new VertexBuffer();
  const float bias[3] = {0, 0, 0};
  vb->setPositionsRaw(positions, bias, 1.0f);
  if (colorType == 1) {
    auto* colors = new VertexArray(3, 4, 1);
    const int8_t c[12] = {10, 20, 30, -1, 40, 50, 60, -1, 70, 80, 90, -1};
    colors->setBytes(0, 3, c);
    vb->setColors(colors);
  } else if (colorType == 2) {
    auto* colors = new VertexArray(3, 4, 2);
    const int16_t c[12] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    colors->setShorts(0, 3, c);
    vb->setColors(colors);
  }
  midp::array<int32_t> lengths(1);
  lengths[0] = 3;
  auto* strip = new midp::TriangleStripArray(0, lengths);
  Appearance* a = nullptr;
  if (userId >= 0) {
    a = new Appearance();
    a->setUserID(userId);
  }
  return new Mesh(vb, strip, a);
}

// A mesh of float positions (no submesh); none gives a mesh without vertices.
inline Mesh* meshAt(const std::vector<std::array<float, 3>>& points) {
  auto* vb = new VertexBuffer();
  if (!points.empty()) {
    auto* positions = new VertexArray(static_cast<int32_t>(points.size()), 3, 4);
    std::vector<float> flat;
    for (const auto& p : points) flat.insert(flat.end(), p.begin(), p.end());
    positions->setFloats(0, static_cast<int32_t>(points.size()), flat.data());
    const float bias[3] = {0, 0, 0};
    vb->setPositionsRaw(positions, bias, 1.0f);
  }
  return new Mesh(vb, nullptr, nullptr);
}

}  // namespace modeltest
