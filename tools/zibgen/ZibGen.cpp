#include "zibgen/ZibGen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "host/gl/FrameSink.h"
#include "m3gwriter/M3GWriter.h"

namespace zibgen {

namespace {

using m3gw::Document;
using m3gw::kNull;
using m3gw::Ref;
using nlohmann::json;

constexpr float kPositionScale = 1.0f / 16;  // positions are 16-bit sixteenths of a unit
constexpr float kUvScale = 1.0f / 256;       // texture coordinates 16-bit 256ths

struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Vertices and strips of boxes, each box a run of 24 vertices (four per face). A rectangle
// of the picture counts v down from its top row. Texture files reach GL in their rows'
// order, top row first, so t is v; the game's person textures are its own images (a skin
// with a clothing layer painted over it), which reach GL bottom row first, so that a
// person part's t is 1 - v (bottomRowFirst).
struct Geometry {
  std::vector<int32_t> positions, uvs, colors;
  std::vector<uint32_t> indices, lengths;
  int32_t vertexCount = 0;
  bool withColors = false;
  bool bottomRowFirst = false;

  // Returns the box's first vertex. The side faces show the rectangle's height from top to
  // bottom, the top face its first tenth and the underside its last; a front rectangle, when
  // given, is what the +z face shows instead.
  int32_t box(std::array<float, 3> lo, std::array<float, 3> hi, UvRect uv = {}, const UvRect* front = nullptr) {
    const int32_t first = vertexCount;
    const float c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const float h[3] = {(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
    // Each face: outward axis and sign, then the axes that run right and up as seen from
    // outside, so that the strip top-left, bottom-left, top-right, bottom-right turns
    // counter-clockwise.
    struct Face {
      int n, ns, r, rs, u, us;
    };
    static constexpr Face kFaces[6] = {{2, 1, 0, 1, 1, 1},  {2, -1, 0, -1, 1, 1}, {0, 1, 2, -1, 1, 1},
                                       {0, -1, 2, 1, 1, 1}, {1, 1, 0, 1, 2, -1},  {1, -1, 0, 1, 2, 1}};
    for (int f = 0; f < 6; ++f) {
      const Face& face = kFaces[f];
      const UvRect& r = f == 0 && front ? *front : uv;
      const bool side = f < 4;
      const float fv0 = side ? r.v0 : f == 4 ? r.v0 : r.v1 - 0.1f * (r.v1 - r.v0);
      const float fv1 = side ? r.v1 : f == 4 ? r.v0 + 0.1f * (r.v1 - r.v0) : r.v1;
      const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};  // (right, up)
      const float cuv[4][2] = {{r.u0, fv0}, {r.u0, fv1}, {r.u1, fv0}, {r.u1, fv1}};
      for (int k = 0; k < 4; ++k) {
        float p[3] = {c[0], c[1], c[2]};
        p[face.n] += face.ns * h[face.n];
        p[face.r] += face.rs * corners[k][0] * h[face.r];
        p[face.u] += face.us * corners[k][1] * h[face.u];
        for (float v : p) positions.push_back(static_cast<int32_t>(std::lround(v / kPositionScale)));
        uvs.push_back(static_cast<int32_t>(std::lround(cuv[k][0] / kUvScale)));
        uvs.push_back(static_cast<int32_t>(std::lround((bottomRowFirst ? 1 - cuv[k][1] : cuv[k][1]) / kUvScale)));
        // Byte colours double as environment-map coordinates on reflective surfaces.
        const int shade = 40 + 20 * f + 10 * k;
        colors.insert(colors.end(), {shade, std::min(127, shade + 20), 127, 127});
        indices.push_back(static_cast<uint32_t>(vertexCount + k));
      }
      lengths.push_back(4);
      vertexCount += 4;
    }
    return first;
  }

  // One front-facing quad in the plane z = at, for flat decals such as the eyes.
  int32_t quad(float x0, float y0, float x1, float y1, float z, UvRect uv = {}) {
    const int32_t first = vertexCount;
    const float pts[4][2] = {{x0, y1}, {x0, y0}, {x1, y1}, {x1, y0}};
    const float cuv[4][2] = {{uv.u0, uv.v0}, {uv.u0, uv.v1}, {uv.u1, uv.v0}, {uv.u1, uv.v1}};
    for (int k = 0; k < 4; ++k) {
      for (float v : {pts[k][0], pts[k][1], z})
        positions.push_back(static_cast<int32_t>(std::lround(v / kPositionScale)));
      uvs.push_back(static_cast<int32_t>(std::lround(cuv[k][0] / kUvScale)));
      uvs.push_back(static_cast<int32_t>(std::lround(cuv[k][1] / kUvScale)));
      colors.insert(colors.end(), {127, 127, 127, 127});
      indices.push_back(static_cast<uint32_t>(vertexCount + k));
    }
    lengths.push_back(4);
    vertexCount += 4;
    return first;
  }

  // The vertex buffer and the strips of everything added, in the document.
  std::pair<Ref, Ref> write(Document& doc) const {
    m3gw::VertexArrayData pos;
    pos.componentType = 2;
    pos.componentCount = 3;
    pos.ints = positions;
    m3gw::VertexArrayData tex;
    tex.componentType = 2;
    tex.componentCount = 2;
    tex.ints = uvs;
    const Ref rPos = doc.add(pos);
    const Ref rTex = doc.add(tex);
    m3gw::VertexBufferData vb;
    vb.positions = rPos;
    vb.positionScale = kPositionScale;
    vb.texCoords = {{rTex, {0, 0, 0}, kUvScale}};
    if (withColors) {
      m3gw::VertexArrayData col;
      col.componentType = 1;
      col.componentCount = 4;
      col.ints = colors;
      vb.colors = doc.add(col);
    }
    const Ref rVb = doc.add(vb);
    m3gw::TriangleStripArrayData strips;
    strips.explicitIndices = true;
    strips.indices = indices;
    strips.stripLengths = lengths;
    return {rVb, doc.add(strips)};
  }
};

// A placeholder appearance: only its user id matters, binding replaces it.
Ref placeholder(Document& doc, std::map<uint32_t, Ref>& looks, uint32_t userId) {
  auto it = looks.find(userId);
  if (it != looks.end()) return it->second;
  m3gw::AppearanceData app;
  app.userId = userId;
  return looks[userId] = doc.add(app);
}

std::array<float, 3> vec3(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 3) throw std::runtime_error(std::string(what) + " is not [x, y, z]");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

uint32_t idOf(const json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_number_integer())
    throw std::runtime_error(std::string("missing ") + key);
  const int64_t v = j[key].get<int64_t>();
  if (v < 1 || v > 32767) throw std::runtime_error(std::string(key) + " is not a node id (1-32767)");
  return static_cast<uint32_t>(v);
}

// ---- person models ----------------------------------------------------------------------

// Bones of the skeleton, parents before children (pre-order is the merge's pairing).
struct BoneDef {
  uint32_t id;
  int parent;               // index into kBones, -1: the skeleton root
  std::array<float, 3> at;  // relative to the parent
};
constexpr uint32_t kHips = 800, kChest = 801, kArmLeft = 804, kArmRight = 805, kLegLeft = 806,
                   kLegRight = 807;

// Where the head anchor sits in model space: the eyes, hair and hats are modelled
// relative to it.
constexpr float kHeadY = 46;

// Poses on the models' shared keyframe time line (40 ms a keyframe): rest, two walking
// steps, a wave, arms held out, a look around, the female idle's sway, and the stance the
// previews seek to around keyframe 2262.
struct Pose {
  int keyframe;
  float legSwing, armSwing, waveArm, armsOut, headTurn;
  // The body's stance: hips lowered and moved back (units), the whole body pitched about
  // the hips (degrees, negative lies back), both legs and both arms raised forward.
  float hipsDrop = 0, hipsBack = 0, bodyPitch = 0, legsForward = 0, armsForward = 0;
};
constexpr Pose kPoses[] = {{0, 0, 0, 0, 0, 0},      {25, 0, 0, 0, 0, 0},     {26, 25, 20, 0, 0, 0},
                           {32, -25, -20, 0, 0, 0}, {38, 25, 20, 0, 0, 0},   {44, -25, -20, 0, 0, 0},
                           {50, 0, 0, 0, 0, 0},     {131, 0, 0, 0, 0, 0},    {135, 0, 0, 150, 0, 0},
                           {145, 0, 0, 125, 0, 0},  {155, 0, 0, 0, 0, 0},    {156, 0, 0, 0, 0, 0},
                           {166, 0, 0, 0, 40, 0},   {180, 0, 0, 0, 40, 0},   {190, 0, 0, 0, 0, 0},
                           {251, 0, 0, 0, 0, 0},    {290, 0, 0, 0, 0, 25},   {330, 0, 0, 0, 0, -25},
                           {370, 0, 0, 0, 0, 0},    {431, 0, 0, 0, 0, 0},    {460, 0, 8, 0, 0, 15},
                           {490, 0, -8, 0, 0, -10}, {520, 0, 0, 0, 0, 0},    {2240, 0, 0, 0, 0, 0},
                           {2250, 8, 0, 0, 20, 12}, {2290, 8, 0, 0, 20, 12}, {2300, 0, 0, 0, 0, 0}};
constexpr int kTimelineKeyframes = 2400;

// The stances the posture animations move between (3D animations "pose_NNN", NNN the
// posture animation index of the game's posture table).
enum Stance { kStand, kSit, kRead, kRecline, kLie, kSleep, kSofaLie, kFloor, kBath, kShower, kReach, kCrouch };

// A seated person stands on its seat's use point with its back to the seat: the seat
// stances carry the hips one tile (32 units) back onto it.
constexpr float kSeatBack = 32;
// A person lying in a bed: from the use point half a tile beyond the foot, the legs' length
// (28) and a little more onto the mattress.
constexpr float kBedBack = 44;

Pose stancePose(Stance s) {
  Pose p{0, 0, 0, 0, 0, 0};
  switch (s) {
    case kStand:
      break;
    case kSit:
      p.hipsDrop = 12, p.hipsBack = kSeatBack, p.legsForward = 90;
      break;
    case kRead:
      p.hipsDrop = 12, p.hipsBack = kSeatBack, p.legsForward = 90, p.armsForward = 60, p.headTurn = -8;
      break;
    case kRecline:
      p.hipsDrop = 13, p.hipsBack = kSeatBack + 3, p.bodyPitch = -25, p.legsForward = 75;
      break;
    // In a bed: the use point is the tile beyond the bed's foot, so the hips go back far
    // enough for the feet to rest at the foot and the head on the pillow.
    case kLie:
      p.hipsDrop = 6, p.hipsBack = kBedBack, p.bodyPitch = -90;
      break;
    case kSleep:
      p.hipsDrop = 7, p.hipsBack = kBedBack, p.bodyPitch = -90, p.headTurn = 35, p.armsForward = 20;
      break;
    case kSofaLie:
      p.hipsDrop = 10, p.hipsBack = kSeatBack - 8, p.bodyPitch = -90;
      break;
    case kFloor:
      p.hipsDrop = 24, p.hipsBack = 14, p.bodyPitch = -90, p.armsOut = 50;
      break;
    case kBath:
      p.hipsDrop = 20, p.legsForward = 90, p.armsOut = 25;
      break;
    case kShower:
      p.waveArm = 150, p.headTurn = 15;
      break;
    case kReach:
      p.armsForward = 85;
      break;
    case kCrouch:
      p.hipsDrop = 8, p.legsForward = 35, p.armsForward = 60;
      break;
  }
  return p;
}

// What posture animation `index` plays: a stance held (from == to) or a transition from
// one stance to another; walking (0) is the stepping cycle.
struct PostureMotion {
  int index;
  Stance from, to;
};
constexpr PostureMotion kPostureMotions[] = {
    {21, kStand, kLie},     {22, kLie, kLie},         {23, kLie, kSleep},       {24, kLie, kSleep},
    {25, kSleep, kSleep},   {26, kSleep, kSleep},     {27, kSleep, kLie},       {28, kSleep, kLie},
    {29, kLie, kStand},     {30, kStand, kSit},       {31, kSit, kSit},         {32, kSit, kSit},
    {33, kSit, kSit},       {35, kSit, kStand},       {36, kSit, kRead},        {37, kRead, kRead},
    {38, kRead, kSit},      {39, kSit, kRecline},     {40, kRecline, kRecline}, {41, kRecline, kSit},
    {42, kStand, kReach},   {43, kReach, kReach},     {44, kReach, kStand},     {46, kStand, kReach},
    {47, kReach, kStand},   {48, kReach, kReach},     {51, kStand, kCrouch},    {52, kCrouch, kCrouch},
    {53, kCrouch, kStand},  {57, kSit, kSit},         {69, kStand, kBath},      {70, kBath, kBath},
    {71, kBath, kStand},    {80, kRecline, kSofaLie}, {81, kSofaLie, kSofaLie}, {82, kSofaLie, kRecline},
    {85, kStand, kSit},     {86, kStand, kSit},       {87, kSit, kStand},       {88, kSit, kStand},
    {90, kStand, kFloor},   {91, kFloor, kFloor},     {92, kFloor, kStand},     {94, kStand, kShower},
    {97, kShower, kShower},
};

// Keyframes of posture animation `index` over [start, end]: a held stance gets a small
// turn of the head in its middle, other standing gestures a wave, a look or open arms.
void postureKeys(int index, int start, int end, std::vector<Pose>& out) {
  auto at = [&](int keyframe, Pose p) {
    p.keyframe = keyframe;
    out.push_back(p);
  };
  const int mid = (start + end) / 2;
  if (index == 0) {  // walking: two steps
    for (int k = 0; k <= 4; ++k) {
      Pose p = stancePose(kStand);
      const float swing = k == 1 ? 25.0f : k == 3 ? -25.0f : 0.0f;
      p.legSwing = swing, p.armSwing = swing * 0.8f;
      at(start + (end - start) * k / 4, p);
    }
    return;
  }
  for (const PostureMotion& m : kPostureMotions) {
    if (m.index != index) continue;
    at(start, stancePose(m.from));
    if (m.from == m.to) {
      Pose p = stancePose(m.to);
      p.headTurn += 10;
      at(mid, p);
    }
    at(end, stancePose(m.to));
    return;
  }
  Pose gesture = stancePose(kStand);
  switch (index % 4) {
    case 0:
      gesture.waveArm = 130;
      break;
    case 1:
      gesture.headTurn = 25;
      break;
    case 2:
      gesture.armsOut = 35;
      break;
    default:
      gesture.armsForward = 45;
      break;
  }
  at(start, stancePose(kStand));
  at(mid, gesture);
  at(end, stancePose(kStand));
}

// The person models' whole key list: the menu's poses, then every posture animation of the
// 3D animation table ("pose_NNN") that does not overlap them, in time order.
std::vector<Pose> timelineKeys(const json* animations, int& lastKeyframe) {
  std::vector<Pose> keys(std::begin(kPoses), std::end(kPoses));
  lastKeyframe = kTimelineKeyframes - 1;
  if (!animations) return keys;
  // The previews' stance (keyframes 2240-2300) stays as it is; animations over it keep it.
  const int previewFirst = 2240, previewLast = kPoses[std::size(kPoses) - 1].keyframe;
  for (const json& a : animations->at("animations")) {
    const std::string name = a.value("name", "");
    if (name.rfind("pose_", 0) != 0 || name.size() != 8) continue;
    const int start = a.at("start").get<int>(), end = a.at("end").get<int>();
    if (end <= start || (end >= previewFirst && start <= previewLast)) continue;
    postureKeys(std::stoi(name.substr(5)), start, end, keys);
    lastKeyframe = std::max(lastKeyframe, end + 1);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const Pose& a, const Pose& b) { return a.keyframe < b.keyframe; });
  // Back-to-back animations share an end and a start keyframe only when their stances
  // agree; keep the later one's start (a transition begins there).
  std::vector<Pose> unique;
  for (const Pose& k : keys) {
    if (!unique.empty() && unique.back().keyframe == k.keyframe)
      unique.back() = k;
    else
      unique.push_back(k);
  }
  return unique;
}

std::array<float, 4> quat(float degrees, float x, float y, float z) {
  const float a = degrees * 3.14159265f / 360.0f;
  return {x * std::sin(a), y * std::sin(a), z * std::sin(a), std::cos(a)};
}

class PersonBuilder {
 public:
  PersonBuilder(const json& g, const json* animations) : g_(g) {
    keys_ = timelineKeys(animations, lastKeyframe_);
    w_ = g.value("scale", 1.0f);
    if (!(w_ > 0.5f && w_ < 1.5f)) throw std::runtime_error("\"scale\" is outside 0.5..1.5");
    const std::string figure = g.value("figure", std::string("male"));
    if (figure != "male" && figure != "female") throw std::runtime_error("\"figure\" is neither male nor female");
    female_ = figure == "female";
    controller_ = doc_.add(m3gw::AnimationControllerData{});
  }

  Document build() {
    doc_.header.authoringField = "zibs zibgen person model";
    const uint32_t meshId = idOf(g_, "meshId");
    std::vector<Ref> meshes;
    // The gender's own mesh: the default head and the unclothed body on the skeleton
    // that carries the hair, the hats and the animation.
    const json& naked = g_.at("naked");
    if (!naked.is_array() || naked.size() != 3)
      throw std::runtime_error("\"naked\" lists torso, legs and feet");
    {
      Geometry geo;
      geo.bottomRowFirst = true;  // the parts wear the game's person textures
      std::vector<m3gw::BoneReference> binds;
      std::vector<Ref> bones;
      const Ref skeleton = skeletonOf(true, bones);
      headBoxes(geo, binds, bones, 0);
      torsoBoxes(geo, binds, bones, 0);
      legBoxes(geo, binds, bones, 0);
      feetBoxes(geo, binds, bones, 0);
      meshes.push_back(skinned(geo, binds, skeleton, meshId, 40));
    }
    auto parts = [&](const json& options, int kind, uint32_t look) {
      for (const json& option : options) {
        Geometry geo;
        geo.bottomRowFirst = true;
        std::vector<m3gw::BoneReference> binds;
        std::vector<Ref> bones;
        const Ref skeleton = skeletonOf(false, bones);
        const int shape = option.value("shape", 0);
        if (shape < 0 || shape > 3) throw std::runtime_error("a part's \"shape\" is outside 0..3");
        const bool skirt = option.value("skirt", false);
        if (skirt && kind != 2) throw std::runtime_error("only legs take a \"skirt\"");
        switch (kind) {
          case 0:
            headBoxes(geo, binds, bones, shape);
            break;
          case 1:
            torsoBoxes(geo, binds, bones, shape);
            break;
          case 2:
            legBoxes(geo, binds, bones, shape, skirt);
            break;
          default:
            feetBoxes(geo, binds, bones, shape);
            break;
        }
        meshes.push_back(skinned(geo, binds, skeleton, idOf(option, "id"), look));
      }
    };
    parts(g_.at("head"), 0, 40);
    parts(g_.at("torso"), 1, 44);
    parts(g_.at("legs"), 2, 46);
    parts(g_.at("feet"), 3, 45);
    // The unclothed body: the skin category's torso, legs and feet.
    for (int k = 0; k < 3; ++k)
      parts(json::array({{{"id", naked[k]}}}), k + 1, k == 0 ? 44 : k == 1 ? 46 : 45);
    m3gw::GroupData root;
    root.children = meshes;
    doc_.add(root, "person");
    return doc_;
  }

 private:
  // The skeleton: a root group, the bones, the eyes under the head anchor and, on the
  // gender's own skeleton, one group per hair style and per hat (each an unnamed group
  // holding one named mesh, as the assembly's hair cull expects).
  Ref skeletonOf(bool full, std::vector<Ref>& bones) {
    const float w = w_;
    const BoneDef defs[] = {{kHips, -1, {0, 28, 0}},
                            {kChest, 0, {0, 4, 0}},
                            {kHeadAnchorId, 1, {0, kHeadY - 32, 0}},
                            {kArmLeft, 1, {-8.5f * w, 14, 0}},
                            {kArmRight, 1, {8.5f * w, 14, 0}},
                            {kLegLeft, 0, {-3 * w, 0, 0}},
                            {kLegRight, 0, {3 * w, 0, 0}}};
    // Children first in the file: build bottom-up, then list the bones in definition order.
    std::vector<std::vector<Ref>> children(std::size(defs));
    std::vector<Ref> made(std::size(defs), kNull);
    // Head anchor children: the eyes, one quad each below the hair's fringe (6 above the
    // chin), a man's from the eye picture's upper half, a woman's (with lashes) from its lower.
    {
      Geometry eyes;
      // Half a texel of the 32-texel picture inside each quarter, so that neither the other
      // eye nor the other gender's eyes bleed in at the edges.
      const float in = 1.0f / 64, v0 = (female_ ? 0.5f : 0) + in, v1 = v0 + 0.5f - 2 * in;
      eyes.quad(-3.5f * w, 3.7f, -0.7f * w, 5.9f, 5.05f, {in, v0, 0.5f - in, v1});
      eyes.quad(0.7f * w, 3.7f, 3.5f * w, 5.9f, 5.05f, {0.5f + in, v0, 1 - in, v1});
      children[2].push_back(plainMesh(eyes, kEyesId, 49));
      if (full) {
        for (const json& hair : g_.at("hair"))
          children[2].push_back(attachment(hairGeometry(hair), idOf(hair, "id"), 42));
        for (const json& hat : g_.at("accessory"))
          children[2].push_back(attachment(hatGeometry(hat), idOf(hat, "id"), 48));
      }
    }
    for (int i = static_cast<int>(std::size(defs)) - 1; i >= 0; --i) {
      m3gw::GroupData bone;
      bone.userId = defs[i].id;
      bone.hasComponentTransform = true;
      bone.translation = defs[i].at;
      for (int k = i + 1; k < static_cast<int>(std::size(defs)); ++k)
        if (defs[k].parent == i) bone.children.push_back(made[k]);
      bone.children.insert(bone.children.begin(), children[i].begin(), children[i].end());
      if (full) bone.animationTracks = tracksFor(defs[i].id);
      made[i] = doc_.add(bone);
    }
    m3gw::GroupData root;
    root.children = {made[0]};
    bones = made;
    return doc_.add(root);
  }

  std::vector<Ref> tracksFor(uint32_t bone) {
    // Arms and legs: a forward raise (about x, negative brings the limb's end forward)
    // unless a sideways pose (about z) takes the limb.
    auto orientationAt = [&](const Pose& p) -> std::array<float, 4> {
      switch (bone) {
        case kLegLeft:
          return quat(p.legSwing - p.legsForward, 1, 0, 0);
        case kLegRight:
          return quat(-p.legSwing - p.legsForward, 1, 0, 0);
        case kArmLeft:
          return p.armsOut != 0 ? quat(-p.armsOut, 0, 0, 1) : quat(-p.armSwing - p.armsForward, 1, 0, 0);
        case kArmRight:
          return p.waveArm != 0   ? quat(p.waveArm, 0, 0, 1)
                 : p.armsOut != 0 ? quat(p.armsOut, 0, 0, 1)
                                  : quat(p.armSwing - p.armsForward, 1, 0, 0);
        case kHeadAnchorId:
          return quat(p.headTurn, 0, 1, 0);
        case kHips:
          return quat(p.bodyPitch, 1, 0, 0);
        default:
          return {0, 0, 0, 1};
      }
    };
    if (bone == kChest) return {};
    auto sequence = [&](int components, auto valueOf) {
      m3gw::KeyframeSequenceData keys;
      keys.interpolation = components == 4 ? 177 : 176;  // SLERP, LINEAR
      keys.repeatMode = 192;                              // CONSTANT: the time line is absolute
      keys.duration = static_cast<uint32_t>(lastKeyframe_ + 1) * 40;
      keys.componentCount = static_cast<uint8_t>(components);
      for (const Pose& p : keys_) {
        keys.times.push_back(static_cast<uint32_t>(p.keyframe * 40));
        const auto v = valueOf(p);
        keys.values.insert(keys.values.end(), v.begin(), v.end());
      }
      return doc_.add(keys);
    };
    std::vector<Ref> tracks;
    auto track = [&](Ref keys, uint32_t property) {
      m3gw::AnimationTrackData t;
      t.keyframeSequence = keys;
      t.controller = controller_;
      t.propertyId = property;
      tracks.push_back(doc_.add(t));
    };
    track(sequence(4, orientationAt), 268);  // ORIENTATION
    if (bone == kHips)  // the hips carry the body down onto a seat, a bed or the floor
      track(sequence(3,
                     [](const Pose& p) {
                       return std::array<float, 3>{0, 28 - p.hipsDrop, -p.hipsBack};
                     }),
            275);  // TRANSLATION
    return tracks;
  }

  // Hair around the head (which spans 0..10 above the anchor, ±5 deep): 0 a short cap,
  // 1 a cap with the back of the neck covered, 2 a high bun; the long styles frame the
  // face and fall below the chin behind: 3 long hair down the back, 4 a ponytail, 5 a bob
  // to the shoulders.
  Geometry hairGeometry(const json& hair) {
    const float w = w_;
    Geometry geo;
    const int style = hair.value("style", 0);
    if (style < 0 || style > 5) throw std::runtime_error("a hair's \"style\" is outside 0..5");
    if (style == 2) {
      geo.box({-4.2f * w, 8, -4.2f}, {4.2f * w, 15, 4.2f});
      return geo;
    }
    geo.box({-5.4f * w, 6, -5.4f}, {5.4f * w, 10.6f, 5.4f});
    switch (style) {
      case 1:
        geo.box({-5.4f * w, -4, -5.8f}, {5.4f * w, 6, -4.6f});
        break;
      case 3:
        geo.box({-5.8f * w, -13, -6.4f}, {5.8f * w, 8, -4.9f});  // down the back
        locks(geo, -5);
        break;
      case 4:
        geo.box({-1.6f * w, -9, -7.6f}, {1.6f * w, 7.5f, -5.2f});  // the tail
        geo.box({-2.2f * w, 5, -7.9f}, {2.2f * w, 8, -5.2f});      // where it is tied
        locks(geo, 1);
        break;
      case 5:
        geo.box({-6 * w, -6, -6.2f}, {6 * w, 8, -4.9f});
        locks(geo, -3);
        break;
      default:
        break;
    }
    return geo;
  }

  // Locks beside the face from the temples down to `bottom` (the chin is at 0), reaching
  // forward almost to the face's front so that a close camera sees them beside it; below
  // the chin they fall onto the shoulders.
  void locks(Geometry& geo, float bottom) const {
    const float w = w_;
    geo.box({-6.2f * w, bottom, -5}, {-4.8f * w, 8, 4.6f});
    geo.box({4.8f * w, bottom, -5}, {6.2f * w, 8, 4.6f});
  }

  Geometry hatGeometry(const json& /*hat*/) {
    const float w = w_;
    Geometry geo;
    geo.box({-6.5f * w, 9.6f, -6.5f}, {6.5f * w, 10.4f, 6.5f});
    geo.box({-4.6f * w, 10.4f, -4.6f}, {4.6f * w, 14, 4.6f});
    return geo;
  }

  Ref plainMesh(const Geometry& geo, uint32_t userId, uint32_t look) {
    const auto [vb, strips] = geo.write(doc_);
    m3gw::MeshData mesh;
    mesh.userId = userId;
    mesh.vertexBuffer = vb;
    mesh.submeshes = {{strips, placeholder(doc_, looks_, look)}};
    return doc_.add(mesh);
  }

  Ref attachment(const Geometry& geo, uint32_t userId, uint32_t look) {
    m3gw::GroupData holder;  // user id 0, one named child
    holder.children = {plainMesh(geo, userId, look)};
    return doc_.add(holder);
  }

  void bind(std::vector<m3gw::BoneReference>& binds, Ref bone, int32_t first) {
    binds.push_back({bone, static_cast<uint32_t>(first), 24, 1});
  }

  // Bone indices into the list skeletonOf returns.
  enum { B_HIPS, B_CHEST, B_HEAD, B_ARM_L, B_ARM_R, B_LEG_L, B_LEG_R };

  // The face on the front only: the head's picture has the face in its left half and the
  // skin of the other sides in its right, its rows running down texgen::kHeadRows units
  // to the chin, so a taller head shows more of them.
  void headBoxes(Geometry& geo, std::vector<m3gw::BoneReference>& binds, const std::vector<Ref>& bones,
                 int shape) {
    const float w = w_ * (1 + 0.06f * shape);
    const float height = 10.0f + shape;
    const float top = 1 - height / static_cast<float>(texgen::kHeadRows);
    const float split = static_cast<float>(texgen::kFaceWidth);
    const UvRect face{0, top, split, 1};
    bind(binds, bones[B_HEAD], geo.box({-5 * w, kHeadY, -5}, {5 * w, kHeadY + height, 5}, {split, top, 1, 1}, &face));
  }

  // The texture runs down each box side from its top row at the box's top. A man's chest
  // takes the rows above the hands' so that a top reaches the waist; the arms take them
  // all, the hands bare at their ends.
  void torsoBoxes(Geometry& geo, std::vector<m3gw::BoneReference>& binds, const std::vector<Ref>& bones,
                  int shape) {
    const float w = w_;
    const float sleeve = 30 + 2.0f * shape;
    if (!female_) {
      bind(binds, bones[B_CHEST], geo.box({-6.5f * w, 28, -3.5f}, {6.5f * w, 46, 3.5f}, {0, 0, 1, 0.8f}));
      bind(binds, bones[B_ARM_L], geo.box({-10.5f * w, sleeve, -1.8f}, {-6.5f * w, 46, 1.8f}));
      bind(binds, bones[B_ARM_R], geo.box({6.5f * w, sleeve, -1.8f}, {10.5f * w, 46, 1.8f}));
      return;
    }
    // A woman's figure: a narrower waist under the chest, a bust and slimmer arms close to
    // the shoulders.
    bind(binds, bones[B_CHEST], geo.box({-6.2f * w, 35, -3.3f}, {6.2f * w, 46, 3.3f}, {0, 0, 1, 0.45f}));
    bind(binds, bones[B_CHEST], geo.box({-5 * w, 28, -3}, {5 * w, 35, 3}, {0, 0.45f, 1, 0.8f}));
    bind(binds, bones[B_CHEST], geo.box({-5.2f * w, 37, 3.2f}, {5.2f * w, 42.5f, 5.4f}, {0.1f, 0.25f, 0.9f, 0.45f}));
    bind(binds, bones[B_ARM_L], geo.box({-9.6f * w, sleeve, -1.5f}, {-6.2f * w, 46, 1.5f}));
    bind(binds, bones[B_ARM_R], geo.box({6.2f * w, sleeve, -1.5f}, {9.6f * w, 46, 1.5f}));
  }

  // A woman's legs meet at wider hips; a skirt hangs from the hips over the upper legs.
  // The legs show the picture's first rows at the hips, where a skirt's or shorts' layer
  // covers them.
  void legBoxes(Geometry& geo, std::vector<m3gw::BoneReference>& binds, const std::vector<Ref>& bones,
                int shape, bool skirt = false) {
    const float w = w_;
    const float flare = 0.5f * shape;
    if (female_) {
      bind(binds, bones[B_HIPS], geo.box({-7 * w, 23, -3.4f}, {7 * w, 29, 3.4f}, {0, 0, 1, 0.2f}));
      if (skirt)
        bind(binds, bones[B_HIPS], geo.box({-7.8f * w, 15, -4.4f}, {7.8f * w, 23, 4.4f}, {0, 0.05f, 1, 0.35f}));
    }
    bind(binds, bones[B_LEG_L], geo.box({-6 * w - flare, 4, -3}, {-0.4f, 28, 3}));
    bind(binds, bones[B_LEG_R], geo.box({0.4f, 4, -3}, {6 * w + flare, 28, 3}));
  }

  void feetBoxes(Geometry& geo, std::vector<m3gw::BoneReference>& binds, const std::vector<Ref>& bones,
                 int shape) {
    const float w = w_;
    const float top = 4 + 2.0f * shape;
    bind(binds, bones[B_LEG_L], geo.box({-6 * w, 0, -3}, {-0.4f, top, 6.5f}));
    bind(binds, bones[B_LEG_R], geo.box({0.4f, 0, -3}, {6 * w, top, 6.5f}));
  }

  Ref skinned(const Geometry& geo, const std::vector<m3gw::BoneReference>& binds, Ref skeleton,
              uint32_t userId, uint32_t look) {
    const auto [vb, strips] = geo.write(doc_);
    m3gw::SkinnedMeshData mesh;
    mesh.userId = userId;
    mesh.vertexBuffer = vb;
    mesh.submeshes = {{strips, placeholder(doc_, looks_, look)}};
    mesh.skeleton = skeleton;
    mesh.bones = binds;
    return doc_.add(mesh);
  }

  const json& g_;
  std::vector<Pose> keys_;
  int lastKeyframe_ = kTimelineKeyframes - 1;
  float w_ = 1;
  bool female_ = false;
  Document doc_;
  std::map<uint32_t, Ref> looks_;
  Ref controller_ = kNull;
};

uint32_t rgbOf(const json& entry, const char* key, uint32_t fallback) {
  if (!entry.contains(key)) return fallback;
  const std::string s = entry[key].get<std::string>();
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw std::runtime_error(std::string(key) + " is not RRGGBB");
  return static_cast<uint32_t>(std::stoul(s, nullptr, 16));
}

uint32_t argb(int a, int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

uint32_t scaled(uint32_t rgb, double k, int alpha = 255) {
  return argb(alpha, static_cast<int>(((rgb >> 16) & 0xFF) * k), static_cast<int>(((rgb >> 8) & 0xFF) * k),
              static_cast<int>((rgb & 0xFF) * k));
}

// ---- object variants ----------------------------------------------------------------------

// An object's description as a tree: groups and boxes point at their parent by its place in
// the list (0: the root, group i: i + 1), so copies may share a user id.
struct GroupEntry {
  uint32_t id = 0;
  size_t parent = 0;
  json source;
  bool dropped = false;
};
struct BoxEntry {
  size_t parent = 0;
  json source;
  bool dropped = false;
  std::array<float, 3> shift{0, 0, 0};  // the mesh's own translation (a copy's move back)
};

bool isVariantId(uint32_t id) { return id == 1100 || id == 1101 || id == 1107 || id == 1108; }

bool isLookedUpBelowVariant(uint32_t id) {
  for (uint32_t v : kLookedUpBelowVariant)
    if (v == id) return true;
  return id >= kFirstUsePointId && id <= kLastUsePointId;
}

std::array<float, 3> atOf(const json& j) {
  return j.contains("at") ? vec3(j["at"], "\"at\"") : std::array<float, 3>{0, 0, 0};
}

// The game searches below the shown variant for the use points and the other nodes it looks
// up, so each variant group gets its own copy of those that stand outside every variant, at
// the same place in the model; the originals go. Copies move with their variant, so only a
// variant reached through plain offsets can take them.
void spreadIntoVariants(std::vector<GroupEntry>& groups, std::vector<BoxEntry>& boxes) {
  std::vector<size_t> variants;
  for (size_t i = 0; i < groups.size(); ++i)
    if (isVariantId(groups[i].id)) variants.push_back(i + 1);
  if (variants.empty()) return;
  auto parentOf = [&](size_t key) { return key == 0 ? 0 : groups[key - 1].parent; };
  // Whether key is below (or is) the group keyed by ancestor.
  auto within = [&](size_t key, size_t ancestor) {
    for (size_t k = key; k != 0; k = parentOf(k))
      if (k == ancestor) return true;
    return ancestor == 0;
  };
  auto inVariant = [&](size_t key) {
    for (size_t v : variants)
      if (within(key, v)) return true;
    return false;
  };
  // The offset of a group's frame from the root's; throws when a group on the way turns.
  auto offsetOf = [&](size_t key, const char* what) {
    std::array<float, 3> sum{0, 0, 0};
    for (size_t k = key; k != 0; k = parentOf(k)) {
      const json& g = groups[k - 1].source;
      if (g.contains("swing"))
        throw std::runtime_error(std::string(what) +
                                 " hangs below a swinging group: it cannot go into the variants");
      const auto at = atOf(g);
      for (int c = 0; c < 3; ++c) sum[c] += at[c];
    }
    return sum;
  };
  auto toJson = [](const std::array<float, 3>& v) { return json::array({v[0], v[1], v[2]}); };

  const size_t groupCount = groups.size(), boxCount = boxes.size();
  std::vector<size_t> moved;  // keys of the groups copied into the variants
  for (size_t i = 0; i < groupCount; ++i) {
    const size_t key = i + 1;
    if (!isLookedUpBelowVariant(groups[i].id) || inVariant(key)) continue;
    bool nested = false;
    for (size_t m : moved) nested = nested || within(key, m);
    if (nested) continue;
    for (size_t v : variants)
      if (within(v, key))
        throw std::runtime_error("a variant group lies below node " + std::to_string(groups[i].id));
    moved.push_back(key);
  }
  for (size_t key : moved) {
    const GroupEntry original = groups[key - 1];
    const auto from = offsetOf(original.parent, "a looked-up node");
    const auto at = atOf(original.source);
    for (size_t v : variants) {
      const auto to = offsetOf(v, "a variant group");
      // Copies of the subtree in list order (parents first), their parents mapped.
      std::map<size_t, size_t> copyOf;
      for (size_t i = 0; i < groupCount; ++i) {
        if (!within(i + 1, key)) continue;
        GroupEntry copy = groups[i];
        if (i + 1 == key) {
          copy.parent = v;
          copy.source["at"] =
              toJson({from[0] + at[0] - to[0], from[1] + at[1] - to[1], from[2] + at[2] - to[2]});
        } else {
          copy.parent = copyOf.at(groups[i].parent);
        }
        groups.push_back(copy);
        copyOf[i + 1] = groups.size();
      }
      for (size_t b = 0; b < boxCount; ++b) {
        auto it = copyOf.find(boxes[b].parent);
        if (it == copyOf.end()) continue;
        BoxEntry copy = boxes[b];
        copy.parent = it->second;
        boxes.push_back(copy);
      }
    }
    for (size_t i = 0; i < groupCount; ++i)
      if (within(i + 1, key)) groups[i].dropped = true;
    for (size_t b = 0; b < boxCount; ++b)
      if (boxes[b].parent != 0 && within(boxes[b].parent, key)) boxes[b].dropped = true;
  }
  // A box that is itself looked up: its copy is translated back by the difference of the
  // two frames, so its origin and its vertices stay where they were.
  for (size_t b = 0; b < boxCount; ++b) {
    if (boxes[b].dropped || !boxes[b].source.contains("id") || !boxes[b].source["id"].is_number_unsigned() ||
        !isLookedUpBelowVariant(boxes[b].source["id"].get<uint32_t>()) || inVariant(boxes[b].parent))
      continue;
    const auto from = offsetOf(boxes[b].parent, "a looked-up box");
    for (size_t v : variants) {
      const auto to = offsetOf(v, "a variant group");
      BoxEntry copy = boxes[b];
      copy.parent = v;
      copy.shift = {from[0] - to[0], from[1] - to[1], from[2] - to[2]};
      boxes.push_back(copy);
    }
    boxes[b].dropped = true;
  }
}

}  // namespace

Document personDocument(const json& gender, const json* animations) {
  return PersonBuilder(gender, animations).build();
}

Document objectDocument(const json& object) {
  Document doc;
  doc.header.authoringField = "zibs zibgen object model";
  std::map<uint32_t, Ref> looks;
  // Groups by their place in the list (0: the root); a parent is listed before its
  // children, named by its id (the latest group listed with that id).
  std::vector<GroupEntry> groups;
  std::map<uint32_t, size_t> keyOfId{{0u, 0}};
  for (const json& g : object.value("groups", json::array())) {
    auto parent = keyOfId.find(g.value("parent", 0u));
    if (parent == keyOfId.end()) throw std::runtime_error("a group's parent is not listed before it");
    groups.push_back({idOf(g, "id"), parent->second, g});
    keyOfId[groups.back().id] = groups.size();
  }
  std::vector<BoxEntry> boxes;
  for (const json& b : object.at("boxes")) {
    // A mesh under no listed group would become a second root of the file.
    auto parent = keyOfId.find(b.value("parent", 0u));
    if (parent == keyOfId.end()) throw std::runtime_error("a box's parent is not a listed group");
    boxes.push_back({parent->second, b});
  }
  spreadIntoVariants(groups, boxes);
  // Boxes are meshes under their parent group.
  std::map<size_t, std::vector<Ref>> childrenOf;
  for (const BoxEntry& entry : boxes) {
    if (entry.dropped) continue;
    const json& b = entry.source;
    const auto lo = vec3(b.at("at"), "a box's \"at\"");
    const auto size = vec3(b.at("size"), "a box's \"size\"");
    const int tile = b.value("tile", 0);
    if (tile < 0 || tile > 15) throw std::runtime_error("a box's \"tile\" is outside 0..15");
    const float inset = 1.0f / 64;
    UvRect uv{(tile % 4) * 0.25f + inset, (tile / 4) * 0.25f + inset, (tile % 4 + 1) * 0.25f - inset,
              (tile / 4 + 1) * 0.25f - inset};
    // "uv": [u0, v0, u1, v1] maps the box onto a part of a texture other than the object
    // atlas's squares (a TV screen shows one frame of its 4 x 8 atlas).
    if (b.contains("uv")) {
      const json& r = b["uv"];
      if (!r.is_array() || r.size() != 4 || !std::all_of(r.begin(), r.end(), [](const json& v) { return v.is_number(); }))
        throw std::runtime_error("a box's \"uv\" is not [u0, v0, u1, v1]");
      uv = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    }
    Geometry geo;
    const uint32_t look = b.value("look", 0u);
    geo.withColors = look == 92 || look == 109;
    geo.box(lo, {lo[0] + size[0], lo[1] + size[1], lo[2] + size[2]}, uv);
    const auto [vb, strips] = geo.write(doc);
    m3gw::MeshData mesh;
    mesh.userId = b.value("id", 0u);
    mesh.vertexBuffer = vb;
    mesh.submeshes = {{strips, placeholder(doc, looks, look)}};
    if (entry.shift != std::array<float, 3>{0, 0, 0}) {
      mesh.hasComponentTransform = true;
      mesh.translation = {entry.shift[0], entry.shift[1], entry.shift[2]};
    }
    childrenOf[entry.parent].push_back(doc.add(mesh));
  }
  // Groups after their children: build in reverse order of the description.
  Ref controller = kNull;
  for (size_t i = groups.size(); i-- > 0;) {
    if (groups[i].dropped) continue;
    const json& source = groups[i].source;
    m3gw::GroupData group;
    group.userId = groups[i].id;
    if (source.contains("at")) {
      group.hasComponentTransform = true;
      group.translation = vec3(source["at"], "a group's \"at\"");
    }
    // "swing": [[keyframe, degrees about the vertical], ...] on the shared time line, so
    // the object's body animations (a door opening, a lid lifting) move the group.
    if (source.contains("swing")) {
      m3gw::KeyframeSequenceData keys;
      keys.interpolation = 177;  // SLERP
      keys.repeatMode = 192;     // CONSTANT: the time line is absolute
      keys.componentCount = 4;
      int last = -1;
      for (const json& k : source["swing"]) {
        if (!k.is_array() || k.size() != 2 || !k[0].is_number_integer() || !k[1].is_number())
          throw std::runtime_error("a group's \"swing\" lists [keyframe, degrees] pairs");
        const int keyframe = k[0].get<int>();
        if (keyframe <= last) throw std::runtime_error("a group's \"swing\" keyframes do not rise");
        last = keyframe;
        keys.times.push_back(static_cast<uint32_t>(keyframe) * 40);
        const auto q = quat(k[1].get<float>(), 0, 1, 0);
        keys.values.insert(keys.values.end(), q.begin(), q.end());
      }
      if (last < 0) throw std::runtime_error("a group's \"swing\" is empty");
      keys.duration = static_cast<uint32_t>(last + 1) * 40;
      if (controller == kNull) controller = doc.add(m3gw::AnimationControllerData{});
      m3gw::AnimationTrackData track;
      track.keyframeSequence = doc.add(keys);
      track.controller = controller;
      track.propertyId = 268;  // ORIENTATION
      group.animationTracks = {doc.add(track)};
    }
    group.children = childrenOf[i + 1];
    childrenOf[groups[i].parent].push_back(doc.add(group));
  }
  m3gw::GroupData root;
  root.userId = object.value("rootId", 0u);
  root.children = childrenOf[0];
  // Furniture is described facing +z with its width along x; "turn" (degrees about the
  // vertical) brings it to the file's frame, in which a map object's facing angle applies.
  if (object.contains("turn")) {
    root.hasComponentTransform = true;
    root.orientationAngle = object.at("turn").get<float>();
    root.orientationAxis = {0, 1, 0};
  }
  doc.add(root, "object");  // the file's one root: every other object is referenced
  return doc;
}

Document textureDocument(const texgen::Picture& picture) {
  Document doc;
  doc.header.authoringField = "zibs zibgen texture";
  m3gw::Image2DData image;
  const bool opaque =
      std::all_of(picture.argb.begin(), picture.argb.end(), [](uint32_t c) { return (c >> 24) == 0xFF; });
  image.format = opaque ? 99 : 100;
  image.width = image.height = static_cast<uint32_t>(picture.side);
  for (uint32_t c : picture.argb) {
    image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                             static_cast<uint8_t>(c)});
    if (!opaque) image.pixels.push_back(static_cast<uint8_t>(c >> 24));
  }
  doc.add(image, "image");
  return doc;
}

// A small deterministic grain, 0..1, so flat surfaces do not read as plain colour.
double grain(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<double>((h ^ (h >> 16)) & 0xFF) / 255.0;
}

// The town atlas: a 4 x 4 grid of surfaces (row by row: grass, asphalt with a dashed
// centre line running down the cell, pavement slabs, sand; red, blue, green and grey roof
// tiles; cream, brick, white and shop walls; water, leaves, wood, metal). tu, tv run 0..1
// inside the cell; px, py are the picture's pixel for the grain.
uint32_t townSurface(int cell, double tu, double tv, int px, int py) {
  const double g = grain(px, py);
  switch (cell) {
    case 0:  // grass
      return scaled(0x5E9A3C, 0.85 + 0.25 * g);
    case 1: {  // asphalt, the centre line dashed along v
      const bool line = std::fabs(tu - 0.5) < 0.03 && std::fmod(tv * 2, 1.0) < 0.55;
      return line ? scaled(0xE8E4D0, 0.95 + 0.05 * g) : scaled(0x4A4C52, 0.9 + 0.15 * g);
    }
    case 2: {  // pavement slabs
      const bool joint = std::fmod(tu * 4, 1.0) < 0.06 || std::fmod(tv * 4, 1.0) < 0.06;
      return scaled(0xB8B4AC, joint ? 0.75 : 0.95 + 0.08 * g);
    }
    case 3:  // sand
      return scaled(0xD8C48C, 0.9 + 0.12 * g);
    case 4:
    case 5:
    case 6: {  // roof tiles in rows
      static constexpr uint32_t kRoofs[3] = {0xB0402E, 0x3C5A8C, 0x4C7A40};
      const bool row = std::fmod(tv * 8, 1.0) < 0.15;
      return scaled(kRoofs[cell - 4], row ? 0.7 : 0.9 + 0.12 * g);
    }
    case 7:  // a flat roof: pale gravel, no rows of tiles
      return scaled(0xA8A6A0, 0.88 + 0.2 * g);
    case 8:
      return scaled(0xE8DCB8, 0.92 + 0.08 * g);  // cream plaster
    case 9: {  // brick courses
      const int course = static_cast<int>(tv * 12);
      const double off = (course & 1) ? 0.125 : 0.0;
      const bool mortar = std::fmod(tv * 12, 1.0) < 0.18 || std::fmod(tu * 4 + off, 1.0) < 0.06;
      return mortar ? scaled(0xC8C0B0, 0.95) : scaled(0xA4553A, 0.88 + 0.15 * g);
    }
    case 10: {  // white siding
      const bool seam = std::fmod(tv * 10, 1.0) < 0.12;
      return scaled(0xF2F2EE, seam ? 0.82 : 0.96 + 0.04 * g);
    }
    case 11: {  // shop wall: teal with a light band at the top
      return tv < 0.2 ? scaled(0xF0E8D0, 0.95) : scaled(0x3E8C88, 0.9 + 0.1 * g);
    }
    case 12: {  // water
      const double w = 0.5 + 0.5 * std::sin(tu * 25 + std::sin(tv * 9) * 2);
      return scaled(0x3C78B4, 0.85 + 0.2 * w);
    }
    case 13:  // leaves
      return scaled(0x2E6E2A, 0.75 + 0.4 * g);
    case 14: {  // wood planks
      const bool gap = std::fmod(tu * 5, 1.0) < 0.08;
      return scaled(0x8A5A34, gap ? 0.6 : 0.9 + 0.1 * std::sin(tv * 40 + tu * 7));
    }
    default:  // metal
      return scaled(0x5C6066, 0.9 + 0.1 * tv);
  }
}

texgen::Picture drawArt(const json& entry) {
  const std::string art = entry.at("art").get<std::string>();
  const int side = entry.value("side", 64);
  if (side < 16 || side > 256 || (side & (side - 1)) != 0)
    throw std::runtime_error("\"side\" is not a power of two 16..256");
  const int part = entry.value("part", 0);
  if (part < 0 || part > 3) throw std::runtime_error("\"part\" is outside 0..3");
  const uint32_t rgb = rgbOf(entry, "color", 0x808080);
  if (art == "skin") {
    const std::string figure = entry.value("figure", std::string("male"));
    if (figure != "male" && figure != "female") throw std::runtime_error("\"figure\" is neither male nor female");
    return texgen::skin(entry.value("tone", 0), part, side, figure == "female");
  }
  if (art == "layer") {
    const double cover = entry.value("cover", 1.0);
    if (!(cover > 0 && cover <= 1)) throw std::runtime_error("\"cover\" is outside 0..1");
    return texgen::layer(entry.value("style", 0), rgb, part, side, cover);
  }
  texgen::Picture p{side, std::vector<uint32_t>(static_cast<size_t>(side) * side)};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double u = (x + 0.5) / side, v = (y + 0.5) / side;
      uint32_t& px = p.argb[static_cast<size_t>(y) * side + x];
      if (art == "hair") {
        // Strands: darker and lighter streaks running down.
        px = scaled(rgb, 0.75 + 0.25 * std::sin(u * 40 + std::sin(v * 6)));
      } else if (art == "eye") {
        // The left eye (as seen) in the left half, the right in the right: white, a
        // coloured iris, a dark pupil. A man's eyes fill the upper half, a woman's the
        // lower: hers with dark lashes along the top that flick up at the outer corner.
        const double eu = std::fmod(u, 0.5) * 2, ev = std::fmod(v, 0.5) * 2;
        const double outer = u < 0.5 ? eu : 1 - eu;  // 0 at the eye's outer edge
        const double r = std::hypot(eu - 0.5, (ev - 0.58) * 1.1);
        const bool lash = v >= 0.5 && (ev < 0.22 || (outer < 0.22 && ev < 0.45 - outer));
        px = lash       ? argb(255, 30, 20, 24)
             : r < 0.13 ? argb(255, 20, 20, 20)
             : r < 0.3  ? scaled(rgb, 1.0)
                        : argb(255, 245, 245, 240);
      } else if (art == "flat") {
        const std::string pattern = entry.value("pattern", "plain");
        double k = 1.0;
        if (pattern == "checker") k = ((x * 8 / side + y * 8 / side) & 1) ? 0.8 : 1.0;
        if (pattern == "stripes") k = (y * 8 / side) % 2 ? 0.85 : 1.0;
        if (pattern == "waves") k = 0.85 + 0.15 * std::sin((u + v) * 12.566);
        px = scaled(rgb, k);
      } else if (art == "tazlet") {
        // The gem's striped colour, and in the first tile of the 4 x 4 grid the billboard's
        // glow: the colour at its centre fading to black well inside the tile's edge, since
        // the billboard is added to the picture and black adds nothing.
        const double tu = u * 4, tv = v * 4;
        if (tu < 1 && tv < 1) {
          const double r = std::min(1.0, std::hypot(tu - 0.5, tv - 0.5) * 2.4);
          px = scaled(rgb, (1 - r) * (1 - r));
        } else {
          px = scaled(rgb, (y * 8 / side) % 2 ? 0.85 : 1.0);
        }
      } else if (art == "townmap") {
        const int cell = (y * 4 / side) * 4 + x * 4 / side;
        px = townSurface(cell, std::fmod(u * 4, 1.0), std::fmod(v * 4, 1.0), x, y);
      } else if (art == "windows") {
        // A window: a dark frame, a cross of glazing bars and warm panes, lighter above.
        const bool frame = u < 0.1 || u > 0.9 || v < 0.1 || v > 0.9;
        const bool bar = std::fabs(u - 0.5) < 0.04 || std::fabs(v - 0.5) < 0.04;
        px = frame || bar ? argb(255, 70, 56, 44) : scaled(rgb, 1.0 - 0.25 * v);
      } else if (art == "atlas") {
        // A 4 x 4 grid of tiles, one colour each, with a soft edge so tiles read apart.
        const json& colors = entry.at("colors");
        const size_t tile = static_cast<size_t>(y * 4 / side) * 4 + static_cast<size_t>(x * 4 / side);
        const uint32_t c = tile < colors.size() ? rgbOf(json{{"c", colors[tile]}}, "c", 0x808080) : 0x808080;
        const double tu = std::fmod(u * 4, 1.0), tv = std::fmod(v * 4, 1.0);
        const double edge = std::min(std::min(tu, 1 - tu), std::min(tv, 1 - tv));
        px = scaled(c, edge < 0.06 ? 0.7 : 1.0);
      } else if (art == "tvscreen") {
        // The TV screen's atlas, 4 columns by 8 rows, one frame each. The action channel's
        // frames fall in rows 0, 1, 6 and 7 (a yellow and orange burst on red), the comedy
        // channel's in rows 2 to 5 (a smiling face on green); each frame's figure stands at
        // its own place, so the frames of a channel differ too.
        const int col = x * 4 / side, row = y * 8 / side;
        const int frame = row * 4 + col;
        const double fu = std::fmod(u * 4, 1.0), fv = std::fmod(v * 8, 1.0);
        const double cx = 0.25 + 0.5 * ((frame * 5) % 8) / 7.0, cy = 0.35 + 0.1 * (frame / 8);
        const double r = std::hypot(fu - cx, (fv - cy) * 0.5);
        if (row < 2 || row > 5) {
          const uint32_t sky = frame % 2 ? 0x801810 : 0xA03018;
          px = r < 0.18 ? scaled(0xFFD040, 1.0) : r < 0.3 ? scaled(0xF07020, 1.0) : scaled(sky, 1.0);
        } else {
          const uint32_t sky = frame % 2 ? 0x3C8C3C : 0x58A848;
          const bool eye = std::hypot(fu - cx + 0.08, (fv - cy + 0.1) * 0.5) < 0.03 ||
                           std::hypot(fu - cx - 0.08, (fv - cy + 0.1) * 0.5) < 0.03;
          px = eye ? argb(255, 30, 30, 30) : r < 0.22 ? scaled(0xF0E040, 1.0) : scaled(sky, 1.0);
        }
      } else {
        throw std::runtime_error("unknown art \"" + art + "\"");
      }
    }
  }
  return p;
}

bool writeAll(const json& description, const std::string& folder, std::vector<std::string>& written,
              std::string& error, const json* animations) {
  try {
    std::filesystem::create_directories(folder);
    auto writeDoc = [&](const Document& doc, const std::string& file) {
      std::string e;
      if (!m3gw::writeDocumentFile(doc, folder + "/" + file, &e)) throw std::runtime_error(file + ": " + e);
      written.push_back(file);
    };
    for (const json& person : description.at("persons")) writeDoc(personDocument(person, animations), person.at("file"));
    for (const json& object : description.at("objects")) writeDoc(objectDocument(object), object.at("file"));
    for (const json& texture : description.at("textures")) {
      const std::string file = texture.at("file").get<std::string>();
      const texgen::Picture p = drawArt(texture);
      if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0) {
        if (!texgen::writePng(p, folder + "/" + file)) throw std::runtime_error(file + ": cannot write");
        written.push_back(file);
      } else {
        writeDoc(textureDocument(p), file);
      }
    }
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace zibgen
