// Damaged model files: each loads as nothing, with a log line that names the damage,
// and nothing is read past the data (the sanitizers of the test build watch every read).
#include <gtest/gtest.h>
#include <zlib.h>

#include <limits>
#include <random>

#include "m3g/Adler32.h"
#include "m3g/Animation.h"
#include "m3g/Loader.h"
#include "m3gwriter/M3GReader.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"
#include "support/TestSupport.h"

using midp::Loader;
namespace w = m3gw;

namespace loaderdamage {

std::vector<uint8_t> writeDoc(const w::Document& doc) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(w::writeDocument(doc, bytes, &error)) << error;
  return bytes;
}

// The data bytes of a record written as object `self`.
std::vector<uint8_t> recordBytes(w::ObjectData data, w::Ref self) {
  w::Document doc;
  doc.objects.resize(static_cast<size_t>(self) + 1);
  doc.objects[static_cast<size_t>(self)].data = std::move(data);
  std::string error;
  EXPECT_TRUE(w::normalizeDocument(doc, &error)) << error;
  std::vector<uint8_t> out;
  EXPECT_TRUE(w::encodeObjectData(doc.objects[static_cast<size_t>(self)].data, self, out, &error)) << error;
  return out;
}

// Writes each section's checksum again after its bytes were changed.
void resum(std::vector<uint8_t>& file, const w::FileLayout& layout) {
  for (const auto& s : layout.sections) {
    const uLong sum = adler32(adler32(0L, Z_NULL, 0), file.data() + s.offset, static_cast<uInt>(s.totalLength - 4));
    for (int k = 0; k < 4; ++k) file[s.offset + s.totalLength - 4 + k] = static_cast<uint8_t>(sum >> (8 * k));
  }
}

w::RawObjectData raw(uint8_t type, std::vector<uint8_t> data) { return w::RawObjectData{type, std::move(data)}; }

// Object3D part with no id, tracks or parameters; no transforms; default node part.
void nodeHead(w::ByteWriter& b) {
  b.u32(0).u32(0).u32(0);
  b.u8(0).u8(0);
  b.u8(1).u8(1).u8(255).i32(-1).u8(0);
}

w::VertexArrayData positions(int vertices) {
  w::VertexArrayData a;
  a.componentType = 2;
  a.componentCount = 3;
  a.ints.assign(static_cast<size_t>(vertices) * 3, 1);
  return a;
}

// A document of four vertices, a vertex buffer over them and what a case appends.
w::Document meshBase(w::Ref& vb) {
  w::Document doc;
  const w::Ref pos = doc.add(positions(4), "positions");
  w::VertexBufferData v;
  v.positions = pos;
  vb = doc.add(v, "vb");
  return doc;
}

struct DamageCase {
  const char* what;
  std::vector<uint8_t> file;
  const char* logged;  // a fragment of the log line
};

std::vector<DamageCase> damageCases() {
  std::vector<DamageCase> cases;
  auto add = [&](const char* what, std::vector<uint8_t> file, const char* logged) {
    cases.push_back({what, std::move(file), logged});
  };
  const std::vector<uint8_t> sample = [] {
    w::Document d = w::sampleSceneDocument();
    for (auto& s : d.sections) s.compression = 0;
    return writeDoc(d);
  }();
  w::FileLayout layout;
  w::readLayout(sample.data(), sample.size(), layout, nullptr);

  {
    std::vector<uint8_t> f = sample;
    f[3] = 'X';
    add("wrong identifier", f, "identifier");
  }
  {
    std::vector<uint8_t> f = sample;
    f[layout.sections[1].offset + 4] = 0x40;  // total length far past the end
    std::vector<uint8_t> g = sample;
    g.resize(layout.sections[2].offset + 20);  // the last section cut inside
    add("section length past the end", f, "does not fit");
    add("file cut inside a section", g, "does not fit");
  }
  {
    // An object whose length runs past its section.
    w::Document d;
    d.add(raw(w::kGroup, std::vector<uint8_t>(30, 0)));
    std::vector<uint8_t> f = writeDoc(d);
    w::FileLayout l;
    w::readLayout(f.data(), f.size(), l, nullptr);
    f[l.sections[1].offset + 9 + 1] = 200;
    resum(f, l);
    add("object length past its section", f, "past the end of its section");
  }
  {
    w::ByteWriter self;
    nodeHead(self);
    self.u32(1).u32(2);  // one child: index 2, the group itself
    w::Document d;
    d.add(raw(w::kGroup, self.bytes));
    add("reference to the object being read", writeDoc(d), "refers to index 2");

    w::ByteWriter far;
    nodeHead(far);
    far.u32(1).u32(1000);
    w::Document e;
    e.add(raw(w::kGroup, far.bytes));
    add("reference far beyond", writeDoc(e), "refers to index 1000");

    w::ByteWriter align;
    align.u32(0).u32(0).u32(0).u8(0).u8(0).u8(1).u8(1).u8(255).i32(-1);
    align.u8(1).u8(145).u8(144).u32(99).u32(0);  // alignment reference 99
    align.u32(0);
    w::Document g;
    g.add(raw(w::kGroup, align.bytes));
    add("alignment reference beyond", writeDoc(g), "refers to index 99");
  }
  {
    std::vector<uint8_t> cm = recordBytes(w::CompositingModeData{}, 0);
    cm.resize(cm.size() - 3);
    w::Document d;
    d.add(raw(w::kCompositingMode, cm));
    add("object data shorter than its fields", writeDoc(d), "shorter than its fields");

    w::ByteWriter huge;
    nodeHead(huge);
    huge.u32(0x40000000);  // children that are not there
    w::Document e;
    e.add(raw(w::kGroup, huge.bytes));
    add("count larger than the data", writeDoc(e), "shorter than its fields");
  }
  {
    w::KeyframeSequenceData k;
    k.encoding = 2;
    k.componentCount = 5;
    k.times = {0, 10};
    k.values = {1, 2, 3, 4, 5, 5, 4, 3, 2, 1};
    w::Document d;
    d.add(k);
    add("quantised keyframes with 5 components", writeDoc(d), "at most 4");

    w::KeyframeSequenceData range;
    range.componentCount = 1;
    range.times = {0, 10, 20};
    range.values = {0, 1, 2};
    range.validRangeLast = 5;
    w::Document e;
    e.add(range);
    add("valid range beyond the keyframes", writeDoc(e), "valid range");

    std::vector<uint8_t> bytes = recordBytes(w::KeyframeSequenceData{}, 0);
    bytes[12 + 2] = 7;  // encoding
    w::Document f;
    f.add(raw(w::kKeyframeSequence, bytes));
    add("keyframe encoding 7", writeDoc(f), "encoding 7");

    w::KeyframeSequenceData many;
    many.componentCount = 3;
    many.times = {0};
    many.values = {1, 2, 3};
    std::vector<uint8_t> m = recordBytes(many, 0);
    m[12 + 22] = 0x10;  // keyframe count 0x10000001
    w::Document g;
    g.add(raw(w::kKeyframeSequence, m));
    add("more keyframes than data", writeDoc(g), "shorter than its fields");
  }
  {
    auto image = [](uint8_t format, uint32_t width, uint32_t height, std::vector<uint8_t> palette,
                    std::vector<uint8_t> pixels) {
      w::Image2DData img;
      img.format = format;
      img.width = width;
      img.height = height;
      img.palette = std::move(palette);
      img.pixels = std::move(pixels);
      w::Document d;
      d.add(img);
      return writeDoc(d);
    };
    add("pixels fewer than width x height", image(99, 2, 2, {}, std::vector<uint8_t>(11, 0)), "pixel bytes");
    add("pixels more than width x height", image(100, 2, 2, {}, std::vector<uint8_t>(17, 0)), "pixel bytes");
    add("palette indices fewer than pixels", image(99, 2, 2, std::vector<uint8_t>(6, 9), {0, 1, 0}),
        "palette indices");
    add("palette index beyond its entries", image(99, 2, 2, std::vector<uint8_t>(6, 9), {0, 1, 5, 0}),
        "beyond the 2 entries");
    add("palette of part entries", image(100, 1, 1, std::vector<uint8_t>(7, 9), {0}), "palette of 7 bytes");
    add("palette for a luminance image", image(97, 1, 1, std::vector<uint8_t>(3, 9), {0}), "palette");
    add("image wider than supported", image(99, 100000, 1, {}, std::vector<uint8_t>(300000, 0)), "not supported");
    add("image of no pixels", image(99, 0, 4, {}, {}), "not supported");
  }
  {
    w::Ref vb;
    w::Document d = meshBase(vb);
    w::VertexArrayData normals;
    normals.componentType = 1;
    normals.componentCount = 3;
    normals.ints.assign(9, 0);  // three vertices where the buffer has four
    const w::Ref n = d.add(normals);
    w::VertexBufferData v;
    v.positions = d.find("positions");
    v.normals = n;
    d.add(v);
    add("vertex arrays of different lengths", writeDoc(d), "arrays of 4 and 3 vertices");
  }
  {
    w::Document d;
    w::VertexArrayData colours;
    colours.componentType = 1;
    colours.componentCount = 4;
    colours.ints.assign(16, 0);
    w::VertexBufferData v;
    v.colors = d.add(colours);
    d.add(v);
    add("vertex buffer without positions", writeDoc(d), "has no positions");
  }
  {
    auto meshWith = [](w::TriangleStripArrayData strips) {
      w::Ref vb;
      w::Document d = meshBase(vb);
      const w::Ref s = d.add(strips);
      w::MeshData m;
      m.vertexBuffer = vb;
      m.submeshes = {{s, w::kNull}};
      d.add(m);
      return writeDoc(d);
    };
    w::TriangleStripArrayData beyond;
    beyond.indices = {0, 1, 9};
    beyond.stripLengths = {3};
    add("explicit index beyond the vertices", meshWith(beyond), "beyond the 4 of its vertex buffer");
    w::TriangleStripArrayData lengths;
    lengths.indices = {0, 1, 2};
    lengths.stripLengths = {3, 3};
    add("strip lengths beyond the indices", meshWith(lengths), "beyond the 4 of its vertex buffer");
    w::TriangleStripArrayData implicitStrips;
    implicitStrips.startIndex = 2;
    implicitStrips.stripLengths = {4};
    add("implicit strip beyond the vertices", meshWith(implicitStrips), "beyond the 4 of its vertex buffer");
    w::TriangleStripArrayData wide;
    wide.encoding = 0;
    wide.startIndex = 70000;
    wide.stripLengths = {3};
    add("start index beyond 16 bits", meshWith(wide), "16 bits");
  }
  {
    w::Document d;
    const w::Ref child = d.add(w::GroupData{}, "child");
    w::GroupData a, b;
    a.children = {child};
    b.children = {child};
    d.add(a);
    d.add(b);
    add("node with two parents", writeDoc(d), "already has a parent");

    w::Ref vb;
    w::Document e = meshBase(vb);
    const w::Ref bone = e.add(w::GroupData{}, "bone");
    w::GroupData skeleton;
    skeleton.children = {bone};
    const w::Ref s = e.add(skeleton);
    w::SkinnedMeshData skin;
    skin.vertexBuffer = vb;
    skin.skeleton = s;
    skin.bones = {{bone, 3, 5, 1}};
    e.add(skin);
    add("bone range beyond the vertices", writeDoc(e), "bone range");

    w::SkinnedMeshData twice;
    twice.vertexBuffer = vb;
    twice.skeleton = s;
    w::Document f = e;
    f.objects.pop_back();
    f.add(twice);
    f.add(twice);
    add("skeleton of two meshes", writeDoc(f), "already has a parent");
  }
  {
    std::vector<uint8_t> bytes = recordBytes(positions(2), 0);
    bytes[12 + 2] = 1;  // delta encoding
    w::Document d;
    d.add(raw(w::kVertexArray, bytes));
    add("vertex encoding 1", writeDoc(d), "encoding 1");
    bytes[12 + 2] = 0;
    bytes[12] = 9;  // component type
    w::Document e;
    e.add(raw(w::kVertexArray, bytes));
    add("component type 9", writeDoc(e), "type 9");
  }
  {
    w::Document d;
    const w::Ref g = d.add(w::GroupData{});
    w::MeshData m;
    m.vertexBuffer = g;  // a group where a vertex buffer belongs
    d.add(m);
    add("reference of the wrong type", writeDoc(d), "vertex buffer names a group");
  }
  {
    w::Document d = w::sampleSceneDocument();
    add("compressed section", writeDoc(d), "compressed");
  }
  {
    // Values the objects keep in 16.16 fixed point, and animation values, must be finite
    // numbers in range (found by fuzzing).
    w::GroupData spun;
    spun.hasComponentTransform = true;
    spun.orientationAngle = 1e30f;
    w::Document d;
    d.add(spun);
    add("orientation beyond 16.16", writeDoc(d), "orientation out of range");
    w::CompositingModeData offset;
    offset.depthOffsetFactor = -std::numeric_limits<float>::infinity();
    w::Document e;
    e.add(offset);
    add("infinite depth offset", writeDoc(e), "depth offset out of range");
    w::AnimationControllerData speed;
    speed.speed = std::numeric_limits<float>::quiet_NaN();
    w::Document f;
    f.add(speed);
    add("controller speed not a number", writeDoc(f), "not finite");
    w::KeyframeSequenceData nan;
    nan.componentCount = 2;
    nan.times = {0};
    nan.values = {1, std::numeric_limits<float>::quiet_NaN()};
    w::Document g;
    g.add(nan);
    add("keyframe value not a number", writeDoc(g), "not a finite value");
    w::KeyframeSequenceData wide;
    wide.componentCount = 100000;  // no keyframes, but a table this wide would be allocated
    w::Document h;
    h.add(wide);
    add("keyframe components beyond any use", writeDoc(h), "100000 components");
  }
  {
    // A chain of groups deeper than the walks over the tree may go.
    w::Document d;
    w::Ref inner = d.add(w::GroupData{});
    for (uint32_t level = 1; level <= Loader::kMaxTreeDepth; ++level) {
      w::GroupData g;
      g.children = {inner};
      inner = d.add(g);
    }
    add("tree too deep", writeDoc(d), "levels deep");
  }
  return cases;
}


TEST(M3GLoaderDamage, DamagedFilesLoadAsNothingWithALogLine) {
  for (const DamageCase& c : damageCases()) {
    SCOPED_TRACE(c.what);
    testsupport::LogCapture log;
    const Loader::Objects roots = Loader::load(c.file.data(), c.file.size());
    EXPECT_EQ(roots.length, 0);
    EXPECT_TRUE(roots.isSame(nullptr));
    EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    EXPECT_TRUE(log.contains(c.logged)) << log.joined();
  }
}

TEST(M3GLoaderDamage, EveryTruncationFails) {
  w::Document doc = w::sampleSceneDocument();
  for (auto& s : doc.sections) s.compression = 0;
  const std::vector<uint8_t> bytes = writeDoc(doc);
  ASSERT_EQ(Loader::load(bytes.data(), bytes.size()).length, 5);
  w::FileLayout layout;
  ASSERT_TRUE(w::readLayout(bytes.data(), bytes.size(), layout, nullptr));
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    testsupport::LogCapture log;
    // A copy of exactly the prefix, so a read past it is a read past the allocation.
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    const Loader::Objects roots = Loader::load(prefix.data(), prefix.size());
    ASSERT_EQ(roots.length, 0) << "cut at " << cut;
    ASSERT_FALSE(log.lines().empty()) << "cut at " << cut;
  }
  // At a section boundary the sections before it are whole; the header's file size
  // tells the cut file from a complete one.
  testsupport::LogCapture log;
  const size_t boundary = layout.sections[2].offset;
  EXPECT_EQ(Loader::load(bytes.data(), boundary).length, 0);
  EXPECT_TRUE(log.contains("its header states")) << log.joined();
}

// Each section's checksum is checked: one changed byte anywhere in a section, its checksum
// included, refuses the file.
TEST(M3GLoaderDamage, EverySectionsChecksumIsVerified) {
  w::Document doc = w::sampleSceneDocument();
  for (auto& s : doc.sections) s.compression = 0;
  const std::vector<uint8_t> bytes = writeDoc(doc);
  ASSERT_EQ(Loader::load(bytes.data(), bytes.size()).length, 5);
  w::FileLayout layout;
  ASSERT_TRUE(w::readLayout(bytes.data(), bytes.size(), layout, nullptr));
  for (const auto& s : layout.sections) {
    for (const size_t at : {s.offset + 9, s.offset + s.totalLength / 2, s.offset + s.totalLength - 1}) {
      SCOPED_TRACE(at);
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= 0x10;
      testsupport::LogCapture log;
      EXPECT_EQ(Loader::load(damaged.data(), damaged.size()).length, 0);
      EXPECT_TRUE(log.contains("does not match its checksum")) << log.joined();
    }
  }
}

// The checksum the loader computes is Adler-32 as the writer and zlib compute it: lengths
// around the 32- and 64-byte steps and the 5552- and 5504-byte blocks, bytes that make the
// sums largest (all 0xFF), and blocks that start off any alignment.
TEST(M3GLoaderDamage, SectionChecksumIsAdler32) {
  std::mt19937 random(5);
  const size_t lengths[] = {0,    1,    31,   32,   33,   64,   95,    127,   128,   5503,  5504,
                            5505, 5551, 5552, 5553, 5568, 5585, 11008, 11104, 65543, 300001};
  for (const size_t length : lengths) {
    for (const int fill : {0, 0xFF, -1}) {
      for (const size_t offset : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(testing::Message() << length << " bytes of " << fill << " at offset " << offset);
        std::vector<uint8_t> bytes(length + offset);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(fill >= 0 ? fill : static_cast<int>(random()));
        const uLong expected = adler32_z(adler32_z(0, Z_NULL, 0), bytes.data() + offset, length);
        EXPECT_EQ(midp::checksumAdler32(bytes.data() + offset, length), expected);
      }
    }
  }
}

// Tables that load as they are but that the sampler must not take literally: times
// that run backwards or below zero, a duration beyond the signed times, no components.
TEST(M3GLoaderDamage, OddKeyframeTablesLoadAndSampleWithinRange) {
  struct Case {
    const char* what;
    uint32_t duration;
    std::vector<uint32_t> times;
    uint32_t components;
    std::vector<int32_t> loadedTimes;
  };
  const Case cases[] = {
      {"times running to the most negative", 10, {0x7FFFFFFF, 0x80000000}, 1, {0x7FFFFFFF, 0x7FFFFFFF}},
      {"negative first time", 0xFFFFFFFF, {0xFFFFFFF0, 5, 3}, 1, {0, 5, 5}},
      {"no components", 20, {0, 10}, 0, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w::KeyframeSequenceData k;
    k.repeatMode = 193;  // LOOP: the segment after the last keyframe wraps to the first
    k.duration = c.duration;
    k.componentCount = c.components;
    k.times = c.times;
    k.values.assign(c.times.size() * c.components, 1.0f);
    w::Document d;
    d.add(k);
    const std::vector<uint8_t> bytes = writeDoc(d);
    const Loader::Objects roots = Loader::load(bytes.data(), bytes.size());
    ASSERT_EQ(roots.length, 1);
    auto* seq = dynamic_cast<midp::KeyframeSequence*>(roots[0].get());
    ASSERT_NE(seq, nullptr);
    EXPECT_GE(seq->getDuration(), 0);
    for (size_t i = 0; i < c.loadedTimes.size(); ++i)
      EXPECT_EQ(seq->getKeyframeTime(static_cast<int32_t>(i)), c.loadedTimes[i]) << "keyframe " << i;
    midp::array<float> out(4);
    out[0] = -7.0f;
    seq->sample(out, 3.0f);
    seq->getKeyframe(0, out);
    if (c.components > 0) {
      EXPECT_EQ(out[0], 1.0f);
    }
  }
}

}  // namespace loaderdamage
