// The M3G writer at the file-format level: exact bytes of small files, round trips
// through the format reader and the JSON description, damaged input, and a file made by
// a real exporter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "m3gwriter/M3GJson.h"
#include "m3gwriter/M3GReader.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"

using namespace m3gw;

namespace {

// Adler-32 written out here, so the writer's checksums are checked against something
// other than the library it calls.
uint32_t plainAdler32(const uint8_t* p, size_t n) {
  // The sums start at 1 and 0 and are reduced at each step, so neither reaches 65521 and nothing
  // overflows 32 bits. For the single byte 97, a and b both become 98 and the result is
  // 0x00620062.
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; ++i) {
    a = (a + p[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Lowest byte first: 44, 0, 0, 0 gives 44. The top byte is cast because a uint8_t promotes to int,
// where a value of 0x80 or more shifted by 24 would reach the sign bit. Nothing checks the range,
// so at + 3 must lie inside v.
uint32_t le32At(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

// EXPECT rather than ASSERT, since a fatal assertion can only stand in a function returning void.
// After a failed write the caller therefore goes on with whatever out holds.
std::vector<uint8_t> written(const Document& doc) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(writeDocument(doc, out, &error)) << error;
  return out;
}

// Takes its document by value, so the caller's copy keeps the fields as they were filled in. Tests
// compare against the normalized form because that is where derived fields, such as a strip
// array's encoding, get their final values.
Document normalized(Document doc) {
  std::string error;
  EXPECT_TRUE(normalizeDocument(doc, &error)) << error;
  return doc;
}

// Stream-buffer iterators take every byte as it is, whitespace included. A file that cannot be
// opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(M3GWriterFormat, HeaderOnlyFileIsPinnedByteForByte) {
  Document doc;
  doc.header.authoringField = "ab";
  const std::vector<uint8_t> bytes = written(doc);

  // The identifier takes 12 bytes and stands outside any section, which is why the total file size
  // below is 44: 12 + 32.
  std::vector<uint8_t> expected(std::begin(kFileIdentifier), std::end(kFileIdentifier));
  // The 13 bytes of framing are the compression byte, two 4-byte lengths and the 4-byte checksum
  // that follows the objects. The 19 bytes of objects are a type byte, a 4-byte length and 14
  // bytes of header data: 2 + 1 + 4 + 4 + 3, the last being "ab" with its terminating zero.
  const std::vector<uint8_t> section = {
      0x00,                    // not compressed
      32,   0,    0, 0,        // total length: 13 of framing + 19 of objects
      19,   0,    0, 0,        // uncompressed length
      0x00, 14,   0, 0, 0,     // header object, 14 bytes
      1,    0,                 // version 1.0
      0,                       // no external references
      44,   0,    0, 0,        // total file size
      44,   0,    0, 0,        // approximate content size
      'a',  'b',  0};
  expected.insert(expected.end(), section.begin(), section.end());
  // The sum runs from the compression byte to the last object byte, 28 bytes in all, and is stored
  // low byte first like the other integers.
  const uint32_t sum = plainAdler32(section.data(), section.size());
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  EXPECT_EQ(bytes, expected);
}

TEST(M3GWriterFormat, RecordsUseTheLoadersFieldLayout) {
  // Colours, booleans, layer as a signed byte, references counting the header as 1.
  Document doc;
  CompositingModeData cm;
  cm.depthTestEnabled = false;
  cm.blending = 64;
  cm.alphaThreshold = 128;
  cm.depthOffsetFactor = 1.0f;
  const Ref rCm = doc.add(cm);
  VertexBufferData vb;
  // Alpha sits in the top byte here but is written last: 0x28, 0x0A, 0x14, 0x1E comes out as 10,
  // 20, 30, 40.
  vb.defaultColor = 0x280A141E;
  doc.add(vb);
  AppearanceData app;
  app.layer = -1;
  app.compositingMode = rCm;
  const Ref rApp = doc.add(app);

  std::vector<uint8_t> data;
  std::string error;
  // A record's own fields start at byte 12, after three 32-bit zeros of the Object3D part; the
  // offsets below build on that. The float 1.0 shows up as 0, 0, 0x80, 0x3F, low byte first.
  ASSERT_TRUE(encodeObjectData(doc.objects[0].data, 0, data, &error)) << error;
  EXPECT_EQ(data, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // user id, no tracks, no parameters
                                        0, 1, 1, 1, 64, 128, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}));
  data.clear();
  ASSERT_TRUE(encodeObjectData(doc.objects[1].data, 1, data, &error)) << error;
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 12, data.begin() + 16), (std::vector<uint8_t>{10, 20, 30, 40}));
  data.clear();
  ASSERT_TRUE(encodeObjectData(doc.objects[rApp].data, rApp, data, &error)) << error;
  EXPECT_EQ(data[12], 0xFF);          // layer -1
  // A Ref counts from 0 within doc.objects, while the file counts the header as 1 and keeps 0 for
  // no object. Ref 0 is therefore written as 2.
  EXPECT_EQ(le32At(data, 13), 2u);    // the compositing mode is the first object after the header
}

TEST(M3GWriterFormat, StripEncodingIsTheNarrowestThatHoldsTheValues) {
  // The cases sit on both sides of each width limit. Without indices only the start value is
  // stored, in 1, 2 or 4 bytes for encodings 1, 2 and 0. Explicit indices add 128 to those numbers
  // and store a 4-byte count followed by the indices, so three of them take 3, 6 or 12 bytes; 255
  // still fits a byte and 256 does not.
  struct Case {
    uint32_t start;
    std::vector<uint32_t> indices;
    int encoding;
    size_t dataBytes;  // after the Object3D part, before the strip lengths
  } cases[] = {{5, {}, 1, 1 + 1},       {300, {}, 2, 1 + 2},         {70000, {}, 0, 1 + 4},
               {0, {0, 255, 1}, 129, 1 + 4 + 3}, {0, {0, 256, 1}, 130, 1 + 4 + 6}, {0, {65536, 0, 1}, 128, 1 + 4 + 12}};
  for (const Case& c : cases) {
    Document doc;
    TriangleStripArrayData s;
    s.startIndex = c.start;
    s.indices = c.indices;
    s.stripLengths = {3};
    doc.add(s);
    // The encoding is chosen here; encodeObjectData below is handed a record that already carries
    // it.
    doc = normalized(doc);
    const auto& n = std::get<TriangleStripArrayData>(doc.objects[0].data);
    EXPECT_EQ(n.encoding, c.encoding) << "start " << c.start;
    std::vector<uint8_t> data;
    ASSERT_TRUE(encodeObjectData(n, 0, data, nullptr));
    // 12 bytes of Object3D part, the case's own bytes, then a 4-byte count of strips and one
    // 4-byte strip length. For start 300 that is 12 + 3 + 4 + 4 = 23.
    EXPECT_EQ(data.size(), 12 + c.dataBytes + 4 + 4) << "encoding " << c.encoding;
    EXPECT_EQ(data[12], c.encoding);
  }
}

TEST(M3GWriterFormat, SampleSceneRoundTripsThroughTheFormatReader) {
  const Document source = sampleSceneDocument();
  const std::vector<uint8_t> bytes = written(source);

  FileLayout layout;
  std::string error;
  ASSERT_TRUE(readLayout(bytes.data(), bytes.size(), layout, &error)) << error;
  ASSERT_EQ(layout.sections.size(), 4u);
  EXPECT_EQ(layout.sections[3].compression, 1);
  for (const SectionInfo& s : layout.sections) {
    // The last 4 bytes of a section are the checksum itself and stay out of the sum. For the
    // compressed section the sum covers the bytes as stored, not the inflated objects.
    EXPECT_EQ(s.checksum, plainAdler32(bytes.data() + s.offset, s.totalLength - 4));
  }
  // The layout lists the header as an object of its own, whereas a Document keeps it apart in
  // doc.header.
  EXPECT_EQ(layout.objects.size(), source.objects.size() + 1);

  Document back;
  ASSERT_TRUE(decodeDocument(bytes.data(), bytes.size(), back, &error)) << error;
  EXPECT_EQ(back.header.authoringField, source.header.authoringField);
  EXPECT_TRUE(back.header.hasExternalReferences);
  EXPECT_EQ(back.header.totalFileSize, bytes.size());
  EXPECT_EQ(back.sections, source.sections);

  Document expected = normalized(source);
  ASSERT_EQ(back.objects.size(), expected.objects.size());
  for (size_t i = 0; i < expected.objects.size(); ++i) {
    Record got = back.objects[i];
    // Names are not stored in the file, so they are copied over before whole records are compared.
    got.name = expected.objects[i].name;
    // Values of a quantised sequence come back within one step.
    if (auto* k = std::get_if<KeyframeSequenceData>(&got.data); k && k->encoding == 2) {
      const auto& want = std::get<KeyframeSequenceData>(expected.objects[i].data);
      ASSERT_EQ(k->values.size(), want.values.size());
      for (size_t v = 0; v < want.values.size(); ++v) EXPECT_NEAR(k->values[v], want.values[v], 1e-4);
      // With the values already checked within the tolerance, the exact ones are put in so that
      // the record comparison below can still test every other field for equality.
      k->values = want.values;
      // The stored steps are compared exactly: 0 and 65535 are the ends of the 16-bit range and
      // 32768 lies at its middle.
      EXPECT_EQ(k->quantized, (std::vector<uint32_t>{0, 65535, 32768}));
    }
    EXPECT_TRUE(got == expected.objects[i]) << "object " << i << " (" << expected.objects[i].name << ")";
  }

  // What the reader decoded writes back to the same bytes.
  EXPECT_EQ(written(back), bytes);
}

TEST(M3GWriterFormat, JsonDescriptionRoundTrips) {
  for (const Document& source : {sampleSceneDocument(), skinnedModelDocument(300, 4)}) {
    Document expected = normalized(source);
    // The description refers to objects by name, and names count in the comparison below, so an
    // unnamed object gets one from its index: the fourth becomes "o3".
    for (size_t i = 0; i < expected.objects.size(); ++i)
      if (expected.objects[i].name.empty()) expected.objects[i].name = "o" + std::to_string(i);
    const std::string text = documentToJson(expected).dump();
    Document back;
    std::string error;
    ASSERT_TRUE(documentFromJsonText(text, back, &error)) << error;
    back = normalized(back);
    ASSERT_EQ(back.objects.size(), expected.objects.size());
    for (size_t i = 0; i < expected.objects.size(); ++i)
      EXPECT_TRUE(back.objects[i] == expected.objects[i]) << "object " << i << " (" << expected.objects[i].name << ")";
    // Equal records could still be grouped into sections differently; comparing the written bytes
    // covers the header and the sections too.
    EXPECT_EQ(written(back), written(expected));
  }
}

TEST(M3GWriterFormat, JsonConveniences) {
  const char* text = R"({
    "objects": [
      {"type": "Image2D", "name": "img", "format": "RGBA", "width": 2, "height": 1, "fill": [1, 2, 3, 4]},
      {"type": "VertexArray", "name": "fx", "componentType": "FIXED", "componentCount": 2, "values": [1.5, -0.25]},
      {"type": "Texture2D", "name": "t", "image": "img", "blendColor": "#FF8000", "translation": [1, 0, 0]},
      {"type": "Light", "name": "l", "data": "00ff"},
      {"type": "Background", "color": [16, 32, 48]}
    ]})";
  Document doc;
  std::string error;
  ASSERT_TRUE(documentFromJsonText(text, doc, &error)) << error;
  // A fill is one pixel repeated over the image: four RGBA bytes times 2 x 1 pixels gives eight.
  EXPECT_EQ(doc.get<Image2DData>(0)->pixels, (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  // FIXED values are 16.16 fixed point: 1.5 * 65536 = 98304 and -0.25 * 65536 = -16384.
  EXPECT_EQ(doc.get<VertexArrayData>(1)->ints, (std::vector<int32_t>{98304, -16384}));
  const auto* t = doc.get<Texture2DData>(2);
  // The name "img" has been resolved to the index of the image in doc.objects.
  EXPECT_EQ(t->image, 0);
  // A colour of six hex digits leaves the top byte zero here, whereas the three-number background
  // colour below gets 0xFF as its alpha.
  EXPECT_EQ(t->blendColor, 0xFF8000u);
  EXPECT_TRUE(t->hasComponentTransform);  // implied by the translation
  // An object described by hex data is kept as a type and raw bytes, without being split into
  // fields.
  EXPECT_EQ(doc.get<RawObjectData>(3)->type, kLight);
  EXPECT_EQ(doc.get<RawObjectData>(3)->data, (std::vector<uint8_t>{0, 255}));
  EXPECT_EQ(doc.get<BackgroundData>(4)->color, 0xFF102030u);
}

TEST(M3GWriterFormat, InconsistentDocumentsAreRefused) {
  // Each document breaks one rule: a reference names an object listed earlier, names are unique,
  // counts agree with the values given, numbers fit their field, and the starts of sections do not
  // go back as 0, 1, 0 does.
  struct Case {
    const char* what;
    const char* json;
  } cases[] = {
      {"forward reference", R"({"objects":[{"type":"Group","children":["later"]},{"type":"Group","name":"later"}]})"},
      {"unknown name", R"({"objects":[{"type":"Group","children":["nobody"]}]})"},
      {"duplicate name", R"({"objects":[{"type":"Group","name":"g"},{"type":"Group","name":"g"}]})"},
      {"values not whole vertices", R"({"objects":[{"type":"VertexArray","componentCount":3,"values":[1,2]}]})"},
      {"vertex count mismatch",
       R"({"objects":[{"type":"VertexArray","componentCount":2,"vertexCount":3,"values":[1,2]}]})"},
      {"keyframe width", R"({"objects":[{"type":"KeyframeSequence","componentCount":2,
          "keyframes":[{"time":0,"value":[1]}]}]})"},
      {"bias width", R"({"objects":[{"type":"KeyframeSequence","encoding":2,"bias":[0,0],"scale":[1,1],
          "keyframes":[{"time":0,"value":[1]}]}]})"},
      {"enum name", R"({"objects":[{"type":"CompositingMode","blending":"SOMETIMES"}]})"},
      {"byte range", R"({"objects":[{"type":"Group","alphaFactor":300}]})"},
      {"not json", R"({"objects":[)"},
      {"section order", R"({"objects":[{"type":"Group"}],"sections":[{"first":0},{"first":1},{"first":0}]})"},
  };
  for (const Case& c : cases) {
    Document doc;
    std::string error;
    std::vector<uint8_t> out;
    // A case may be refused by either step. The writer runs only on a description that parsed, so
    // the message comes from the step that failed.
    const bool ok = documentFromJsonText(c.json, doc, &error) && writeDocument(doc, out, &error);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // More than 16 bits of vertices cannot be written.
  Document big;
  VertexArrayData va;
  va.componentCount = 2;
  // Two components per vertex make this 65536 vertices, one more than a 16-bit count can hold.
  va.ints.assign(2 * 65536, 0);
  big.add(va);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(writeDocument(big, out, &error));
}

TEST(M3GWriterFormat, DamagedFilesAreRejectedByTheFormatReader) {
  const std::vector<uint8_t> bytes = written(sampleSceneDocument());
  FileLayout layout;
  ASSERT_TRUE(readLayout(bytes.data(), bytes.size(), layout, nullptr));
  std::vector<size_t> boundaries;
  // Offset plus total length is the first byte after a section, so a cut there leaves whole
  // sections only.
  for (const SectionInfo& s : layout.sections) boundaries.push_back(s.offset + s.totalLength);

  // Every cut fails except those at the end of a section.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Cuts at 0 and at 12, the bare identifier, are in the range and are not boundaries, so a file
    // needs at least its header section. The full length is not tried, as the loop stops one short
    // of it.
    FileLayout l;
    const bool ok = readLayout(bytes.data(), cut, l, nullptr);
    const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
    EXPECT_EQ(ok, atBoundary) << "cut at " << cut;
  }

  // A flipped byte anywhere inside a section breaks its checksum.
  for (size_t at : {layout.sections[1].offset + 20, layout.sections[3].offset + 30}) {
    std::vector<uint8_t> bad = bytes;
    // One flipped bit moves the byte sum by 64, which cannot vanish modulo 65521, so the checksum
    // is certain to differ. Both offsets lie past the 9 bytes that open a section, which leaves
    // the lengths intact and makes the checksum the thing reported.
    bad[at] ^= 0x40;
    FileLayout l;
    std::string error;
    EXPECT_FALSE(readLayout(bad.data(), bad.size(), l, &error));
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
  }
}

TEST(M3GWriterFormat, HandMadeDamageIsNamed) {
  // Puts a valid, uncompressed header section before the given objects. Lengths and checksums are
  // made by appendSection from the bytes it receives, so damage placed in the objects beforehand
  // does not also break the framing.
  auto fileWith = [](uint8_t scheme, const std::vector<uint8_t>& objects) {
    std::vector<uint8_t> file(std::begin(kFileIdentifier), std::end(kFileIdentifier));
    std::vector<uint8_t> head;
    appendObjectRecord(head, kHeader, encodeHeader(HeaderData{}));
    appendSection(file, 0, head);
    appendSection(file, scheme, objects);
    return file;
  };
  std::vector<uint8_t> group;
  {
    ByteWriter w;
    w.u32(0).u32(0).u32(0);                    // Object3D part
    w.u8(0).u8(0);                             // no transforms
    // The rest of the node is well formed, so the child reference is the only thing left to
    // refuse.
    w.u8(1).u8(1).u8(255).i32(-1).u8(0);       // node part
    w.u32(1).u32(2);                           // one child: index 2, which is this group itself
    appendObjectRecord(group, kGroup, w.bytes);
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* message;
  };
  std::vector<uint8_t> longObject;
  appendObjectRecord(longObject, kGroup, {1, 2, 3});
  // Byte 0 is the type and bytes 1 to 4 the length, low byte first. The change is made before the
  // section is built, so the section's own length and checksum are right and only the object
  // overruns.
  longObject[1] = 9;  // claims 9 data bytes, holds 3
  std::vector<uint8_t> wrongId = fileWith(0, {});
  // The identifier is outside every checksum, so this change can only be noticed by comparing the
  // identifier itself.
  wrongId[7] = 0xBA;
  // A compressed section whose stated uncompressed length is wrong (checksum refreshed).
  std::vector<uint8_t> badZlib = fileWith(1, group);
  {
    // The header section starts at byte 12 with its compression byte, and its total length follows
    // at 13. Adding that length gives the start of the second section.
    const size_t section = 12 + le32At(badZlib, 13);
    // Offset 5 is the low byte of the uncompressed length, after the compression byte and the
    // total length. The group record is 35 bytes, so it now claims 36 and no carry is needed.
    badZlib[section + 5] += 1;
    const uint32_t total = le32At(badZlib, section + 1);
    // Without a new sum the file would be refused for its checksum, and the mismatch found while
    // inflating would not be reached.
    const uint32_t sum = plainAdler32(badZlib.data() + section, total - 4);
    for (int i = 0; i < 4; ++i) badZlib[section + total - 4 + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  Case cases[] = {
      {"wrong identifier", wrongId, "identifier"},
      {"object longer than its section", fileWith(0, longObject), "longer"},
      {"self reference", fileWith(0, group), "earlier"},
      {"unknown compression", fileWith(7, group), "compression"},
      {"bad compressed length", badZlib, "inflate"},
  };
  for (const Case& c : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(decodeDocument(c.file.data(), c.file.size(), doc, &error)) << c.what;
    // The message is checked as well as the refusal, so a case cannot pass by failing for some
    // other reason.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(M3GWriterFormat, FileFromARealExporterDecodes) {
  const std::filesystem::path file = std::filesystem::path(ZIBS_M3G_TESTDATA) / "blender-simple.m3g";
  // A checkout without the shared data skips the test instead of failing it.
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared test data at " << file;
  const std::vector<uint8_t> bytes = readBytes(file);
  Document doc;
  std::string error;
  ASSERT_TRUE(decodeDocument(bytes.data(), bytes.size(), doc, &error)) << error;
  EXPECT_EQ(doc.header.authoringField, "Blender M3G Export");
  EXPECT_EQ(doc.header.totalFileSize, bytes.size());
  std::vector<uint8_t> types;
  for (const Record& r : doc.objects) types.push_back(objectType(r.data));
  // A position in this list is the Ref used below: the mesh, type 14, is at 9, its vertex buffer,
  // type 21, at 4, and the camera, type 5, at 0.
  EXPECT_EQ(types, (std::vector<uint8_t>{5, 4, 20, 20, 21, 11, 8, 13, 3, 14, 12, 22}));

  const auto* world = doc.get<WorldData>(11);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->children, (std::vector<Ref>{9, 10, 0}));
  // Ref 0 is the first object, a real camera, not an empty reference.
  EXPECT_EQ(world->activeCamera, 0);
  EXPECT_EQ(world->background, 1);
  const auto* mesh = doc.get<MeshData>(9);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertexBuffer, 4);
  ASSERT_EQ(mesh->submeshes.size(), 1u);
  EXPECT_EQ(mesh->submeshes[0], (Submesh{5, 8}));
  const auto* vb = doc.get<VertexBufferData>(4);
  EXPECT_EQ(vb->positions, 2);
  EXPECT_EQ(vb->normals, 3);
  EXPECT_EQ(doc.get<VertexArrayData>(2)->vertexCount, 24);
  const auto* strips = doc.get<TriangleStripArrayData>(5);
  // With 24 vertices each index would fit a byte, yet the exporter stored 32-bit ones. Writing
  // must keep the encoding that was read, or the byte comparison at the end would fail.
  EXPECT_EQ(strips->encoding, 128);
  // Parentheses matter: this is six strips of length 4, where braces would make the two elements 6
  // and 4. Six strips of four account for the 24 vertices.
  EXPECT_EQ(strips->stripLengths, (std::vector<uint32_t>(6, 4)));
  const auto* cam = doc.get<CameraData>(0);
  EXPECT_EQ(cam->projectionType, 50);
  EXPECT_FLOAT_EQ(cam->fovy, 60.0f);
  EXPECT_TRUE(cam->hasGeneralTransform);
  // Decoded and written again, the file comes out byte for byte.
  EXPECT_EQ(written(doc), bytes);
}

TEST(M3GWriterFormat, ModelSourcesOfTheSampleBundleWrite) {
  const std::filesystem::path folder(ZIBS_CONTENT_MODELS);
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // zibgen.json describes what the model generator writes; it is not a model source.
    if (entry.path().extension() != ".json" || entry.path().filename() == "zibgen.json") continue;
    ++count;
    std::ifstream in(entry.path());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Document doc;
    std::string error;
    ASSERT_TRUE(documentFromJsonText(text, doc, &error)) << entry.path() << ": " << error;
    const std::vector<uint8_t> bytes = written(doc);
    Document back;
    EXPECT_TRUE(decodeDocument(bytes.data(), bytes.size(), back, &error)) << entry.path() << ": " << error;
    EXPECT_EQ(back.objects.size(), doc.objects.size());
  }
  // An empty folder, or one with only zibgen.json, would otherwise pass without testing anything.
  EXPECT_GT(count, 0u);
}
