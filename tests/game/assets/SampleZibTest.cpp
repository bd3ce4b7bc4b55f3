// Persons assembled from the sample bundle's person models (written by zibgen from
// content/models/zibgen.json) through the catalogue of the bundle's game data: the parts,
// hair, hats and eyes a look asks for; content-pack looks loading their file once; and the
// pack and person files that do not hold what they promise, which fall back instead of
// crashing.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "SampleZibSupport.h"
#include "game/assets/Model.h"
#include "game/assets/ZibTextureCompositor.h"
#include "m3g/Appearance.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/VertexBuffer.h"
#include "m3g/Image2D.h"
#include "render/ImageIPhone.h"
#include "runtime/Image.h"
#include "zibgen/ZibGen.h"

#ifndef ZIBS_CONTENT_MODELS
#define ZIBS_CONTENT_MODELS "content/models"
#endif

using midp::Group;
using midp::Node;
using midp::SkinnedMesh;
using samplezib::heightRange;
using samplezib::kPackOption;
using samplezib::ReferenceCountedPointer;
using samplezib::SampleZibTest;

namespace {

nlohmann::json description() {
  std::ifstream in(std::string(ZIBS_CONTENT_MODELS) + "/zibgen.json");
  return nlohmann::json::parse(in);
}

// The children of the head anchor by user id (a hair or hat group reports its mesh's id).
std::vector<int32_t> underHeadAnchor(SkinnedMesh* mesh) {
  std::vector<int32_t> ids;
  Group* anchor = Group::cast(mesh->find(702));
  if (!anchor) return ids;
  for (int32_t i = 0; i < anchor->getChildCount(); ++i) {
    Node* child = anchor->getChild(i);
    Group* holder = Group::cast(child);
    ids.push_back(child->getUserID() == 0 && holder && holder->getChildCount() == 1
                      ? holder->getChild(0)->getUserID()
                      : child->getUserID());
  }
  return ids;
}

// The male parts of the catalogue's options 0: head 24 vertices, torso 72, legs 48, feet 48.
constexpr int32_t kDefaultVertices = 24 + 72 + 48 + 48;

}  // namespace

TEST_F(SampleZibTest, ThePlayerOfANewGameIsOneSkinnedMeshOfFourPartsWithHairUnderTheAnchorAndEyesOnSlot3) {
  ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getVertexBuffer()->getVertexCount(), kDefaultVertices);
  ASSERT_EQ(mesh->getSubmeshCount(), 4);
  // Head, torso, legs and feet wear the player's person slots 0, 6, 8 and 7.
  const int32_t slots[4] = {0, 6, 8, 7};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mesh->getAppearance(i), manager.getZibAppearance(slots[i], 0)) << "submesh " << i;
    EXPECT_NE(mesh->getIndexBuffer(i), nullptr);
  }
  EXPECT_EQ((std::vector<int32_t>{700, 3050}), underHeadAnchor(mesh.get())) << "eyes, then hair option 0";
  auto* eyes = midp::Mesh::cast(mesh->find(700));
  ASSERT_NE(eyes, nullptr);
  EXPECT_EQ(eyes->getAppearance(0), manager.getZibAppearance(3, 0));
  auto* hair = midp::Mesh::cast(mesh->find(3050));
  ASSERT_NE(hair, nullptr);
  EXPECT_EQ(hair->getAppearance(0), manager.getZibAppearance(4, 0));
  // Every vertex is bound: the merged skin moves the whole body.
  const int32_t n =
      mesh->getBoneVertices(Node::cast(mesh->find(806)), midp::array<int32_t>(), midp::array<float>());
  EXPECT_EQ(n, 24 + 24) << "left leg and left foot";
}

TEST_F(SampleZibTest, HeadFlagsDecideHairAndHatAndTheUnclothedBodyComesFromTheSkinCategory) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int32_t, int32_t>> look;
    std::vector<int32_t> anchor;
  } cases[] = {
      {"male head 1 hides the hair", {{11, 1}}, {700}},
      {"male head 2 brings its hat after the hair", {{11, 2}, {2, 1}}, {700, 3051, 3062}},
      {"female hair 2", {{0, 1}, {2, 2}}, {700, 3552}},
      {"female head 1 brings a hat", {{0, 1}, {11, 1}}, {700, 3550, 3561}},
      {"female head 2 hides the hair", {{0, 1}, {11, 2}}, {700}},
  };
  for (const Case& c : cases) {
    setLook(c.look);
    ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
    ASSERT_NE(mesh, nullptr) << c.what;
    EXPECT_EQ(mesh->getSubmeshCount(), 4) << c.what;
    EXPECT_EQ(c.anchor, underHeadAnchor(mesh.get())) << c.what;
  }
  // Torso option 2 has short sleeves (its arms end at 34); the unclothed body keeps the
  // skin category's torso whatever is worn (arms down to 30).
  setLook({{5, 2}});
  ReferenceCountedPointer<SkinnedMesh> dressed = assemble(false), bare = assemble(true);
  ASSERT_NE(dressed, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_FLOAT_EQ(heightRange(dressed.get(), 24, 95).first, 28.0f);  // the chest starts at the waist
  EXPECT_FLOAT_EQ(heightRange(dressed.get(), 48, 95).first, 34.0f);
  EXPECT_FLOAT_EQ(heightRange(bare.get(), 48, 95).first, 30.0f);
}

namespace {

// The lowest y of a mesh's vertices (model units, the mesh's own space).
float lowestOf(midp::Mesh* mesh) {
  float sb[4];
  midp::VertexArray* positions = mesh->getVertexBuffer()->getPositionsRaw(sb);
  std::vector<float> xyz(static_cast<size_t>(positions->getVertexCount()) * 3);
  positions->getFloats(0, positions->getVertexCount(), xyz.data());
  float lo = 1e9f;
  for (size_t v = 0; v < xyz.size(); v += 3) lo = std::min(lo, xyz[v + 1] * sb[0] + sb[2]);
  return lo;
}

// The widest |x| and the frontmost z of a submesh's vertices within a band of heights,
// among the vertices at least minDepth before or behind the body's middle (the arms are
// thinner than the body).
std::pair<float, float> widthAndFront(midp::Mesh* mesh, int32_t submesh, float yLo, float yHi, float minDepth = 0) {
  float sb[4];
  midp::VertexArray* positions = mesh->getVertexBuffer()->getPositionsRaw(sb);
  std::vector<float> xyz(static_cast<size_t>(positions->getVertexCount()) * 3);
  positions->getFloats(0, positions->getVertexCount(), xyz.data());
  midp::IndexBuffer* indices = mesh->getIndexBuffer(submesh);
  midp::array<int32_t> list(indices->getIndexCount());
  indices->getIndices(list);
  float width = 0, front = -1e9f;
  for (int32_t i = 0; i < list.length; ++i) {
    const size_t v = static_cast<size_t>(list[i]) * 3;
    const float x = xyz[v] * sb[0] + sb[1], y = xyz[v + 1] * sb[0] + sb[2], z = xyz[v + 2] * sb[0] + sb[3];
    if (y < yLo || y > yHi || std::fabs(z) < minDepth) continue;
    width = std::max(width, std::fabs(x));
    front = std::max(front, z);
  }
  return {width, front};
}

}  // namespace

// A woman reads as one from any side: every female hair falls below the chin (a man's
// stops at the nape), her chest carries a bust, her waist is narrower than her hips, and
// the skirt option is wider than the legs under it; a man's figure has none of these.
TEST_F(SampleZibTest, AWomansFigureHairAndSkirtSetHerApartFromAMan) {
  for (int32_t female = 0; female <= 1; ++female) {
    for (int32_t option = 0; option < 3; ++option) {
      SCOPED_TRACE(std::string(female ? "female" : "male") + " option " + std::to_string(option));
      setLook({{0, female}, {2, option}, {7, option}});
      ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
      ASSERT_NE(mesh, nullptr);
      const std::vector<int32_t> anchor = underHeadAnchor(mesh.get());
      ASSERT_EQ(anchor.size(), 2u);
      auto* hair = midp::Mesh::cast(mesh->find(anchor[1]));
      ASSERT_NE(hair, nullptr);
      // The head spans 0..10 above its anchor; the chin is at 0.
      const float hairEnd = lowestOf(hair);
      if (female) {
        EXPECT_LE(hairEnd, -6.0f) << "her hair reaches past the chin";
      } else {
        EXPECT_GE(hairEnd, -4.0f) << "his hair stops at the nape";
      }
      // Submeshes: 0 head, 1 torso, 2 legs, 3 feet. Heights: the waist at 28, the hips
      // and the top of the legs at 24 to 29, the knees at 14 to 20, the shoulders at 46.
      const float shoulders = widthAndFront(mesh.get(), 1, 45, 47).second;
      const float front = widthAndFront(mesh.get(), 1, 0, 100).second;
      const float waist = widthAndFront(mesh.get(), 1, 27.5f, 34, 2.5f).first;
      const float hips = widthAndFront(mesh.get(), 2, 24, 29.5f, 2.5f).first;
      const float knees = widthAndFront(mesh.get(), 2, 14, 20, 2.5f).first;
      if (female) {
        EXPECT_GE(front - shoulders, 1.5f) << "a bust";
        EXPECT_LT(waist, hips - 1.0f) << "a waist above the hips";
        if (option == 1) {
          EXPECT_GT(knees, hips) << "the skirt flares over the legs";
        }
      } else {
        EXPECT_FLOAT_EQ(front, shoulders) << "a flat chest";
        EXPECT_GE(waist, hips - 1.0f) << "no waist";
        EXPECT_LE(knees, hips);
      }
    }
  }
}

TEST_F(SampleZibTest, AContentPackLookLoadsItsFileOnceForTwoParts) {
  nlohmann::json pack = description()["persons"][0];
  pack["meshId"] = 7099;
  pack["head"] = nlohmann::json::array();
  pack["torso"] = {{{"id", 7000}, {"shape", 2}}};
  pack["legs"] = {{{"id", 7001}, {"shape", 3}}};
  pack["feet"] = nlohmann::json::array();
  pack["naked"] = {7041, 7042, 7043};
  pack["hair"] = nlohmann::json::array();
  pack["accessory"] = nlohmann::json::array();
  writeDocument("pack5.m3g", zibgen::personDocument(pack));
  looks.modelPath = "pack5.m3g";
  looks.nameIds = {7000, 7001};
  setLook({{5, kPackOption}, {7, kPackOption | 1}});
  manager.preloadZibAssets();
  manager.getZibAppearance(0, 0);  // the tables' first build loads shared texture files
  const int32_t before = loader.getModelFileOpenCount();
  ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(loader.getModelFileOpenCount() - before, 1);
  EXPECT_FLOAT_EQ(heightRange(mesh.get(), 48, 95).first, 34.0f) << "the pack's torso";
  float sb[4];
  std::vector<float> xyz(3 * kDefaultVertices);
  mesh->getVertexBuffer()->getPositionsRaw(sb)->getFloats(0, kDefaultVertices, xyz.data());
  EXPECT_FLOAT_EQ(xyz[3 * 96] * sb[0] + sb[1], -7.5f) << "the pack's flared legs";
  EXPECT_EQ((std::vector<int32_t>{700, 3050}), underHeadAnchor(mesh.get()));
}

TEST_F(SampleZibTest, BrokenPackModelsFallBackToTheCategorysFirstOptionOrTheDefaultParts) {
  nlohmann::json pack = description()["persons"][0];
  pack["meshId"] = 7099;
  pack["head"] = nlohmann::json::array();
  pack["torso"] = {{{"id", 7000}, {"shape", 2}}};
  pack["legs"] = pack["feet"] = pack["hair"] = pack["accessory"] = nlohmann::json::array();
  pack["naked"] = {7041, 7042, 7043};
  const m3gw::Document good = zibgen::personDocument(pack);
  auto torsoBuffer = [](m3gw::Document& doc) -> m3gw::VertexBufferData* {
    for (auto& r : doc.objects)
      if (auto* m = std::get_if<m3gw::SkinnedMeshData>(&r.data); m && m->userId == 7000)
        return doc.get<m3gw::VertexBufferData>(m->vertexBuffer);
    return nullptr;
  };
  m3gw::Document noCoords = good;
  ASSERT_NE(torsoBuffer(noCoords), nullptr);
  // Coordinates on unit 1 only (the array stays referenced, the file still loads).
  auto& units = torsoBuffer(noCoords)->texCoords;
  units.push_back(units[0]);
  units[0] = m3gw::TexCoordSet{};
  // 65,500 vertices (the real 72 first, the rest at the origin): with the other parts the
  // merge passes what 16-bit indices address.
  m3gw::Document huge = good;
  for (m3gw::Ref r : {torsoBuffer(huge)->positions, torsoBuffer(huge)->texCoords[0].array}) {
    auto* a = huge.get<m3gw::VertexArrayData>(r);
    a->ints.resize(static_cast<size_t>(65500) * a->componentCount, 0);
  }
  writeDocument("good.m3g", good);
  writeDocument("nocoords.m3g", noCoords);
  writeDocument("huge.m3g", huge);
  {
    std::ofstream junk(documents() / "junk.m3g", std::ios::binary);
    junk << "not a model file";
  }
  struct Case {
    const char* file;
    int32_t torsoId;
    float armBottom;  // 34: the pack's torso, 30: option 0 of the category
  } cases[] = {
      {"good.m3g", 7000, 34.0f},     {"missing.m3g", 7000, 30.0f},
      {"junk.m3g", 7000, 30.0f},     {"good.m3g", 800, 30.0f},  // names a bone, not a skinned mesh
      {"good.m3g", 4242, 30.0f},                                // names nothing
      {"nocoords.m3g", 7000, 30.0f}, {"huge.m3g", 7000, 30.0f},
  };
  for (const Case& c : cases) {
    looks.modelPath = c.file;
    looks.nameIds = {c.torsoId};
    setLook({{5, kPackOption}, {11, 1}});  // head 1 too: the default parts after a refused merge
    ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
    ASSERT_NE(mesh, nullptr) << c.file << " " << c.torsoId;
    EXPECT_EQ(mesh->getSubmeshCount(), 4) << c.file;
    EXPECT_EQ(mesh->getVertexBuffer()->getVertexCount(), kDefaultVertices) << c.file;
    EXPECT_FLOAT_EQ(heightRange(mesh.get(), 48, 95).first, c.armBottom) << c.file << " " << c.torsoId;
    // Head 1 is one unit taller than head 0 unless the merge fell back to every default.
    const float headTop = heightRange(mesh.get(), 0, 23).second;
    EXPECT_FLOAT_EQ(headTop, std::string(c.file) == "huge.m3g" ? 56.0f : 57.0f) << c.file;
  }
}

TEST_F(SampleZibTest, HairDueWithoutAHeadAnchorIsLeftOut) {
  // The male model with its anchor renamed and the hair groups hung under the file's root.
  m3gw::Document doc = zibgen::personDocument(description()["persons"][0]);
  std::vector<m3gw::Ref> holders;
  for (auto& r : doc.objects) {
    auto* g = std::get_if<m3gw::GroupData>(&r.data);
    if (!g) continue;
    if (g->userId == 702) {
      g->userId = 799;
      std::vector<m3gw::Ref> kept;
      for (m3gw::Ref c : g->children) {
        const auto* holder = doc.get<m3gw::GroupData>(c);
        (holder && holder->userId == 0 ? holders : kept).push_back(c);
      }
      g->children = kept;
    }
  }
  ASSERT_FALSE(holders.empty());
  auto* root = std::get_if<m3gw::GroupData>(&doc.objects.back().data);
  ASSERT_NE(root, nullptr);
  root->children.insert(root->children.end(), holders.begin(), holders.end());
  writeDocument("zib_male.m3g", doc);  // Documents shadow the bundle
  setLook({{11, 2}});                  // hair and a hat are due
  ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getSubmeshCount(), 4);
  EXPECT_EQ(mesh->find(702), nullptr);
  EXPECT_EQ(mesh->find(3050), nullptr);
  EXPECT_EQ(mesh->find(3062), nullptr);
}

namespace {

// The boxes of one part of a merged person as the game draws them: each box is a run of
// six faces of four vertices, each vertex a place in model units and the texture
// coordinates GL samples its part's texture at.
struct PartFace {
  std::array<std::array<float, 3>, 4> at;
  std::array<std::array<float, 2>, 4> st;
  float top() const { return std::max({at[0][1], at[1][1], at[2][1], at[3][1]}); }
  float bottom() const { return std::min({at[0][1], at[1][1], at[2][1], at[3][1]}); }
  float low(int axis) const { return std::min({at[0][axis], at[1][axis], at[2][axis], at[3][axis]}); }
  float high(int axis) const { return std::max({at[0][axis], at[1][axis], at[2][axis], at[3][axis]}); }
  bool upright() const { return top() - bottom() > 0.01f; }
  // The texture coordinates `down` (0..1) of the way from an upright face's top edge to
  // its bottom edge and `across` of the way along it from its lower x or z.
  std::array<float, 2> stAt(float down, float across) const {
    const int axis = high(0) - low(0) > 0.01f ? 0 : 2;
    std::array<float, 2> out{0, 0};
    for (int k = 0; k < 4; ++k) {
      const float fy = at[k][1] > (top() + bottom()) / 2 ? 1 - down : down;
      const float fx = at[k][axis] > (low(axis) + high(axis)) / 2 ? across : 1 - across;
      for (int c = 0; c < 2; ++c) out[c] += fy * fx * st[k][c];
    }
    return out;
  }
  std::array<float, 2> middle() const {
    return {(st[0][0] + st[1][0] + st[2][0] + st[3][0]) / 4, (st[0][1] + st[1][1] + st[2][1] + st[3][1]) / 4};
  }
};
using PartBox = std::array<PartFace, 6>;

// Every vertex of a buffer as runs of four: the faces of boxes, or quads.
std::vector<PartFace> facesOf(midp::VertexBuffer* vb) {
  float psb[4], tsb[4];
  midp::VertexArray* positions = vb->getPositionsRaw(psb);
  midp::VertexArray* coords = vb->getTexCoordsRaw(0, tsb);
  const int32_t n = positions->getVertexCount();
  std::vector<float> xyz(static_cast<size_t>(n) * 3), st(static_cast<size_t>(n) * 2);
  positions->getFloats(0, n, xyz.data());
  coords->getFloats(0, n, st.data());
  std::vector<PartFace> faces(static_cast<size_t>(n) / 4);
  for (size_t v = 0; v < faces.size() * 4; ++v) {
    for (int c = 0; c < 3; ++c) faces[v / 4].at[v % 4][c] = xyz[v * 3 + c] * psb[0] + psb[1 + c];
    for (int c = 0; c < 2; ++c) faces[v / 4].st[v % 4][c] = st[v * 2 + c] * tsb[0] + tsb[1 + c];
  }
  return faces;
}

std::vector<PartBox> boxesOf(SkinnedMesh* mesh, int32_t submesh) {
  const std::vector<PartFace> faces = facesOf(mesh->getVertexBuffer());
  midp::IndexBuffer* indices = mesh->getIndexBuffer(submesh);
  midp::array<int32_t> list(indices->getIndexCount());
  indices->getIndices(list);
  int32_t first = static_cast<int32_t>(faces.size()) * 4, last = -1;
  for (int32_t i = 0; i < list.length; ++i) first = std::min(first, list[i]), last = std::max(last, list[i]);
  std::vector<PartBox> boxes;
  for (int32_t b = first; b + 23 <= last; b += 24) {
    PartBox box;
    for (int32_t f = 0; f < 6; ++f) box[f] = faces[static_cast<size_t>(b / 4 + f)];
    boxes.push_back(box);
  }
  return boxes;
}

struct Texel {
  int r, g, b;
  int apart(const Texel& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
};

// The texel of an uncompressed image (RGB 565, as person textures, or RGB, as texture
// files) that GL shows at (s, t): GL's t runs up the image's rows in the order they are
// stored.
Texel texelAt(midp::Image2D* image, std::array<float, 2> st) {
  const int32_t w = image->getWidth(), h = image->getHeight();
  const int32_t x = std::clamp(static_cast<int32_t>(std::floor(st[0] * w)), 0, w - 1);
  const int32_t y = std::clamp(static_cast<int32_t>(std::floor(st[1] * h)), 0, h - 1);
  const size_t at = static_cast<size_t>(y) * w + x;
  const uint8_t* level = image->getLevelData(0);
  if ((image->getFormat() & 0xFF) == midp::Image2D::RGB565) {
    uint16_t v = 0;
    std::memcpy(&v, level + at * 2, 2);
    return {(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
  }
  const size_t bytes = (image->getFormat() & 0xFF) == midp::Image2D::RGBA ? 4 : 3;
  return {level[at * bytes], level[at * bytes + 1], level[at * bytes + 2]};
}

// The texture coordinates of the eyes' quads, `down` of the way from a quad's top edge to
// its bottom, in the middle of its width.
std::vector<std::array<float, 2>> eyePoints(midp::Mesh* eyes, float down) {
  std::vector<std::array<float, 2>> points;
  for (const PartFace& f : facesOf(eyes->getVertexBuffer())) points.push_back(f.stAt(down, 0.5f));
  return points;
}

}  // namespace

// Each clothing layer sits on its part the right way up, as the game composes and samples
// the part's texture: a top covers the shoulders and the body down to the waist with the
// hands bare, trousers the legs from the hips (a skirt only the hips and thighs), shoes the
// whole foot, the sole and the toe among it. The head shows its face on the front only,
// and a woman's face is her own: red lips, and lashes along the top of her eyes.
TEST_F(SampleZibTest, EachClothingLayerSitsOnItsPartTheRightWayUpAndTheFaceLooksForward) {
  midp::ImageIPhone::installPlatform();
  struct Case {
    const char* who;
    std::initializer_list<std::pair<int32_t, int32_t>> look;
    bool female, ankles;  // whether the legs' layer reaches the ankles
  } cases[] = {
      {"a man in a jacket, jeans and sneakers", {}, false, true},
      {"a woman in a blouse, a skirt and heels", {{0, 1}, {7, 1}}, true, false},
  };
  std::array<Texel, 2> lips{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    setLook(c.look);
    ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
    ASSERT_NE(mesh, nullptr);
    // The part textures as the create-a-person screen makes them (uncompressed), bare skin
    // first: a texel of a layer differs from the skin's under it.
    ReferenceCountedPointer<midp::Image2D> skin[4], dressed[4];
    for (bool unclothed : {true, false}) {
      manager.loadZibTextures(0, true, unclothed);
      for (int32_t part = 0; part < 4; ++part) {
        midp::Texture2D* t = mesh->getAppearance(part) ? mesh->getAppearance(part)->getTexture(0) : nullptr;
        ASSERT_NE(t, nullptr) << "part " << part;
        ASSERT_EQ(t->getImage()->getFormat() & 0xFF, midp::Image2D::RGB565) << "part " << part;
        (unclothed ? skin : dressed)[part] = t->getImage();
      }
    }
    auto covered = [&](int32_t part, std::array<float, 2> st) {
      return texelAt(dressed[part].get(), st).apart(texelAt(skin[part].get(), st)) > 60;
    };
    // Torso: every box's top; the body down to the waist, the arms' ends (the hands) bare.
    for (const PartBox& box : boxesOf(mesh.get(), 1)) {
      const bool arm = std::fabs((box[0].low(0) + box[0].high(0)) / 2) > 4;
      for (const PartFace& f : box) {
        if (!f.upright()) continue;
        EXPECT_TRUE(covered(1, f.stAt(0.05f, 0.5f))) << "the top at " << f.top() << " is bare";
        EXPECT_EQ(covered(1, f.stAt(0.95f, 0.5f)), !arm) << (arm ? "a hand" : "the waist") << " at " << f.bottom();
      }
    }
    // Legs: covered at the hips; down to the ankles in trousers only.
    for (const PartBox& box : boxesOf(mesh.get(), 2)) {
      for (const PartFace& f : box) {
        if (!f.upright()) continue;
        EXPECT_TRUE(covered(2, f.stAt(0.05f, 0.5f))) << "the legs' top at " << f.top() << " is bare";
        if (f.bottom() < 8) EXPECT_EQ(covered(2, f.stAt(0.95f, 0.5f)), c.ankles) << "the ankles";
      }
    }
    // Feet: the shoe over the sides (the toe among them), the top and the sole.
    for (const PartBox& box : boxesOf(mesh.get(), 3)) {
      for (const PartFace& f : box) {
        if (f.upright()) {
          EXPECT_TRUE(covered(3, f.stAt(0.9f, 0.5f))) << "the foot's side at z " << f.low(2) << ", low";
          EXPECT_TRUE(covered(3, f.stAt(0.1f, 0.5f))) << "the foot's side at z " << f.low(2) << ", high";
        } else {
          EXPECT_TRUE(covered(3, f.middle())) << (f.top() < 0.01f ? "the sole" : "the top of the foot");
        }
      }
    }
    // Head: at the mouth's height, about 2 above the chin, the front alone differs from
    // the back.
    const std::vector<PartBox> head = boxesOf(mesh.get(), 0);
    ASSERT_EQ(head.size(), 1u);
    const PartFace *front = nullptr, *back = nullptr;
    std::vector<const PartFace*> sides;
    for (const PartFace& f : head[0]) {
      if (!f.upright()) continue;
      if (f.low(2) > 4.9f) front = &f;
      else if (f.high(2) < -4.9f) back = &f;
      else sides.push_back(&f);
    }
    ASSERT_TRUE(front && back && sides.size() == 2);
    const float height = front->top() - front->bottom();
    auto facePoint = [&](const PartFace& f, float aboveChin, float across) {
      return texelAt(dressed[0].get(), f.stAt(1 - aboveChin / height, across));
    };
    const Texel backMouth = facePoint(*back, 1.95f, 0.5f);
    EXPECT_GT(facePoint(*front, 1.95f, 0.5f).apart(backMouth), 60) << "no mouth on the face";
    for (const PartFace* side : sides)
      EXPECT_LT(facePoint(*side, 1.95f, 0.5f).apart(backMouth), 40) << "a mouth on a side";
    lips[c.female] = facePoint(*front, 1.95f, 0.5f);
    // The eyes: dark along the top of each for her, light for him.
    auto* eyes = midp::Mesh::cast(mesh->find(700));
    ASSERT_NE(eyes, nullptr);
    midp::Texture2D* eyeTexture = eyes->getAppearance(0) ? eyes->getAppearance(0)->getTexture(0) : nullptr;
    ASSERT_NE(eyeTexture, nullptr);
    const auto tops = eyePoints(eyes, 0.05f);
    ASSERT_EQ(tops.size(), 2u) << "two eyes";
    for (const auto& st : tops) {
      const Texel t = texelAt(eyeTexture->getImage(), st);
      if (c.female)
        EXPECT_LT(t.r + t.g + t.b, 150) << "her lashes";
      else
        EXPECT_GT(t.r + t.g + t.b, 300) << "lashes on his eyes";
    }
  }
  EXPECT_GT(lips[1].r, lips[1].g + 80) << "her lips are red";
  EXPECT_GT(lips[1].apart(lips[0]), 60) << "her mouth is his";
}

// The create-a-person screen's mirrored copy wears person slots 10 and 12 to 18 where the
// person wears 0 and 2 to 8, also while the shadow slot 25 has never been bound (its user
// id 0 is also that of the mirror slots, so its replacement must come first).
TEST_F(SampleZibTest, TheMirroredCopyOfTheCreateAPersonModelWearsTheMirrorSlots) {
  midp::ModelManager* mm = midp::ModelManager::getInstance();
  mm->setGameSources(state.get(), &world);
  mm->setResourceLoader(&loader);
  setLook({{11, 2}});
  {
    midp::Model model(nullptr), copy(nullptr);
    model.assembleZibForMKZ(&copy);
    EXPECT_EQ(model.getState(), midp::Model::STATE_MKZ);
    EXPECT_EQ(copy.getState(), midp::Model::STATE_MKZ_COPY);
    ASSERT_EQ(model.getGroup()->getChildCount(), 1);
    ASSERT_EQ(copy.getGroup()->getChildCount(), 1);
    auto* mine = SkinnedMesh::cast(model.getGroup()->getChild(0));
    auto* mirror = SkinnedMesh::cast(copy.getGroup()->getChild(0));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(mine, mirror);
    const int32_t parts[4] = {0, 6, 8, 7};
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(mine->getAppearance(i), mm->getZibAppearance(parts[i], 0)) << i;
      EXPECT_EQ(mirror->getAppearance(i), mm->getZibAppearance(parts[i] + 10, 0)) << i;
    }
    auto look = [](Node* n) { return midp::Mesh::cast(n) ? midp::Mesh::cast(n)->getAppearance(0) : nullptr; };
    EXPECT_EQ(look(Node::cast(mirror->find(700))), mm->getZibAppearance(13, 0));
    EXPECT_EQ(look(Node::cast(mirror->find(3050))), mm->getZibAppearance(14, 0));
    EXPECT_EQ(look(Node::cast(mirror->find(3062))), mm->getZibAppearance(9, 0))
        << "the hat's slot is not mirrored";
    EXPECT_EQ(look(Node::cast(mine->find(3050))), mm->getZibAppearance(4, 0));
    // The mirrored textures are the person's: slot k + 10 shows what slot k shows.
    for (int32_t s : {0, 2, 4, 6, 7, 8}) {
      ASSERT_NE(mm->getZibAppearance(s, 0)->getTexture(0), nullptr) << s;
      EXPECT_EQ(mm->getZibAppearance(s, 0)->getTexture(0), mm->getZibAppearance(s + 10, 0)->getTexture(0))
          << s;
    }
  }
  mm->releaseResources();
  mm->useEngineSources();
  mm->setResourceLoader(nullptr);
}

// Every file the generator writes reads back through the game's loader, and every look of
// the catalogue names parts that the gender models hold and texture files that exist.
TEST_F(SampleZibTest, TheGeneratorsFilesLoadAndTheCatalogueNamesThem) {
  midp::ImageIPhone::installPlatform();
  const nlohmann::json d = description();
  auto named = [](const std::string& s) { return new midp::String(s.c_str()); };
  for (const auto& object : d["objects"]) {
    ReferenceCountedPointer<Node> node(loader.loadNodeNamed(named(object["file"])));
    ASSERT_NE(node, nullptr) << object["file"];
    node->release();
    for (const auto& g : object.value("groups", nlohmann::json::array()))
      EXPECT_NE(node->find(g["id"].get<int32_t>()), nullptr) << object["file"] << " " << g["id"];
  }
  for (const auto& t : d["textures"]) {
    const std::string file = t["file"];
    const int32_t side = t.value("side", 64);
    if (file.ends_with(".png")) {
      ReferenceCountedPointer<midp::Image> image(loader.loadImageNamed(named(file)));
      ASSERT_NE(image, nullptr) << file;
      EXPECT_EQ(image->getWidth(), side) << file;
      EXPECT_EQ(image->getHeight(), side) << file;
    } else {
      ReferenceCountedPointer<midp::Image2D> image(loader.loadImage2DNamed(named(file)));
      ASSERT_NE(image, nullptr) << file;
      image->release();
      EXPECT_EQ(image->getWidth(), side) << file;
      EXPECT_EQ(image->getHeight(), side) << file;
    }
  }
  manager.preloadZibAssets();
  ReferenceCountedPointer<Node> male(loader.loadNode(midp::ResourceLoader::RES_ZIB_MALE));
  ReferenceCountedPointer<Node> female(loader.loadNode(midp::ResourceLoader::RES_ZIB_FEMALE));
  ASSERT_NE(male, nullptr);
  ASSERT_NE(female, nullptr);
  male->release();
  female->release();
  EXPECT_NE(SkinnedMesh::cast(male->find(200)), nullptr);
  EXPECT_NE(SkinnedMesh::cast(female->find(250)), nullptr);
  int32_t files = 0;
  for (int32_t c = 0; c < world.getAppearanceCategoryCount(); ++c) {
    const bool single = c == 0 || c == 1 || c == 8;
    const int32_t options = single ? (c == 0 ? 1 : 4) : world.getBaseOptionCount(c);
    Node* model = c >= 8 ? female.get() : male.get();
    for (int32_t o = 0; o < options; ++o) {
      const int32_t id = world.getAppearanceOptionNameId(c, o);
      const bool part = c != 0 && !(single && o == 0) && c != 4 && c != 11;
      if (part || id > 0) {
        ASSERT_GT(id, 0) << "category " << c << " option " << o;
        Node* node = Node::cast(model->find(id));
        ASSERT_NE(node, nullptr) << "category " << c << " names " << id;
        const bool hairOrHat = c == 2 || c == 9 || c == 4 || c == 11;
        EXPECT_EQ(SkinnedMesh::cast(node) != nullptr, !hairOrHat) << "category " << c << " names " << id;
      }
      const int32_t variants = single ? 4 : world.getAppearanceVariantCount(c, o);
      for (int32_t v = 0; v < variants; ++v) {
        ReferenceCountedPointer<midp::String> file(world.getAppearanceOptionLabel(c, o, v));
        if (!file) continue;  // heads carry no paint-over layer
        ++files;
        EXPECT_TRUE(std::filesystem::exists(std::string(ZIBS_SAMPLE_BUNDLE) + "/res/" + file->toUtf8()))
            << "category " << c << " option " << o << " variant " << v << ": " << file->toUtf8();
      }
    }
  }
  EXPECT_GE(files, 80);
}

// Releasing the manager's resources drops its tables whole: the next use builds them
// again instead of handing out (or duplicating into pack tables) slots left empty.
// Each style of a dining chair is a chair of its own make (its boxes, not only their
// colours, differ from every other style's), as the living-room chairs are.
TEST(SampleModels, EachDiningChairStyleHasAShapeOfItsOwn) {
  std::map<std::string, std::string> shapes;  // file -> the boxes' places and sizes
  const nlohmann::json models = description();
  for (const nlohmann::json& object : models["objects"]) {
    const std::string file = object.value("file", "");
    if (!file.starts_with("object_diningchair_")) continue;
    std::string shape;
    for (const nlohmann::json& box : object["boxes"]) shape += box["at"].dump() + box["size"].dump() + ";";
    shapes[file] = shape;
  }
  ASSERT_EQ(shapes.size(), 5u) << "cheap, mission, colonial, fun and modern";
  for (auto a = shapes.begin(); a != shapes.end(); ++a)
    for (auto b = std::next(a); b != shapes.end(); ++b) EXPECT_NE(a->second, b->second) << a->first << " and " << b->first;
}

TEST_F(SampleZibTest, ReleasedTablesAreBuiltAgainOnTheNextUse) {
  ASSERT_NE(manager.getAppearance(5), nullptr);
  manager.releaseResources();
  EXPECT_FALSE(manager.hasAppearances());
  manager.createPackAppearances(2);
  EXPECT_EQ(manager.getPackAppearanceCount(), 0) << "no pack tables before the shared table";
  ASSERT_NE(manager.getAppearance(5), nullptr);
  manager.createPackAppearances(2);
  EXPECT_EQ(manager.getPackAppearanceCount(), 2);
  ReferenceCountedPointer<SkinnedMesh> mesh = assemble();
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->getAppearance(0), nullptr);
  EXPECT_EQ(mesh->getAppearance(0), manager.getZibAppearance(0, 0));
}

// Building the same person again, as a map person's outfit swap and the menu's rebuilds
// do, reads no model or texture file twice and composites nothing again. (The sample
// player's look has an eye override, which was read again on every rebuild.)
TEST_F(SampleZibTest, AssemblingAPersonAgainLoadsNothingTwice) {
  midp::ZibTextureCompositor* compositor = midp::ZibTextureCompositor::getInstance();
  manager.preloadZibAssets();
  ReferenceCountedPointer<SkinnedMesh> first = assemble();
  ASSERT_NE(first, nullptr);
  manager.loadZibTextures(0, false, false);
  ASSERT_NE(manager.getZibAppearance(3, 0), nullptr);
  midp::Texture2D* eyes = manager.getZibAppearance(3, 0)->getTexture(0);
  ASSERT_NE(eyes, nullptr);
  const int32_t opens = loader.getModelFileOpenCount(), composites = compositor->getCompositeCount();
  for (int round = 0; round < 2; ++round) {
    ReferenceCountedPointer<SkinnedMesh> again = assemble();
    ASSERT_NE(again, nullptr);
    manager.loadZibTextures(0, false, false);
  }
  EXPECT_EQ(loader.getModelFileOpenCount(), opens) << "files read again";
  EXPECT_EQ(compositor->getCompositeCount(), composites) << "textures composited again";
  EXPECT_EQ(manager.getZibAppearance(3, 0)->getTexture(0), eyes);

  // Unclothed and dressed again: still no file read twice.
  ReferenceCountedPointer<SkinnedMesh> bare = assemble(true);
  manager.loadZibTextures(0, false, true);
  manager.loadZibTextures(0, false, false);
  EXPECT_EQ(loader.getModelFileOpenCount(), opens) << "files read again";
}

// The tazlet over the player: its billboard is added to the picture (additive blending),
// so its square of the tazlet texture must fade to black at its edges, or the billboard
// shows as a lit square behind the gem; the gem's squares are its colour throughout.
TEST_F(SampleZibTest, TheTazletsBillboardSquareFadesToBlackAndTheGemsSquaresAreLit) {
  const nlohmann::json d = description();
  std::vector<int32_t> gemTiles;
  int32_t billboardTile = -1;
  for (const auto& object : d["objects"]) {
    if (object["file"] != "tazlet.m3g") continue;
    for (const auto& box : object["boxes"]) {
      if (box.value("look", 0) == 90) gemTiles.push_back(box.value("tile", 0));
      if (box.value("look", 0) == 91) billboardTile = box.value("tile", 0);
    }
  }
  ASSERT_EQ(gemTiles.size(), 3u);
  ASSERT_GE(billboardTile, 0);
  ReferenceCountedPointer<midp::Image2D> image(
      loader.loadImage2DNamed(new midp::String("texture_tazlet_green.m3g")));
  ASSERT_NE(image, nullptr);
  image->release();
  const int32_t side = image->getWidth(), bytes = image->getFormat() == midp::Image2D::RGBA ? 4 : 3;
  ASSERT_EQ(image->getHeight(), side);
  const uint8_t* pixels = image->getLevelData(0);
  ASSERT_NE(pixels, nullptr);
  // The brightness (sum of red, green and blue) of texel (x, y) of a tile's square.
  const int32_t cell = side / 4;
  auto brightness = [&](int32_t tile, int32_t x, int32_t y) {
    const uint8_t* p = pixels + ((tile / 4 * cell + y) * side + tile % 4 * cell + x) * bytes;
    return p[0] + p[1] + p[2];
  };
  for (int32_t i = 0; i < cell; ++i)
    for (auto [x, y] : {std::pair{i, 0}, std::pair{i, cell - 1}, std::pair{0, i}, std::pair{cell - 1, i}})
      EXPECT_LE(brightness(billboardTile, x, y), 12) << "billboard edge texel " << x << "," << y;
  EXPECT_GE(brightness(billboardTile, cell / 2, cell / 2), 200) << "the glow's centre";
  for (int32_t tile : gemTiles) {
    ASSERT_NE(tile, billboardTile);
    for (int32_t y = 0; y < cell; ++y)
      for (int32_t x = 0; x < cell; ++x) ASSERT_GE(brightness(tile, x, y), 200) << tile << ": " << x << "," << y;
  }
}

// The TV screen's atlas: 4 x 8 frames, no two alike; a set's action screen (look 54) and
// comedy screen (look 58) start on a frame of their channel, and every frame the channel's
// animation picks (0 to 7, moving the texture by (f mod 4) / 4 and 1 - (f / 4) / 8) stays in
// the channel's colours: reds for action, greens for comedy.
TEST_F(SampleZibTest, TheTvScreensShowTheirChannelsFramesOfTheScreenAtlas) {
  ReferenceCountedPointer<midp::Image2D> image(loader.loadImage2DNamed(new midp::String("texture_fx_tv_screen.m3g")));
  ASSERT_NE(image, nullptr);
  image->release();
  const int32_t side = image->getWidth(), bytes = image->getFormat() == midp::Image2D::RGBA ? 4 : 3;
  const uint8_t* pixels = image->getLevelData(0);
  ASSERT_NE(pixels, nullptr);
  const int32_t cw = side / 4, ch = side / 8;
  auto texel = [&](int32_t frame, int32_t x, int32_t y) {
    return pixels + ((frame / 4 * ch + y) * side + frame % 4 * cw + x) * bytes;
  };
  for (int32_t a = 0; a < 32; ++a)
    for (int32_t b = a + 1; b < 32; ++b) {
      bool differ = false;
      for (int32_t y = 0; y < ch && !differ; ++y)
        for (int32_t x = 0; x < cw && !differ; ++x) differ = std::memcmp(texel(a, x, y), texel(b, x, y), 3) != 0;
      EXPECT_TRUE(differ) << "frames " << a << " and " << b << " are alike";
    }
  int32_t screens = 0;
  const nlohmann::json d = description();
  for (const auto& object : d["objects"]) {
    for (const auto& box : object["boxes"]) {
      const int32_t look = box.value("look", 0);
      if ((look != 54 && look != 58) || !box.contains("uv")) continue;
      ++screens;
      const int32_t col = static_cast<int32_t>(box["uv"][0].get<float>() * 4);
      const int32_t row = static_cast<int32_t>(box["uv"][1].get<float>() * 8);
      for (int32_t f = 0; f < 8; ++f) {
        const int32_t frame = ((row - f / 4 + 8) % 8) * 4 + (col + f % 4) % 4;
        const uint8_t* p = texel(frame, 1, 1);  // the frame's background, away from its figure
        if (look == 54)
          EXPECT_GT(p[0], p[1] + 40) << object["file"] << " action frame " << f;
        else
          EXPECT_GT(p[1], p[0] + 20) << object["file"] << " comedy frame " << f;
      }
    }
  }
  EXPECT_EQ(screens, 2) << "the cheap TV's two channel screens";
}
