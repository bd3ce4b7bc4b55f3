// The model loader: files written by the project's writer load back field by field,
// a file from a real exporter loads with its structure, and damaged files load as
// nothing with a log line, without reading past the data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "m3g/Animation.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Loader.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"
#include "runtime/ByteArrayInputStream.h"
#include "support/TestSupport.h"

using midp::Loader;
using midp::Object3D;
namespace w = m3gw;

namespace loadertest {

// A failed write is a non-fatal failure that carries the writer's message, so the caller goes on
// with whatever bytes were produced and its own checks on the loaded roots fail as well.
std::vector<uint8_t> writeDoc(const w::Document& doc) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(w::writeDocument(doc, bytes, &error)) << error;
  return bytes;
}

// Several tests pass a temporary vector here, which is gone once the call's statement ends. The
// objects returned are examined after that, so they must not point into the bytes.
Loader::Objects loadBytes(const std::vector<uint8_t>& bytes) { return Loader::load(bytes.data(), bytes.size()); }

// The sample scene with every section stored plainly.
w::Document plainSampleScene() {
  // The sample document asks for compression in its sections, and the loader refuses a file with a
  // compressed section. Clearing the field on every section is what lets the scene load at all.
  w::Document doc = w::sampleSceneDocument();
  for (auto& s : doc.sections) s.compression = 0;
  return doc;
}

// Record types the loader leaves out: in the M3G format 4 is background, 7 fog, 12 light, 13
// material, 15 morphing mesh and 18 sprite, and 22, the world, is the highest type it takes. A
// reference to one of these must load as null. The matcher and the count of loadable records both
// rely on this one list, so a type the loader learns to read has to leave it.
bool skippedType(uint8_t type) {
  return type == 4 || type == 7 || type == 12 || type == 13 || type == 15 || type == 18 || type > 22;
}

// Walks a document record and the object loaded from it side by side, following every
// reference, and compares each field the loader sets.
class Matcher {
 public:
  explicit Matcher(const w::Document& doc) : doc_(doc) {}

  // Entry point of the recursion. A null reference and a skipped type both demand a null object;
  // anything else must exist, carry the record's type number and pass the match overload for its
  // record. The overloads come back here for every reference they hold, so one call on a root
  // checks all that hangs below it.
  void object(w::Ref r, Object3D* o) {
    if (r == w::kNull) {
      EXPECT_EQ(o, nullptr);
      return;
    }
    const uint8_t type = w::objectType(doc_.objects[r].data);
    SCOPED_TRACE("object \"" + doc_.objects[r].name + "\"");
    // This comes before the null assertion because a left-out record is expected to be null even
    // though the reference to it is not.
    if (skippedType(type)) {
      EXPECT_EQ(o, nullptr) << "type " << int(type) << " is not loaded";
      return;
    }
    ASSERT_NE(o, nullptr);
    // A record reached by a second path, such as a bone that is both a child of the skeleton and
    // an entry in the bone list, must give the same pointer as before. Its fields were compared on
    // the first visit, so only the identity is checked now.
    auto seen = seen_.find(r);
    if (seen != seen_.end()) {
      EXPECT_EQ(seen->second, o) << "one record, one object";
      return;
    }
    // Entered before the fields are compared, so a record met again further down takes the branch
    // above and is not walked twice.
    seen_[r] = o;
    EXPECT_EQ(o->getType(), type);
    // The visit picks the overload by the record's static type, which is why the class has a match
    // for each kind of record, even those that must not load.
    std::visit([&](const auto& d) { match(d, o); }, doc_.objects[r].data);
  }

  // Counts distinct records that loaded as an object. Null references and skipped types return
  // before they are entered, so the figure can be held against the number of loadable records in
  // the document.
  size_t matched() const { return seen_.size(); }

 private:
  // Checks the C++ class on top of the type number compared in object(). The check is an EXPECT
  // because gtest's ASSERT macros return without a value and cannot be used in a function that
  // returns one.
  template <class T>
  static T* as(Object3D* o) {
    T* t = dynamic_cast<T*>(o);
    EXPECT_NE(t, nullptr);
    return t;
  }

  void object3D(const w::Object3DData& d, Object3D* o) {
    EXPECT_EQ(o->getUserID(), static_cast<int32_t>(d.userId));
    // The count has to agree before the loop uses it to index the object's tracks. A failed ASSERT
    // leaves only this helper; the caller carries on with its own fields.
    ASSERT_EQ(o->getAnimationTrackCount(), static_cast<int32_t>(d.animationTracks.size()));
    for (size_t i = 0; i < d.animationTracks.size(); ++i)
      object(d.animationTracks[i], o->getAnimationTrack(static_cast<int32_t>(i)));
  }

  // Covers what nodes and textures have in common. A record without a component transform must
  // load with translation 0 and scale 1, whatever values its unused fields hold.
  void transformable(const w::TransformableData& d, midp::Transformable* t) {
    object3D(d, t);
    float v[3];
    t->getTranslationRaw(v);
    const w::Vec3 translation = d.hasComponentTransform ? d.translation : w::Vec3{0, 0, 0};
    const w::Vec3 scale = d.hasComponentTransform ? d.scale : w::Vec3{1, 1, 1};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], translation[i]);
    t->getScaleRaw(v);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], scale[i]);
    // The expected orientation comes from a fresh group given the same angle and axis, so both
    // sides go through the same conversion to fixed point and can be compared as exact integers.
    // Without a component transform the fresh group supplies the default orientation.
    midp::ReferenceCountedPointer<midp::Group> reference = new midp::Group();
    if (d.hasComponentTransform)
      reference->setOrientation(d.orientationAngle, d.orientationAxis[0], d.orientationAxis[1], d.orientationAxis[2]);
    int32_t want[4], got[4];
    reference->getOrientationFixed(want);
    t->getOrientationFixed(got);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]);
    // A missing general transform must stay null and not become an identity matrix. Where there is
    // one, the ASSERT guards the reads of its sixteen elements.
    if (d.hasGeneralTransform) {
      ASSERT_NE(t->getTransform(), nullptr);
      for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(t->getTransform()->getMatrix()[i], d.transform[i]);
    } else {
      EXPECT_EQ(t->getTransform(), nullptr);
    }
  }

  void node(const w::NodeData& d, midp::Node* n) {
    transformable(d, n);
    EXPECT_EQ(n->isRenderingEnabled(), d.renderingEnabled);
    // The alpha byte becomes 16.16 fixed point, rounded to nearest: 128 gives 128 / 255 * 65536 =
    // 32896.502, plus 0.5 and cut to 32897, while 255 gives exactly 65536.
    EXPECT_EQ(n->getAlphaFactorFixed(), static_cast<int32_t>(d.alphaFactor / 255.0f * 65536.0f + 0.5f));
    EXPECT_EQ(n->getScope(), d.scope);
  }

  void group(const w::GroupData& d, midp::Group* g) {
    node(d, g);
    // Position among the children that loaded, which falls behind the position in the file once a
    // child is skipped. With children mesh, light, camera, the mesh is child 0 and the camera
    // child 1. The final count check catches extra children after the last expected one.
    int32_t k = 0;
    for (w::Ref child : d.children) {
      if (skippedType(w::objectType(doc_.objects[child].data))) continue;  // left out
      object(child, g->getChild(k));
      // object() has already reported a missing child; this test only keeps the parent check from
      // going through null.
      if (g->getChild(k)) {
        EXPECT_EQ(g->getChild(k)->getParent(), g);
      }
      ++k;
    }
    EXPECT_EQ(g->getChildCount(), k);
  }

  void mesh(const w::MeshData& d, midp::Mesh* m) {
    node(d, m);
    object(d.vertexBuffer, m->getVertexBuffer());
    // The submesh counts must agree before the loop asks for index buffers and appearances by
    // number. Either reference may be null in the record, and then the getter must return null
    // too.
    ASSERT_EQ(m->getSubmeshCount(), static_cast<int32_t>(d.submeshes.size()));
    for (size_t i = 0; i < d.submeshes.size(); ++i) {
      object(d.submeshes[i].indexBuffer, m->getIndexBuffer(static_cast<int32_t>(i)));
      object(d.submeshes[i].appearance, m->getAppearance(static_cast<int32_t>(i)));
    }
  }

  void match(const w::GroupData& d, Object3D* o) { group(d, as<midp::Group>(o)); }
  void match(const w::WorldData& d, Object3D* o) {
    auto* world = as<midp::World>(o);
    group(d, world);
    // Compared after the children, so a camera that hangs in the world's tree is already known and
    // this becomes a check that the active camera is that very object and not a second copy.
    object(d.activeCamera, world->getActiveCamera());
    EXPECT_EQ(world->getBackground(), nullptr);  // backgrounds are not loaded
  }
  void match(const w::CameraData& d, Object3D* o) {
    auto* c = as<midp::Camera>(o);
    node(d, c);
    midp::array<float> params(4);
    // One call gives both the projection type and the four parameters. The parameters are compared
    // only for the non-generic types; a generic projection (48) is compared as a full matrix.
    const int32_t type = c->getProjectionParams(params);
    if (d.projectionType == 48) {
      EXPECT_EQ(type, 48);
      midp::Transform t;
      c->getProjection(&t);
      for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(t.getMatrix()[i], d.projection[i]);
    } else {
      // Only 49 loads as parallel. Any other value apart from 48 is taken as perspective, so a
      // record with type 7 must read back as 50.
      EXPECT_EQ(type, d.projectionType == 49 ? 49 : 50);
      EXPECT_FLOAT_EQ(params[0], d.fovy);
      EXPECT_FLOAT_EQ(params[1], d.aspectRatio);
      EXPECT_FLOAT_EQ(params[2], d.nearPlane);
      EXPECT_FLOAT_EQ(params[3], d.farPlane);
    }
  }
  void match(const w::MeshData& d, Object3D* o) { mesh(d, as<midp::Mesh>(o)); }
  void match(const w::SkinnedMeshData& d, Object3D* o) {
    auto* m = as<midp::SkinnedMesh>(o);
    mesh(d, m);
    object(d.skeleton, m->getSkeleton());
    // The skeleton hangs from the mesh as its child in the tree, although the record names it in a
    // field of its own.
    if (m->getSkeleton()) {
      EXPECT_EQ(m->getSkeleton()->getParent(), m);
    }
    // The skeleton is bone 0; every bone of the file follows once, in first-use order.
    std::vector<w::Ref> order;
    // Weights per bone and vertex, added up over all entries of the file, since one bone may
    // appear with several vertex ranges.
    std::map<w::Ref, std::vector<int32_t>> weights;
    const int32_t vertices = m->getVertexBuffer() ? m->getVertexBuffer()->getVertexCount() : 0;
    for (const w::BoneReference& b : d.bones) {
      // The map sorts by reference, so first-use order needs this separate list. Later entries for
      // the same bone add weight but no new position.
      if (std::find(order.begin(), order.end(), b.bone) == order.end()) order.push_back(b.bone);
      auto& wts = weights[b.bone];
      wts.resize(static_cast<size_t>(vertices), 0);
      for (uint32_t v = b.firstVertex; v < b.firstVertex + b.vertexCount; ++v) wts[v] += b.weight;
    }
    ASSERT_EQ(m->getBoneCount(), static_cast<int32_t>(order.size()) + 1);
    EXPECT_EQ(m->getBone(0), m->getSkeleton());
    for (size_t i = 0; i < order.size(); ++i) {
      midp::Node* bone = m->getBone(static_cast<int32_t>(i) + 1);
      object(order[i], bone);
      // A bone should report only the vertices on which its summed weight is not zero. The empty
      // arrays ask for the count alone; the weights themselves are compared in the hand-written
      // test below.
      int32_t expected = 0;
      for (int32_t wv : weights[order[i]]) expected += wv != 0;
      EXPECT_EQ(m->getBoneVertices(bone, midp::array<int32_t>(), midp::array<float>()), expected);
    }
  }
  void match(const w::AppearanceData& d, Object3D* o) {
    auto* a = as<midp::Appearance>(o);
    object3D(d, a);
    EXPECT_EQ(a->getLayer(), d.layer);
    object(d.compositingMode, a->getCompositingMode());
    object(d.polygonMode, a->getPolygonMode());
    EXPECT_EQ(a->getFog(), nullptr);
    EXPECT_EQ(a->getMaterial(), nullptr);
    // Both texture units are checked even when the record lists fewer textures: a unit without an
    // entry must be null.
    for (size_t i = 0; i < 2; ++i)
      object(i < d.textures.size() ? d.textures[i] : w::kNull, a->getTexture(static_cast<int32_t>(i)));
  }
  void match(const w::CompositingModeData& d, Object3D* o) {
    auto* c = as<midp::CompositingMode>(o);
    object3D(d, c);
    EXPECT_EQ(c->isDepthTestEnabled(), d.depthTestEnabled);
    EXPECT_EQ(c->isDepthWriteEnabled(), d.depthWriteEnabled);
    EXPECT_EQ(c->isColorWriteEnabled(), d.colorWriteEnabled);
    EXPECT_EQ(c->isAlphaWriteEnabled(), d.alphaWriteEnabled);
    EXPECT_EQ(c->getBlending(), d.blending);
    // Unlike a node's alpha factor, the threshold is cut and not rounded: 128 gives 32896 here and
    // 32897 there.
    EXPECT_EQ(c->getAlphaThresholdFixed(), static_cast<int32_t>(d.alphaThreshold / 255.0f * 65536.0f));
    EXPECT_FLOAT_EQ(c->getDepthOffsetFactor(), d.depthOffsetFactor);
    EXPECT_FLOAT_EQ(c->getDepthOffsetUnits(), d.depthOffsetUnits);
  }
  void match(const w::PolygonModeData& d, Object3D* o) {
    auto* p = as<midp::PolygonMode>(o);
    object3D(d, p);
    EXPECT_EQ(p->getCulling(), d.culling);
    EXPECT_EQ(p->getShading(), d.shading);
    EXPECT_EQ(p->getWinding(), d.winding);
    EXPECT_EQ(p->isTwoSidedLightingEnabled(), d.twoSidedLightingEnabled);
    EXPECT_EQ(p->isLocalCameraLightingEnabled(), d.localCameraLightingEnabled);
    EXPECT_EQ(p->isPerspectiveCorrectionEnabled(), d.perspectiveCorrectionEnabled);
  }
  void match(const w::Image2DData& d, Object3D* o) {
    auto* img = as<midp::Image2D>(o);
    object3D(d, img);
    EXPECT_EQ(img->getFormat(), d.format);
    EXPECT_EQ(img->getWidth(), static_cast<int32_t>(d.width));
    EXPECT_EQ(img->getHeight(), static_cast<int32_t>(d.height));
    EXPECT_EQ(img->isMutable(), d.isMutable);
    // A mutable image is compared only by format, size and the flag; the pixel comparison below is
    // for immutable ones.
    if (d.isMutable) return;
    const size_t channels = d.format == 100 ? 4 : 3;
    std::vector<uint8_t> level0 = d.pixels;
    // With a palette the record's pixels are indices, but the loaded image holds the expanded
    // colours. Each index i stands for channels bytes starting at i * channels: in format 99,
    // index 1 takes palette bytes 3 to 5. The channel count matters only here, so formats without
    // a palette need no value of their own.
    if (!d.palette.empty()) {
      level0.clear();
      for (uint8_t i : d.pixels)
        level0.insert(level0.end(), d.palette.begin() + i * channels, d.palette.begin() + (i + 1) * channels);
    }
    // The size must match first, because the next line reads that many bytes from a bare pointer.
    ASSERT_EQ(img->getLevelSize(0), static_cast<int32_t>(level0.size()));
    EXPECT_EQ(std::vector<uint8_t>(img->getLevelData(0), img->getLevelData(0) + level0.size()), level0);
  }
  void match(const w::Texture2DData& d, Object3D* o) {
    auto* t = as<midp::Texture2D>(o);
    transformable(d, t);
    object(d.image, t->getImage());
    EXPECT_EQ(t->getBlendColor(), static_cast<int32_t>(d.blendColor));
    EXPECT_EQ(t->getBlending(), d.blending);
    EXPECT_EQ(t->getWrappingS(), d.wrappingS);
    EXPECT_EQ(t->getWrappingT(), d.wrappingT);
    EXPECT_EQ(t->getLevelFilter(), d.levelFilter);
    EXPECT_EQ(t->getImageFilter(), d.imageFilter);
  }
  void match(const w::TriangleStripArrayData& d, Object3D* o) {
    auto* s = as<midp::TriangleStripArray>(o);
    object3D(d, s);
    // Indices count as explicit when the record lists some or when its flag says so; the flag is
    // what makes an empty index list explicit. In the other case only the start index is stored.
    if (d.explicitIndices || !d.indices.empty()) {
      EXPECT_FALSE(s->isImplicit());
      ASSERT_EQ(s->getIndexArray().length, static_cast<int32_t>(d.indices.size()));
      for (size_t i = 0; i < d.indices.size(); ++i) EXPECT_EQ(s->getIndexArray()[static_cast<int32_t>(i)], d.indices[i]);
    } else {
      EXPECT_EQ(s->getFirstIndex(), static_cast<int32_t>(d.startIndex));
    }
    ASSERT_EQ(s->getStripLengths().length, static_cast<int32_t>(d.stripLengths.size()));
    for (size_t i = 0; i < d.stripLengths.size(); ++i)
      EXPECT_EQ(s->getStripLengths()[static_cast<int32_t>(i)], d.stripLengths[i]);
  }
  void match(const w::KeyframeSequenceData& d, Object3D* o) {
    auto* k = as<midp::KeyframeSequence>(o);
    object3D(d, k);
    EXPECT_EQ(k->getInterpolationType(), d.interpolation);
    EXPECT_EQ(k->getRepeatMode(), d.repeatMode);
    EXPECT_EQ(k->getDuration(), static_cast<int32_t>(d.duration));
    EXPECT_EQ(k->getValidRangeFirst(), d.validRangeFirst);
    // A negative last index stands for the final keyframe, so with three keyframes the loaded
    // range ends at 2.
    EXPECT_EQ(k->getValidRangeLast(), d.validRangeLast < 0 ? int32_t(d.times.size()) - 1 : d.validRangeLast);
    const int32_t n = static_cast<int32_t>(d.componentCount);
    ASSERT_EQ(k->getComponentCount(), n);
    ASSERT_EQ(k->getKeyframeCount(), static_cast<int32_t>(d.times.size()));
    midp::array<float> value(n);
    for (int32_t i = 0; i < k->getKeyframeCount(); ++i) {
      EXPECT_EQ(k->getKeyframeTime(i), static_cast<int32_t>(d.times[i]));
      k->getKeyframe(i, value);
      // Values lie flat in the record, component c of keyframe i at i * n + c. Encoding 0 stores
      // floats and must come back exactly; the quantised encodings go through a scale and bias and
      // get a small tolerance.
      for (int32_t c = 0; c < n; ++c) EXPECT_NEAR(value[c], d.values[i * n + c], d.encoding == 0 ? 0.0 : 1e-4);
    }
  }
  void match(const w::VertexArrayData& d, Object3D* o) {
    auto* a = as<midp::VertexArray>(o);
    object3D(d, a);
    // A negative vertex count means it follows from the values: 12 values of 3 components are 4
    // vertices.
    const int32_t vertices = d.vertexCount >= 0 ? d.vertexCount
                                                : static_cast<int32_t>((d.componentType == 4 ? d.floats.size() : d.ints.size()) /
                                                                       d.componentCount);
    ASSERT_EQ(a->getVertexCount(), vertices);
    ASSERT_EQ(a->getComponentCount(), d.componentCount);
    ASSERT_EQ(a->getComponentType(), d.componentType);
    const size_t count = static_cast<size_t>(vertices) * d.componentCount;
    std::vector<int32_t> got(count);
    if (d.componentType == 4) {
      std::vector<float> f(count);
      a->getFloats(0, vertices, f.data());
      EXPECT_EQ(f, d.floats);
      return;
    }
    if (d.componentType == 1) {
      std::vector<int8_t> b(count);
      a->getBytes(0, vertices, b.data());
      got.assign(b.begin(), b.end());
    } else if (d.componentType == 3) {
      midp::array<int32_t> i(static_cast<int32_t>(count));
      a->getIntArray(0, vertices, i);
      got.assign(i.begin(), i.end());
    } else {
      std::vector<int16_t> s(count);
      a->getShorts(0, vertices, s.data());
      // Types other than 1, 3 and 4 are read through the signed 16-bit getter. For type 5 the bits
      // are unsigned, so 40000 arrives as -25536 and the cast restores it; the others keep their
      // sign.
      for (size_t k = 0; k < count; ++k) got[k] = d.componentType == 5 ? static_cast<uint16_t>(s[k]) : s[k];
    }
    EXPECT_EQ(got, d.ints);
  }
  void match(const w::VertexBufferData& d, Object3D* o) {
    auto* vb = as<midp::VertexBuffer>(o);
    object3D(d, vb);
    EXPECT_EQ(static_cast<uint32_t>(vb->getDefaultColor()), d.defaultColor);
    // Filled by the raw getters with the scale first and the bias after it, three bias values for
    // positions and two for texture coordinates.
    float sb[4];
    object(d.positions, vb->getPositionsRaw(sb));
    EXPECT_FLOAT_EQ(sb[0], d.positionScale);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sb[1 + i], d.positionBias[i]);
    object(d.normals, vb->getNormals());
    object(d.colors, vb->getColors());
    for (int unit = 0; unit < 2; ++unit) {
      const w::TexCoordSet set = unit < static_cast<int>(d.texCoords.size()) ? d.texCoords[unit] : w::TexCoordSet{};
      object(set.array, vb->getTexCoordsRaw(unit, sb));
      // Scale and bias mean nothing for a unit without an array, and the buffer may still hold
      // those of an earlier call.
      if (set.array == w::kNull) continue;
      EXPECT_FLOAT_EQ(sb[0], set.scale);
      EXPECT_FLOAT_EQ(sb[1], set.bias[0]);
      EXPECT_FLOAT_EQ(sb[2], set.bias[1]);
    }
  }
  void match(const w::AnimationControllerData& d, Object3D* o) {
    auto* c = as<midp::AnimationController>(o);
    object3D(d, c);
    EXPECT_EQ(c->getActiveIntervalStart(), d.activeIntervalStart);
    EXPECT_EQ(c->getActiveIntervalEnd(), d.activeIntervalEnd);
    EXPECT_FLOAT_EQ(c->getWeight(), d.weight);
    EXPECT_FLOAT_EQ(c->getSpeed(), d.speed);
    // Two points fix the controller's line from world time to sequence time: the first its
    // reference pair, the second its speed. With the pair 40 and 250 and speed 1.5, world time 140
    // must give 400.
    EXPECT_FLOAT_EQ(c->getPosition(d.referenceWorldTime), d.referenceSequenceTime);
    EXPECT_FLOAT_EQ(c->getPosition(d.referenceWorldTime + 100), d.referenceSequenceTime + 100 * d.speed);
  }
  void match(const w::AnimationTrackData& d, Object3D* o) {
    auto* t = as<midp::AnimationTrack>(o);
    object3D(d, t);
    EXPECT_EQ(t->getPropertyID(), static_cast<int32_t>(d.propertyId));
    object(d.keyframeSequence, t->getKeyframeSequence());
    object(d.controller, t->getController());
  }
  // These four exist because the visit must compile for every record type. object() returns early
  // for skipped types, so reaching one of them means that check has failed to hold the record
  // back.
  void match(const w::BackgroundData&, Object3D*) { ADD_FAILURE() << "backgrounds are not loaded"; }
  void match(const w::FogData&, Object3D*) { ADD_FAILURE() << "fog is not loaded"; }
  void match(const w::ExternalReferenceData&, Object3D*) { ADD_FAILURE() << "external references are not loaded"; }
  void match(const w::RawObjectData& d, Object3D*) { ADD_FAILURE() << "raw type " << int(d.type) << " loaded"; }

  // Held by reference, so the document must outlive the matcher.
  const w::Document& doc_;
  // The object found for each record on its first visit. The pointers own nothing; the roots
  // returned by the loader must stay alive while the matcher is used.
  std::map<w::Ref, Object3D*> seen_;
};

// The pointers are borrowed from the array, which the caller has to keep for as long as it uses
// them.
std::vector<Object3D*> rootsOf(const Loader::Objects& a) {
  std::vector<Object3D*> v;
  for (int32_t i = 0; i < a.length; ++i) v.push_back(a[i].get());
  return v;
}


// Records laid out byte by byte as the file format has them, not by the project's writer
// (which only frames them and numbers the objects): a field order the writer and the
// loader shared would pass every round trip.
TEST(M3GLoaderHandWritten, TextureKeyframeAndSkinFieldsLandInTheirPlaces) {
  w::Document d;
  w::Image2DData image;
  image.format = 99;
  image.width = image.height = 1;
  image.pixels = {1, 2, 3};
  const w::Ref img = d.add(image);
  w::ByteWriter tex;
  tex.u32(0).u32(0).u32(0).u8(0).u8(0);  // no id, tracks, parameters or transforms
  // References inside hand-written bytes must already be file indices, which differ from positions
  // in the document: the first object of a document is index 2 in the file.
  tex.u32(w::fileIndexOf(img)).u8(0x11).u8(0x22).u8(0x33);
  tex.u8(226).u8(240).u8(241).u8(210).u8(209);  // decal, clamp, repeat, nearest levels, linear image
  d.add(w::RawObjectData{17, tex.bytes});

  w::ByteWriter seq;
  seq.u32(0).u32(0).u32(0);
  // After the three mode bytes come the duration 1000, the valid range 1 to 2, two components and
  // three keyframes.
  seq.u8(176).u8(193).u8(0).u32(1000).u32(1).u32(2).u32(2).u32(3);  // linear, loop, floats
  // Each keyframe is its time followed by two floats, so the last is 250, 2, 20. Since time and
  // components differ, a swapped field or a wrong stride shows up in the values.
  for (uint32_t k = 0; k < 3; ++k) seq.u32(100 * k + 50).f32(float(k)).f32(float(10 * k));
  d.add(w::RawObjectData{19, seq.bytes});

  w::VertexArrayData positions;
  positions.componentCount = 3;
  // Twelve values of three components make the four vertices that the strip and the bone ranges
  // refer to.
  positions.ints.assign(12, 0);
  w::VertexBufferData vb;
  vb.positions = d.add(positions);
  const w::Ref buffer = d.add(vb);
  w::TriangleStripArrayData strip;
  strip.indices = {0, 1, 2, 3};
  strip.stripLengths = {4};
  const w::Ref strips = d.add(strip);
  const w::Ref appearance = d.add(w::AppearanceData{});
  const w::Ref boneA = d.add(w::GroupData{}), boneB = d.add(w::GroupData{});
  w::GroupData skeleton;
  skeleton.children = {boneA, boneB};
  const w::Ref skeletonRef = d.add(skeleton);
  w::ByteWriter skin;
  skin.u32(0).u32(0).u32(0).u8(0).u8(0);
  skin.u8(1).u8(1).u8(255).i32(-1).u8(0);  // rendered, picked, opaque, every scope, not aligned
  // Vertex buffer, one submesh, then its index buffer and appearance; the skeleton and the number
  // of bone entries follow.
  skin.u32(w::fileIndexOf(buffer)).u32(1).u32(w::fileIndexOf(strips)).u32(w::fileIndexOf(appearance));
  skin.u32(w::fileIndexOf(skeletonRef)).u32(2);
  skin.u32(w::fileIndexOf(boneA)).u32(0).u32(3).i32(3);  // vertices 0 to 2, weight 3
  skin.u32(w::fileIndexOf(boneB)).u32(2).u32(2).i32(1);  // vertices 2 and 3, weight 1
  d.add(w::RawObjectData{16, skin.bytes});

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(w::writeDocument(d, bytes, &error)) << error;
  const Loader::Objects roots = Loader::load(bytes.data(), bytes.size());
  midp::Texture2D* texture = nullptr;
  midp::KeyframeSequence* keys = nullptr;
  midp::SkinnedMesh* mesh = nullptr;
  // The three records under test are referenced by nothing and so are roots. They are told apart
  // by class, which keeps this test free of any assumption about root order.
  for (Object3D* o : rootsOf(roots)) {
    if (auto* t = dynamic_cast<midp::Texture2D*>(o)) texture = t;
    if (auto* k = dynamic_cast<midp::KeyframeSequence*>(o)) keys = k;
    if (auto* m = dynamic_cast<midp::SkinnedMesh*>(o)) mesh = m;
  }
  ASSERT_TRUE(texture && keys && mesh) << roots.length << " roots";

  EXPECT_EQ(texture->getImage()->getWidth(), 1);
  // The three colour bytes are written red, green, blue and land in that order, with nothing in
  // the top byte.
  EXPECT_EQ(texture->getBlendColor(), 0x112233);
  EXPECT_EQ(texture->getBlending(), midp::Texture2D::FUNC_DECAL);
  EXPECT_EQ(texture->getWrappingS(), midp::Texture2D::WRAP_CLAMP);
  EXPECT_EQ(texture->getWrappingT(), midp::Texture2D::WRAP_REPEAT);
  EXPECT_EQ(texture->getLevelFilter(), midp::Texture2D::FILTER_NEAREST);
  EXPECT_EQ(texture->getImageFilter(), midp::Texture2D::FILTER_LINEAR);

  EXPECT_EQ(keys->getInterpolationType(), midp::KeyframeSequence::LINEAR);
  EXPECT_EQ(keys->getRepeatMode(), midp::KeyframeSequence::LOOP);
  EXPECT_EQ(keys->getDuration(), 1000);
  EXPECT_EQ(keys->getValidRangeFirst(), 1);
  EXPECT_EQ(keys->getValidRangeLast(), 2);
  EXPECT_EQ(keys->getComponentCount(), 2);
  EXPECT_EQ(keys->getKeyframeCount(), 3);
  midp::array<float> value(2);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(keys->getKeyframeTime(k), 100 * k + 50);
    keys->getKeyframe(k, value);
    EXPECT_FLOAT_EQ(value[0], float(k));
    EXPECT_FLOAT_EQ(value[1], float(10 * k));
  }

  EXPECT_EQ(mesh->getSubmeshCount(), 1);
  // The two bones' vertices in the order they were bound (the skeleton may hold a bone of
  // its own, influencing nothing): vertex 2 is shared three to one.
  const std::vector<std::pair<std::vector<int32_t>, std::vector<float>>> want = {{{0, 1, 2}, {1, 1, 0.75f}},
                                                                                 {{2, 3}, {0.25f, 1}}};
  size_t found = 0;
  for (int32_t b = 0; b < mesh->getBoneCount(); ++b) {
    midp::Node* bone = mesh->getBone(b);
    // Called first with empty arrays to learn the count, then again with arrays of that size to
    // get the data.
    const int32_t n = mesh->getBoneVertices(bone, midp::array<int32_t>(), midp::array<float>());
    // A bone that moves no vertex, such as the skeleton, must not use up one of the expected
    // entries.
    if (n == 0) continue;
    ASSERT_LT(found, want.size());
    const auto& [wantIndices, wantWeights] = want[found++];
    ASSERT_EQ(n, int32_t(wantIndices.size())) << "bone " << b;
    midp::array<int32_t> indices(n);
    midp::array<float> weights(n);
    mesh->getBoneVertices(bone, indices, weights);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(indices[i], wantIndices[size_t(i)]) << "bone " << b;
      // Weights come back as shares of each vertex's total: vertex 2 has 3 / (3 + 1) = 0.75 from
      // one bone and 0.25 from the other, and a vertex with a single bone gets 1 whatever weight
      // the file gives.
      EXPECT_FLOAT_EQ(weights[i], wantWeights[size_t(i)]) << "bone " << b;
    }
  }
  // Without this the loop would also pass if no bone had any vertices.
  EXPECT_EQ(found, want.size());
}

TEST(M3GLoaderRoundTrip, SampleSceneLoadsFieldByField) {
  const w::Document doc = plainSampleScene();
  const Loader::Objects roots = loadBytes(writeDoc(doc));
  // Roots are the objects nothing references, in file order: the unused controller, the
  // loose vertex array, strip and image, and the world. Alignment references do not count.
  const std::vector<std::string> rootNames = {"unusedController", "halfValues", "wideStrip", "mutableImage", "world"};
  ASSERT_EQ(roots.length, static_cast<int32_t>(rootNames.size()));
  Matcher m(doc);
  // One matcher serves all roots, so an object shared between two of them is also checked to be
  // the same object.
  for (size_t i = 0; i < rootNames.size(); ++i) m.object(doc.find(rootNames[i]), roots[static_cast<int32_t>(i)]);
  // Every loadable record was reached from the roots.
  size_t loadable = 0;
  for (const auto& rec : doc.objects) loadable += !skippedType(w::objectType(rec.data));
  EXPECT_EQ(m.matched(), loadable);

  // Values the format pins down.
  auto* world = dynamic_cast<midp::World*>(roots[4].get());
  ASSERT_NE(world, nullptr);
  // Objects are looked up by the user ID given in the document.
  auto* mesh = dynamic_cast<midp::Mesh*>(world->find(100));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getAlphaFactorFixed(), 32897);  // 128 / 255
  EXPECT_EQ(world->getAlphaFactorFixed(), 65536);
  EXPECT_EQ(static_cast<uint32_t>(mesh->getVertexBuffer()->getDefaultColor()), 0x280A141Eu);
  auto* tex = dynamic_cast<midp::Texture2D*>(world->find(41));
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->getBlendColor(), 0x00FF8000);
  auto* alphaKeys = mesh->getAnimationTrack(1)->getKeyframeSequence();
  midp::array<float> v(1);
  alphaKeys->getKeyframe(1, v);
  EXPECT_FLOAT_EQ(v[0], 3.0f);  // bias 1 + scale 2 * 65535 / 65535
  auto* wide = dynamic_cast<midp::TriangleStripArray*>(roots[2].get());
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->getIndexArray()[1], 40000);  // 16-bit values are unsigned
}

TEST(M3GLoaderRoundTrip, AnimationLoadedFromAFilePlays) {
  const Loader::Objects roots = loadBytes(writeDoc(plainSampleScene()));
  ASSERT_EQ(roots.length, 5);
  auto* mesh = dynamic_cast<midp::Mesh*>(roots[4]->find(100));
  ASSERT_NE(mesh, nullptr);
  // Controller: speed 1.5, weight 0.5, sequence time 250 at world time 40. At world time
  // 140 the sequence is at 400 ms, the second keyframe (1, 2, 3), halved by the weight.
  roots[4]->animate(140);
  float t[3];
  mesh->getTranslationRaw(t);
  // The sequence time is 250 + (140 - 40) * 1.5 = 400, exactly on a keyframe, so the result does
  // not depend on how the values between keyframes are interpolated.
  EXPECT_NEAR(t[0], 0.5f, 1e-4);
  EXPECT_NEAR(t[1], 1.0f, 1e-4);
  EXPECT_NEAR(t[2], 1.5f, 1e-4);
}

TEST(M3GLoaderRoundTrip, StreamFormAndPartEdgeCases) {
  w::Document doc;
  w::CameraData odd;
  odd.projectionType = 7;  // neither GENERIC nor PARALLEL
  odd.fovy = 45;
  const w::Ref rOdd = doc.add(odd, "odd");
  w::VertexArrayData many;
  many.componentType = 1;
  many.componentCount = 2;
  // 40000 vertices of two components each, a count above 32767 that a signed 16-bit field would
  // turn negative.
  many.ints.assign(2 * 40000, 3);
  const w::Ref rMany = doc.add(many, "many");
  w::GroupData g;
  g.children = {rOdd};
  doc.add(g, "group");
  (void)rMany;

  const std::vector<uint8_t> bytes = writeDoc(doc);
  midp::ReferenceCountedPointer<midp::ByteArrayInputStream> in =
      new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size()));
  const Loader::Objects roots = Loader::load(in);
  // The camera is referenced by the group, which leaves the vertex array and the group as roots,
  // in file order.
  ASSERT_EQ(roots.length, 2);
  auto* array = dynamic_cast<midp::VertexArray*>(roots[0].get());
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->getVertexCount(), 40000);  // vertex counts are unsigned 16-bit
  auto* group = dynamic_cast<midp::Group*>(roots[1].get());
  ASSERT_NE(group, nullptr);
  auto* camera = dynamic_cast<midp::Camera*>(group->getChild(0));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->getProjection(nullptr), midp::Camera::PERSPECTIVE);

  // A null stream loads as nothing. The cast selects the stream overload.
  EXPECT_EQ(Loader::load(static_cast<midp::InputStream*>(nullptr)).length, 0);
}

TEST(M3GLoaderRoundTrip, SkinnedModelOfTheBenchmarkLoads) {
  const w::Document doc = w::skinnedModelDocument(5000, 20);
  const Loader::Objects roots = loadBytes(writeDoc(doc));
  ASSERT_EQ(roots.length, 1);
  Matcher m(doc);
  m.object(doc.find("world"), roots[0]);
  auto* mesh = dynamic_cast<midp::SkinnedMesh*>(roots[0]->find(1));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getBoneCount(), 21);  // the skeleton and 20 bones
  auto* strips = mesh->getIndexBuffer(0);
  int32_t triangles = 0;
  // A strip of n indices makes n - 2 triangles, degenerate ones included.
  for (int32_t s = 0; s < strips->getStripLengths().length; ++s) triangles += strips->getStripLengths()[s] - 2;
  EXPECT_GE(triangles, 5000);
}

TEST(M3GLoaderRealFile, ExporterSampleLoadsWithItsStructure) {
#ifndef ZIBS_M3G_TESTDATA
  GTEST_SKIP() << "no shared test data location";
#else
  const std::filesystem::path file = std::filesystem::path(ZIBS_M3G_TESTDATA) / "blender-simple.m3g";
  // Missing test data skips the test; otherwise the read would yield no bytes and be reported as a
  // loader failure.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared test data at " << file;
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Loader::Objects roots = loadBytes(bytes);
  // The object table: camera, background, two vertex arrays, vertex buffer, strips,
  // polygon mode, material, appearance, mesh, light and the world holding mesh, light
  // and camera. Background, material and light are not loaded; only the world is a root.
  ASSERT_EQ(roots.length, 1);
  auto* world = dynamic_cast<midp::World*>(roots[0].get());
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->getChildCount(), 2);  // the light is left out
  // Child numbers close up over the light, which sits between mesh and camera in the file, so the
  // camera is child 1.
  auto* mesh = dynamic_cast<midp::Mesh*>(world->getChild(0));
  auto* camera = dynamic_cast<midp::Camera*>(world->getChild(1));
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(world->getActiveCamera(), camera);
  EXPECT_EQ(world->getBackground(), nullptr);

  midp::array<float> params(4);
  EXPECT_EQ(camera->getProjectionParams(params), midp::Camera::PERSPECTIVE);
  EXPECT_FLOAT_EQ(params[0], 60.0f);
  EXPECT_NEAR(params[1], 4.0f / 3.0f, 1e-6);
  ASSERT_NE(camera->getTransform(), nullptr);

  midp::VertexBuffer* vb = mesh->getVertexBuffer();
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->getVertexCount(), 24);
  ASSERT_NE(vb->getNormals(), nullptr);
  // Null is passed because the scale and bias are not wanted here.
  EXPECT_EQ(vb->getPositionsRaw(nullptr)->getComponentType(), midp::VertexArray::SHORT);
  EXPECT_EQ(vb->getNormals()->getComponentType(), midp::VertexArray::BYTE);
  ASSERT_EQ(mesh->getSubmeshCount(), 1);
  auto* strips = dynamic_cast<midp::TriangleStripArray*>(mesh->getIndexBuffer(0));
  ASSERT_NE(strips, nullptr);
  EXPECT_EQ(strips->getIndexArray().length, 24);
  EXPECT_EQ(strips->getStripLengths().length, 6);
  midp::Appearance* app = mesh->getAppearance(0);
  ASSERT_NE(app, nullptr);
  // The file's appearance does name a material, but materials are left out, so the reference must
  // load as null without failing the file.
  EXPECT_EQ(app->getMaterial(), nullptr);
  ASSERT_NE(app->getPolygonMode(), nullptr);
  EXPECT_EQ(app->getPolygonMode()->getCulling(), midp::PolygonMode::CULL_NONE);
  EXPECT_EQ(app->getCompositingMode(), nullptr);
#endif
}

}  // namespace loadertest
