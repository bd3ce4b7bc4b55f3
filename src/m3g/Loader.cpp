/*
 * Reads a binary M3G model file into objects and returns those that no other object has claimed.
 * parseFile checks the identifier and walks the sections, parseSection checks length and checksum,
 * and parseObject gives each object a bounded Reader and a parser chosen by type. Objects are
 * numbered from 1 in file order and may refer just to earlier ones. Errors come in two kinds: r.ok
 * turns false when an object runs out of bytes, and fail() latches failed_ for bad content. Either
 * one refuses the whole file, so parsers may return a half-filled object.
 */
#include "m3g/Loader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/foundation/Log.h"
#include "m3g/Adler32.h"
#include "m3g/Animation.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/IndexBuffer.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"

namespace midp {

namespace {

constexpr uint8_t kLoaderFileIdentifier[12] = {0xAB, 0x4A, 0x53, 0x52, 0x31, 0x38,
                                               0x34, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
// One scheme byte and two 4-byte lengths stand before the objects, a 4-byte checksum behind them:
// 1 + 8 + 4 = 13. A section of total length 40 therefore holds 27 object bytes, at offsets 9 to
// 35.
constexpr size_t kLoaderSectionFraming = 13;  // scheme, two lengths, checksum
#ifdef ZIBS_FUZZING
constexpr bool kLoaderFuzzing = true;
#else
constexpr bool kLoaderFuzzing = false;
#endif

// Each byte is widened to unsigned before its shift, since a top byte of 128 or more would not fit
// a signed int after << 24. The bytes 10 02 00 00 (hex) give 0x210. Reading bytewise also needs no
// alignment and works on either byte order.
uint32_t loaderLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The objects of the file's sections, counted from their lengths alone (up to the first
// length that does not fit), for the room of the index tables. The parse checks every
// length again.
size_t loaderCountObjects(const uint8_t* data, size_t size, size_t pos) {
  size_t count = 0;
  while (size - pos >= kLoaderSectionFraming) {
    const uint32_t totalLength = loaderLE32(data + pos + 1);
    // A total length below the framing would make objectBytes wrap to a huge number, and a length
    // of 0 would leave pos where it is and loop forever.
    if (totalLength < kLoaderSectionFraming || totalLength > size - pos) break;
    const uint8_t* objects = data + pos + 9;
    const size_t objectBytes = totalLength - kLoaderSectionFraming;
    size_t op = 0;
    // An object takes at least 5 bytes, its type and a 4-byte length. As the length is compared
    // with what is left before op moves, op never passes objectBytes and the subtraction cannot
    // wrap.
    while (objectBytes - op >= 5) {
      const uint32_t length = loaderLE32(objects + op + 1);
      if (length > objectBytes - op - 5) break;
      op += 5 + static_cast<size_t>(length);
      ++count;
    }
    pos += totalLength;
  }
  return count;
}

// Names for the failure messages. Type numbers without a name of their own give "object", which is
// why readReference prints the number as well.
const char* loaderTypeName(uint8_t type) {
  switch (type) {
    case 0: return "header";
    case 1: return "animation controller";
    case 2: return "animation track";
    case 3: return "appearance";
    case 5: return "camera";
    case 6: return "compositing mode";
    case 8: return "polygon mode";
    case 9: return "group";
    case 10: return "image";
    case 11: return "triangle strip array";
    case 14: return "mesh";
    case 16: return "skinned mesh";
    case 17: return "texture";
    case 19: return "keyframe sequence";
    case 20: return "vertex array";
    case 21: return "vertex buffer";
    case 22: return "world";
    default: return "object";
  }
}

// Bytes of level-0 source data per pixel for the uncompressed formats.
int32_t loaderSourceBytesPerPixel(int32_t format) {
  // A result of 0 means that no size per pixel is known here. parseImage2D then skips its exact
  // size test and relies on setPixels to refuse data that is too short.
  switch (format) {
    case Image2D::ALPHA:
    case Image2D::LUMINANCE: return 1;
    case Image2D::LUMINANCE_ALPHA:
    case Image2D::RGBA5551:
    case Image2D::RGBA4444: return 2;
    case Image2D::RGB:
    case Image2D::RGB565: return 3;  // 5-6-5 images are built from RGB bytes
    case Image2D::RGBA: return 4;
    default: return 0;
  }
}

// Whether an object the loader made, of the given type number, is a T. The loader makes
// one class per type number, so the number decides it without a run-time type lookup.
template <class T>
bool loaderTypeIs(int32_t type);
// The template above has no general body, so readReference with a class that has no entry in this
// list fails to build instead of accepting a wrong object.
#define ZIBS_LOADER_TYPE_IS(T, test)                \
  template <>                                       \
  bool loaderTypeIs<T>(int32_t type) {              \
    return test;                                    \
  }
// A base class has to list each derived type the loader can make, as Node and Group do. When a new
// type becomes loadable, its number must be added to its bases here too, or references to it
// through a base are refused.
ZIBS_LOADER_TYPE_IS(AnimationController, type == Object3D::TYPE_ANIMATION_CONTROLLER)
ZIBS_LOADER_TYPE_IS(AnimationTrack, type == Object3D::TYPE_ANIMATION_TRACK)
ZIBS_LOADER_TYPE_IS(Appearance, type == Object3D::TYPE_APPEARANCE)
ZIBS_LOADER_TYPE_IS(Background, type == Object3D::TYPE_BACKGROUND)
ZIBS_LOADER_TYPE_IS(Camera, type == Object3D::TYPE_CAMERA)
ZIBS_LOADER_TYPE_IS(CompositingMode, type == Object3D::TYPE_COMPOSITING_MODE)
ZIBS_LOADER_TYPE_IS(Fog, type == Object3D::TYPE_FOG)
ZIBS_LOADER_TYPE_IS(Group, type == Object3D::TYPE_GROUP || type == Object3D::TYPE_WORLD)
ZIBS_LOADER_TYPE_IS(Image2D, type == Object3D::TYPE_IMAGE2D)
ZIBS_LOADER_TYPE_IS(IndexBuffer, type == Object3D::TYPE_TRIANGLE_STRIP_ARRAY || type == Object3D::TYPE_INDEX_BUFFER)
ZIBS_LOADER_TYPE_IS(KeyframeSequence, type == Object3D::TYPE_KEYFRAME_SEQUENCE)
ZIBS_LOADER_TYPE_IS(Node, type == Object3D::TYPE_CAMERA || type == Object3D::TYPE_GROUP || type == Object3D::TYPE_MESH ||
                              type == Object3D::TYPE_SKINNED_MESH || type == Object3D::TYPE_WORLD)
ZIBS_LOADER_TYPE_IS(PolygonMode, type == Object3D::TYPE_POLYGON_MODE)
ZIBS_LOADER_TYPE_IS(Texture2D, type == Object3D::TYPE_TEXTURE2D)
ZIBS_LOADER_TYPE_IS(VertexArray, type == Object3D::TYPE_VERTEX_ARRAY)
ZIBS_LOADER_TYPE_IS(VertexBuffer, type == Object3D::TYPE_VERTEX_BUFFER)
#undef ZIBS_LOADER_TYPE_IS

// Finite: the exponent bits are not all set (a test without branches, so that a loop of
// them vectorises).
bool loaderIsFinite(float v) { return (std::bit_cast<uint32_t>(v) & 0x7F800000u) != 0x7F800000u; }

// Decodes keyframes of a time and `components` values each: little-endian floats, or 8-
// or 16-bit steps between a bias and a scale per component. Times run forward from 0;
// an earlier or negative one is taken as its predecessor's, so the segment lengths of the
// sampler stay within its integers. kComponents > 0 gives the loops a fixed length.
template <uint32_t kComponents, class Value = float>
void loaderDecodeKeyframes(const uint8_t* src, uint32_t keyframes, uint32_t components, int32_t* times,
                           float* values, const float* bias, const float* scale) {
  const uint32_t n = kComponents > 0 ? kComponents : components;
  // The distance from one keyframe to the next in the file, time included: three floats give 4 +
  // 12 = 16 bytes, three 8-bit values 4 + 3 = 7. The caller must have checked that keyframes times
  // this stride fits the source.
  const size_t stride = 4 + sizeof(Value) * n;
  int32_t previousTime = 0;
  for (uint32_t i = 0; i < keyframes; ++i, src += stride, values += n) {
    // File times 0, 40, 30, 50 come out as 0, 40, 40, 50. A time above the signed range turns
    // negative in the cast and is likewise replaced by the previous one.
    const int32_t time = std::max(static_cast<int32_t>(loaderLE32(src)), previousTime);
    previousTime = time;
    times[i] = time;
    const uint8_t* p = src + 4;
    for (uint32_t c = 0; c < n; ++c) {
      if constexpr (std::is_same_v<Value, float>) {
        values[c] = std::bit_cast<float>(loaderLE32(p + 4 * c));
      } else if constexpr (std::is_same_v<Value, uint16_t>) {
        // The factor is 1/65535, so a raw 0 gives the bias and a raw 65535 gives bias + scale.
        // With bias -1 and scale 2, raw 32768 lands close to 0. Both quantised branches index bias
        // and scale by component, so the caller must keep the count within those tables.
        values[c] = bias[c] + scale[c] * (static_cast<float>(p[2 * c] | p[2 * c + 1] << 8) * 1.5259022e-5f);
      } else {
        values[c] = bias[c] + scale[c] * (static_cast<float>(p[c]) / 255.0f);
      }
    }
  }
}

// Whether every value is finite, four at a time where SSE2 is there.
bool loaderAllFinite(const float* v, size_t n) {
  size_t j = 0;
#if defined(__SSE2__)
  // Infinities and NaNs are the floats whose exponent bits are all set. Masking with this pattern
  // and comparing the result with it marks both kinds at once, whatever their sign or mantissa.
  const __m128i exponent = _mm_set1_epi32(0x7F800000);
  __m128i notFinite = _mm_setzero_si128();
  for (; j + 4 <= n; j += 4) {
    const __m128i bits = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j)), exponent);
    // Hits are gathered with OR and tested once after the loop, which keeps a branch out of it. Of
    // 10 values, 8 go through here in two rounds.
    notFinite = _mm_or_si128(notFinite, _mm_cmpeq_epi32(bits, exponent));
  }
  if (_mm_movemask_epi8(notFinite) != 0) return false;
#endif
  bool finite = true;
  // Takes the remainder of up to three values, or all of them without SSE2. An empty table counts
  // as finite.
  for (; j < n; ++j) finite &= loaderIsFinite(v[j]);
  return finite;
}

// Values the objects keep in 16.16 fixed point must be finite and within its range.
bool loaderFitsFixed(float v) { return std::isfinite(v) && std::fabs(v) < 32767.0f; }

}  // namespace

// ---- reader

bool Loader::Reader::fits(uint64_t count, uint64_t width) {
  // Asks whether count items of width bytes are still there, without consuming them. Dividing the
  // rest avoids the overflow that count * width could have: with 12 bytes left and a width of 4, a
  // count of 3 passes and 4 fails. A failure clears ok, and later calls then fail too. Parsers
  // call this before they loop over or allocate for a count taken from the file.
  if (!ok) return false;
  if (width != 0 && count > (size - pos) / width) {
    ok = false;
    return false;
  }
  return true;
}

// ---- entry points

Loader::Objects Loader::load(InputStream* stream) {
  if (!stream) return Objects();
  std::vector<uint8_t> bytes;
  unsigned char chunk[16384];
  for (;;) {
    const int32_t n = stream->read(chunk, static_cast<int32_t>(sizeof chunk));
    // End of stream and a read error both end the loop. If data is missing because of it, the
    // length checks of the parse find out.
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Tested after each chunk is appended, so the buffer passes the limit by at most one chunk
    // before the file is refused.
    if (bytes.size() > kMaxFileBytes) {
      ZLOG_WARN("Loader: model file larger than %zu bytes refused", kMaxFileBytes);
      return Objects();
    }
  }
  Loader loader;
  if (!loader.parseFile(bytes.data(), bytes.size())) return Objects();
  stream->close();
  return loader.takeRoots();
}

Loader::Objects Loader::load(const uint8_t* data, size_t size) {
  Loader loader;
  // A null pointer becomes an empty file, which parseFile turns down by its size before it touches
  // the data.
  if (!data) size = 0;
  if (!loader.parseFile(data, size)) return Objects();
  return loader.takeRoots();
}

Loader::Objects Loader::takeRoots() {
  // Slot 0 is the null reference and is passed over; slots of skipped objects hold null and are
  // not counted either. If a file holds the header as 1, a camera as 2 and a group with that
  // camera as child as 3, the one root is object 3. The roots are counted first to size the
  // result, and keep their file order.
  int32_t roots = 0;
  for (size_t i = 1; i < objects_.size(); ++i)
    if (objects_[i] && !referenced_[i]) ++roots;
  Objects out(roots);
  int32_t k = 0;
  // Moved: the table's references become the roots' own.
  for (size_t i = 1; i < objects_.size(); ++i)
    if (objects_[i] && !referenced_[i]) out[k++] = std::move(objects_[i]);
  return out;
}

void Loader::fail(const char* format, ...) {
  // The first failure is the one logged; those that follow are usually its consequences. fail()
  // does not stop the parser that calls it, so the caller has to return or test failed_ before it
  // goes on.
  if (failed_) return;
  failed_ = true;
  // vsnprintf cuts a longer message to 255 characters and still terminates it.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ZLOG_WARN("Loader: damaged model file: %s", text);
}

// ---- file, sections, objects

bool Loader::parseFile(const uint8_t* data, size_t size) {
  // The size is tested first, so that memcmp never reads past a short or empty buffer.
  if (size < sizeof kLoaderFileIdentifier || std::memcmp(data, kLoaderFileIdentifier, sizeof kLoaderFileIdentifier)) {
    ZLOG_WARN("Loader: not a model file (no file identifier)");
    return false;
  }
  size_t pos = sizeof kLoaderFileIdentifier;
  // A damaged file may count many more objects than it holds: beyond this the tables grow.
  const size_t expected = 1 + std::min<size_t>(loaderCountObjects(data, size, pos), 65536);
  objects_.reserve(expected);
  referenced_.reserve(expected);
  depth_.reserve(expected);
  // Index 0 in a file means "no object". Giving it a null slot lets a reference index the table
  // directly, and marking it as referenced with depth 0 keeps the three tables the same length.
  objects_.assign(1, nullptr);
  referenced_.assign(1, 1);
  depth_.assign(1, 0);
  // parseSection moves pos past one whole section of at least 13 bytes, or fails, so the loop
  // always ends.
  while (pos < size) {
    if (!parseSection(data, size, pos)) {
      objects_.clear();
      referenced_.clear();
      return false;
    }
  }
  // The data ended between two sections. A file cut at a section boundary would load
  // as a silent subset; the header states how long the file is.
  if (objects_.size() == 1) {
    fail("the file holds no objects, not even its header");
    objects_.clear();
    referenced_.clear();
    return false;
  }
  // A stated size smaller than the data is accepted; just a file shorter than its header says is
  // refused. While no size has been read the value is negative, and the test passes.
  if (statedFileSize_ > static_cast<int64_t>(size)) {
    fail("the file ends after %zu bytes, its header states %lld", size, static_cast<long long>(statedFileSize_));
    objects_.clear();
    referenced_.clear();
    return false;
  }
  return true;
}

bool Loader::parseSection(const uint8_t* data, size_t size, size_t& pos) {
  const size_t start = pos;
  if (size - pos < kLoaderSectionFraming) {
    fail("section at byte %zu is cut short", start);
    return false;
  }
  const uint8_t scheme = data[pos];
  const uint32_t totalLength = loaderLE32(data + pos + 1);
  // The uncompressed length (pos + 5) is not used.
  if (totalLength < kLoaderSectionFraming || totalLength > size - pos) {
    fail("section at byte %zu has length %u, which does not fit the %zu bytes left", start, totalLength, size - pos);
    return false;
  }
  // A damaged model would otherwise load with changed geometry or pictures and no word. The
  // checksum is Adler-32 of every byte of the section before it.
  // (The fuzzing build leaves it out, so that changed inputs reach the parsers behind it.)
  const uint32_t stored = loaderLE32(data + pos + totalLength - 4);
  if (!kLoaderFuzzing && stored != checksumAdler32(data + pos, totalLength - 4)) {
    fail("section at byte %zu does not match its checksum", start);
    return false;
  }
  // Looked at after the checksum, so that a damaged scheme byte is reported as damage and not as
  // an unsupported compression.
  if (scheme != 0) {
    fail("section at byte %zu is compressed (scheme %u), which is not supported", start, scheme);
    return false;
  }
  const uint8_t* objects = data + pos + 9;
  const size_t objectBytes = totalLength - kLoaderSectionFraming;
  size_t op = 0;
  // Objects may not run over the end of their section, but their numbering goes on from one
  // section to the next, because objects_ is shared by the whole file.
  while (op < objectBytes) {
    if (!parseObject(objects, objectBytes, op)) return false;
  }
  pos += totalLength;
  return true;
}

bool Loader::parseObject(const uint8_t* objects, size_t size, size_t& pos) {
  // The slot this object will take once it is parsed. Messages use it, and as the object is not in
  // the table yet, it cannot refer to itself.
  currentIndex_ = static_cast<uint32_t>(objects_.size());
  if (size - pos < 5) {
    fail("object %u is cut short", currentIndex_);
    return false;
  }
  currentType_ = objects[pos];
  const uint32_t length = loaderLE32(objects + pos + 1);
  // The 5 bytes of type and length were checked above, so this subtraction cannot wrap. Adding 5
  // to the length instead could overflow for values near the 32-bit limit.
  if (length > size - pos - 5) {
    fail("object %u (%s) has length %u, past the end of its section", currentIndex_, loaderTypeName(currentType_),
         length);
    return false;
  }
  if (currentIndex_ == 1 && currentType_ != 0) {
    fail("the first object is a %s, not the header", loaderTypeName(currentType_));
    return false;
  }
  // The reader sees the bytes of this object alone, so a parser that asks for too much runs dry
  // here instead of reading into the next object.
  Reader r{objects + pos + 5, length};
  // A leaf has depth 1. deepen() raises the value while children are read, and the result is
  // stored below for the parents that come later in the file.
  currentDepth_ = 1;
  ReferenceCountedPointer<Object3D> obj = parseByType(currentType_, r);
  // Asked before r.ok, because several failures clear r.ok as well: the message already logged is
  // more exact than "shorter than its fields".
  if (failed_) return false;
  if (!r.ok) {
    fail("object %u (%s) is shorter than its fields", currentIndex_, loaderTypeName(currentType_));
    return false;
  }
  // Bytes a parser does not consume are dropped.
  objects_.push_back(std::move(obj));
  // The three tables grow together by one entry per object. Null results of the header and of
  // skipped types are stored too; leaving them out would shift the index of each object after
  // them.
  referenced_.push_back(0);
  depth_.push_back(currentDepth_);
  pos += 5 + static_cast<size_t>(length);
  return true;
}

ReferenceCountedPointer<Object3D> Loader::parseByType(uint8_t type, Reader& r) {
  // A type without a parser is no error. Its null keeps the numbering intact, and later references
  // to it read as null, so callers have to expect a missing object even where the file names one.
  switch (type) {
    case 0: return parseHeader(r);
    case 1: return parseAnimationController(r);
    case 2: return parseAnimationTrack(r);
    case 3: return parseAppearance(r);
    case 5: return parseCamera(r);
    case 6: return parseCompositingMode(r);
    case 8: return parsePolygonMode(r);
    case 9: return parseGroup(r);
    case 10: return parseImage2D(r);
    case 11: return parseTriangleStripArray(r);
    case 14: return parseMesh(r);
    case 16: return parseSkinnedMesh(r);
    case 17: return parseTexture2D(r);
    case 19: return parseKeyframeSequence(r);
    case 20: return parseVertexArray(r);
    case 21: return parseVertexBuffer(r);
    case 22: return parseWorld(r);
    default: return nullptr;  // backgrounds, fog, lights, materials, sprites, morphing meshes, external references
  }
}

// ---- references

Object3D* Loader::readObjectReference(Reader& r, bool counted) {
  const uint32_t index = r.readUInt32();
  if (!r.ok || failed_) return nullptr;
  // Just earlier objects can be named: while object 5 is parsed the table has 5 slots, and indices
  // 0 to 4 pass. As references always point backwards, the objects of a file cannot form a
  // reference cycle.
  if (index >= objects_.size()) {
    fail("object %u (%s) refers to index %u; only %zu objects precede it", currentIndex_,
         loaderTypeName(currentType_), index, objects_.size() - 1);
    r.ok = false;  // nothing more is read from this object
    return nullptr;
  }
  // Marks the target as claimed, so that takeRoots leaves it out. Callers pass false for
  // references that are read but give the target no owner.
  if (counted) referenced_[index] = 1;
  // deepen() takes the depth of its child from this index, so it has to run before the next
  // reference is read.
  lastReference_ = index;
  return objects_[index].get();
}

template <class T>
T* Loader::readReference(Reader& r, const char* what) {
  // Null comes back in three cases: the file says "none", the object was of a skipped type, or
  // something failed. The last one shows in failed_ or r.ok alone, and callers check those before
  // they take null for "none".
  Object3D* obj = readObjectReference(r);
  if (!obj) return nullptr;
  const int32_t type = obj->getType();
  if (!loaderTypeIs<T>(type)) {
    fail("object %u (%s): its %s names a %s (type %d)", currentIndex_, loaderTypeName(currentType_), what,
         loaderTypeName(static_cast<uint8_t>(type)), type);
    return nullptr;
  }
  // The type test above is what makes this unchecked cast valid. The pointer is borrowed: the
  // loader's table still holds the object.
  return static_cast<T*>(obj);
}

bool Loader::adopt(Node* node, const char* what) {
  // Only tests, it does not attach anything. A node with two parents would break the tree, so a
  // file that hands one node to a second group or skinned mesh is refused. A missing node passes.
  if (!node) return true;
  if (node->getParent()) {
    fail("object %u (%s): its %s already has a parent", currentIndex_, loaderTypeName(currentType_), what);
    return false;
  }
  return true;
}

bool Loader::deepen() {
  // The node is one level deeper than its deepest child. After a camera (depth 1) and a group of
  // depth 3, the value is 4. The cap limits how deep a recursive walk over the loaded tree can go.
  currentDepth_ = std::max(currentDepth_, depth_[lastReference_] + 1);
  if (currentDepth_ > kMaxTreeDepth) {
    fail("object %u (%s): the tree below it is more than %u levels deep", currentIndex_, loaderTypeName(currentType_),
         kMaxTreeDepth);
    return false;
  }
  return true;
}

bool Loader::checkSubmeshes(Mesh* mesh) {
  VertexBuffer* vb = mesh->getVertexBuffer();
  // Without a vertex buffer the count is 0, so a submesh that uses even one vertex fails.
  const int64_t vertices = vb ? vb->getVertexCount() : 0;
  for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
    IndexBuffer* ib = mesh->getIndexBuffer(i);
    if (!ib) continue;
    const array<uint16_t>& lengths = ib->getStripLengths();
    int64_t stripVertices = 0;
    // Summed in 64 bits, since many strips of up to 65535 vertices could overflow a 32-bit total.
    for (int32_t s = 0; s < lengths.length; ++s) stripVertices += lengths[s];
    bool fitsMesh = true;
    if (ib->isImplicit()) {
      // Implicit strips use consecutive vertices. Strips of 4 and 6 from first index 10 use
      // vertices 10 to 19, so at least 20 are needed.
      fitsMesh = ib->getFirstIndex() + stripVertices <= vertices;
    } else {
      const array<uint16_t>& indices = ib->getIndexArray();
      // Explicit strips use up the index table in order, so their total length must not exceed it.
      // After that each index is compared with the vertex count, including those no strip reaches,
      // and the loop stops at the first bad one.
      fitsMesh = stripVertices <= indices.length;
      for (int32_t k = 0; fitsMesh && k < indices.length; ++k) fitsMesh = indices[k] < vertices;
    }
    if (!fitsMesh) {
      fail("object %u (%s): submesh %d uses vertices beyond the %lld of its vertex buffer", currentIndex_,
           loaderTypeName(currentType_), i, static_cast<long long>(vertices));
      return false;
    }
  }
  return true;
}

// ---- common parts

void Loader::parseObject3D(Reader& r, Object3D* obj) {
  // These fields come first in each object type that has them, so the parsers call this before
  // reading anything of their own.
  obj->setUserID(r.readInt32());
  const uint32_t tracks = r.readUInt32();
  // A track is one 4-byte index. A parameter below takes at least 8 bytes, an id and a length, so
  // an absurd count is refused before its loop starts.
  if (!r.fits(tracks, 4)) return;
  for (uint32_t i = 0; i < tracks && r.ok && !failed_; ++i) {
    if (AnimationTrack* track = readReference<AnimationTrack>(r, "animation track")) obj->addAnimationTrack(track);
  }
  const uint32_t parameters = r.readUInt32();
  if (!r.fits(parameters, 8)) return;
  for (uint32_t i = 0; i < parameters && r.ok; ++i) {
    r.readUInt32();  // parameter id
    const uint32_t length = r.readUInt32();
    // The bytes still have to be taken, so that the next parameter is read from the right place.
    r.take(length);  // the values are not kept
  }
}

void Loader::parseTransformable(Reader& r, Transformable* obj) {
  parseObject3D(r, obj);
  if (r.readBool()) {
    // Read into locals and not inside the setter calls, because C++ does not fix the order in
    // which call arguments are evaluated. Separate declarators do run from left to right, which is
    // the order of the file.
    const float tx = r.readFloat32(), ty = r.readFloat32(), tz = r.readFloat32();
    const float sx = r.readFloat32(), sy = r.readFloat32(), sz = r.readFloat32();
    const float angle = r.readFloat32();
    const float ax = r.readFloat32(), ay = r.readFloat32(), az = r.readFloat32();
    // Nothing is set from a block that was cut short; parseObject reports it.
    if (!r.ok) return;
    if (!loaderFitsFixed(angle) || !loaderFitsFixed(ax) || !loaderFitsFixed(ay) || !loaderFitsFixed(az)) {
      fail("object %u (%s): orientation out of range", currentIndex_, loaderTypeName(currentType_));
      r.ok = false;  // nothing more is read from this object
      return;
    }
    obj->setTranslation(tx, ty, tz);
    obj->setScale(sx, sy, sz);
    obj->setOrientation(angle, ax, ay, az);
  }
  if (r.readBool()) {
    float m[16];
    for (float& v : m) v = r.readFloat32();
    if (!r.ok) return;
    Transform t;
    t.setMatrix(m);
    obj->setTransform(&t);
  }
}

void Loader::parseNode(Reader& r, Node* node) {
  parseTransformable(r, node);
  node->setRenderingEnable(r.readBool());
  node->setPickingEnable(r.readBool());
  // A byte of 255 gives 1.0 and 128 about 0.502.
  node->setAlphaFactor(static_cast<float>(r.readUInt8()) / 255.0f);
  node->setScope(r.readInt32());
  // The alignment block is read to move past it; neither the targets nor the two references are
  // stored in the node.
  if (r.readBool()) {
    r.readUInt8();  // z target
    r.readUInt8();  // y target
    // Alignment references do not take their objects out of the roots.
    readObjectReference(r, false);
    readObjectReference(r, false);
  }
}

void Loader::parseGroupPart(Reader& r, Group* group) {
  parseNode(r, group);
  const uint32_t children = r.readUInt32();
  if (!r.fits(children, 4)) return;
  // Comes after the fit test, so the room reserved is bounded by the bytes really present in the
  // object.
  group->reserveChildren(static_cast<int32_t>(children));
  for (uint32_t i = 0; i < children && r.ok && !failed_; ++i) {
    // For a child that is there, adopt() and deepen() must run right after this read, as deepen()
    // works on the last reference. If either refuses, the child is not added and the loop ends
    // through failed_.
    Node* child = readReference<Node>(r, "child");
    // Children of skipped types (lights, sprites) resolve to null and are left out.
    if (child && adopt(child, "child") && deepen()) group->addChild(child);
  }
}

void Loader::parseMeshPart(Reader& r, Mesh* mesh) {
  parseNode(r, mesh);
  mesh->setVertexBuffer(readReference<VertexBuffer>(r, "vertex buffer"));
  const uint32_t submeshes = r.readUInt32();
  // A submesh is two references of 4 bytes, an index buffer and an appearance. Either may be null,
  // and the slot is then kept empty so that the numbering of the submeshes holds.
  if (!r.fits(submeshes, 8)) return;
  mesh->setSubmeshCount(static_cast<int32_t>(submeshes));
  for (uint32_t i = 0; i < submeshes && r.ok && !failed_; ++i) {
    IndexBuffer* ib = readReference<IndexBuffer>(r, "index buffer");
    Appearance* app = readReference<Appearance>(r, "appearance");
    mesh->setIndexBuffer(static_cast<int32_t>(i), ib);
    mesh->setAppearance(static_cast<int32_t>(i), app);
  }
  // Has to wait until the vertex buffer and all index buffers are set. Skinned meshes pass through
  // here as well, so they get the same test.
  if (r.ok && !failed_) checkSubmeshes(mesh);
}

void Loader::parseIndexBuffer(Reader& r, IndexBuffer* buffer) { parseObject3D(r, buffer); }

// ---- object types

ReferenceCountedPointer<Object3D> Loader::parseHeader(Reader& r) {
  r.readUInt8();  // version major
  r.readUInt8();  // version minor
  r.readBool();   // has external references
  const uint32_t totalFileSize = r.readUInt32();
  r.readUInt32();  // approximate content size; the authoring field is not read
  // The first header's size is kept for the final length check in parseFile; a further header
  // object does not replace it. Returning null means that the header never becomes a root.
  if (r.ok && statedFileSize_ < 0) statedFileSize_ = totalFileSize;
  return nullptr;
}

ReferenceCountedPointer<Object3D> Loader::parseAnimationController(Reader& r) {
  ReferenceCountedPointer<AnimationController> c = new AnimationController();
  parseObject3D(r, c);
  const float speed = r.readFloat32();
  const float weight = r.readFloat32();
  const int32_t start = r.readInt32();
  const int32_t end = r.readInt32();
  const float sequenceTime = r.readFloat32();
  const int32_t worldTime = r.readInt32();
  // A half-read controller is returned as it is: r.ok is false, so parseObject refuses the file
  // and the object is dropped. The other parsers rely on the same rule.
  if (!r.ok) return c;
  if (!std::isfinite(speed) || !std::isfinite(weight) || !std::isfinite(sequenceTime)) {
    fail("object %u (animation controller): speed, weight or position is not finite", currentIndex_);
    return nullptr;
  }
  c->setActiveInterval(start, end);
  c->setPosition(sequenceTime, worldTime);
  c->setSpeed(speed, worldTime);
  c->setWeight(weight);
  return c;
}

ReferenceCountedPointer<Object3D> Loader::parseAnimationTrack(Reader& r) {
  ReferenceCountedPointer<AnimationTrack> t = new AnimationTrack();
  parseObject3D(r, t);
  KeyframeSequence* sequence = readReference<KeyframeSequence>(r, "keyframe sequence");
  AnimationController* controller = readReference<AnimationController>(r, "animation controller");
  const uint32_t property = r.readUInt32();
  // A missing sequence leaves the track as it was constructed, while the controller is passed on
  // even when it is null.
  if (sequence) t->setKeyframeSequence(sequence);
  t->setPropertyID(static_cast<int32_t>(property));
  t->setController(controller);
  return t;
}

ReferenceCountedPointer<Object3D> Loader::parseAppearance(Reader& r) {
  ReferenceCountedPointer<Appearance> a = new Appearance();
  parseObject3D(r, a);
  // The layer is a signed byte: 255 in the file means layer -1.
  a->setLayer(static_cast<int8_t>(r.readUInt8()));
  a->setCompositingMode(readReference<CompositingMode>(r, "compositing mode"));
  // No parser makes fog objects, so a valid reference yields null here. One that names a loaded
  // object of another type fails in readReference.
  a->setFog(readReference<Fog>(r, "fog"));
  a->setPolygonMode(readReference<PolygonMode>(r, "polygon mode"));
  a->setMaterial(readObjectReference(r));  // materials are not loaded: always null
  const uint32_t textures = r.readUInt32();
  if (!r.fits(textures, 4)) return a;
  for (uint32_t i = 0; i < textures && r.ok && !failed_; ++i) {
    Texture2D* texture = readReference<Texture2D>(r, "texture");
    // Two texture units are kept. Further references are still read, which checks them and marks
    // their textures as claimed, so those do not show up among the roots.
    if (i < 2) a->setTexture(static_cast<int32_t>(i), texture);
  }
  return a;
}

ReferenceCountedPointer<Object3D> Loader::parseCamera(Reader& r) {
  ReferenceCountedPointer<Camera> c = new Camera();
  parseNode(r, c);
  const uint8_t projection = r.readUInt8();
  // The byte decides how much follows: 16 floats for a generic matrix, otherwise 4 floats. A value
  // that is neither GENERIC nor PARALLEL is taken as a perspective projection.
  if (projection == Camera::GENERIC) {
    float m[16];
    for (float& v : m) v = r.readFloat32();
    Transform t;
    t.setMatrix(m);
    c->setGeneric(&t);
  } else {
    const float a = r.readFloat32(), b = r.readFloat32(), n = r.readFloat32(), f = r.readFloat32();
    if (projection == Camera::PARALLEL) c->setParallel(a, b, n, f);
    else c->setPerspective(a, b, n, f);
  }
  return c;
}

ReferenceCountedPointer<Object3D> Loader::parseCompositingMode(Reader& r) {
  ReferenceCountedPointer<CompositingMode> m = new CompositingMode();
  parseObject3D(r, m);
  m->setDepthTestEnable(r.readBool());
  m->setDepthWriteEnable(r.readBool());
  m->setColorWriteEnable(r.readBool());
  m->setAlphaWriteEnable(r.readBool());
  m->setBlending(r.readUInt8());
  m->setAlphaThreshold(static_cast<float>(r.readUInt8()) / 255.0f);
  const float factor = r.readFloat32();
  const float units = r.readFloat32();
  if (!r.ok) return m;
  // Tested before the setter, as an infinite or huge offset has no fixed-point form. Returning
  // null is fine because fail() already refuses the file.
  if (!loaderFitsFixed(factor) || !loaderFitsFixed(units)) {
    fail("object %u (compositing mode): depth offset out of range", currentIndex_);
    return nullptr;
  }
  m->setDepthOffset(factor, units);
  return m;
}

ReferenceCountedPointer<Object3D> Loader::parsePolygonMode(Reader& r) {
  ReferenceCountedPointer<PolygonMode> m = new PolygonMode();
  parseObject3D(r, m);
  // The mode codes are handed on as read, without a range check here.
  m->setCulling(r.readUInt8());
  m->setShading(r.readUInt8());
  m->setWinding(r.readUInt8());
  m->setTwoSidedLightingEnable(r.readBool());
  m->setLocalCameraLightingEnable(r.readBool());
  m->setPerspectiveCorrectionEnable(r.readBool());
  return m;
}

ReferenceCountedPointer<Object3D> Loader::parseGroup(Reader& r) {
  ReferenceCountedPointer<Group> g = new Group();
  parseGroupPart(r, g);
  return g;
}

ReferenceCountedPointer<Object3D> Loader::parseImage2D(Reader& r) {
  ReferenceCountedPointer<Image2D> image = new Image2D();
  parseObject3D(r, image);
  const int32_t format = r.readUInt8();
  const bool isMutable = r.readBool();
  const uint32_t width = r.readUInt32();
  const uint32_t height = r.readUInt32();
  if (!r.ok) return image;
  // Both sides are limited before anything is allocated, and a zero side is refused as well. The
  // bound also makes the casts to signed integers below possible without loss.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    fail("object %u (image): size %u x %u is not supported", currentIndex_, width, height);
    return nullptr;
  }
  // The product is formed in 64 bits because it is compared with byte counts from the file; in 32
  // bits it could wrap and match by chance.
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  // A mutable image carries no palette or pixels in the file, so its levels are allocated and
  // reading stops here.
  if (isMutable) {
    image->allocateLevels(format, static_cast<int32_t>(width), static_cast<int32_t>(height));
    return image;
  }
  const uint32_t paletteBytes = r.readUInt32();
  const uint8_t* palette = r.take(paletteBytes);
  const uint32_t pixelBytes = r.readUInt32();
  const uint8_t* pixelData = r.take(pixelBytes);
  if (!r.ok) return image;

  if (paletteBytes > 0) {
    // A palette goes with RGB or RGBA alone; 0 marks the other formats. An RGB palette of 768
    // bytes has 256 entries, the most a one-byte index can address, and 770 bytes are refused
    // because they do not divide by 3.
    const uint32_t entrySize = format == Image2D::RGBA ? 4 : format == Image2D::RGB ? 3 : 0;
    if (entrySize == 0 || paletteBytes % entrySize != 0 || paletteBytes / entrySize > 256) {
      fail("object %u (image): palette of %u bytes does not suit format %d", currentIndex_, paletteBytes, format);
      return nullptr;
    }
    // One index byte stands for each pixel, whatever the format of the palette: a 64 x 32 image
    // needs 2048 of them.
    if (pixelBytes != pixels) {
      fail("object %u (image): %u palette indices for %u x %u pixels", currentIndex_, pixelBytes, width, height);
      return nullptr;
    }
    const uint32_t entries = paletteBytes / entrySize;
    // setPalettized is given the indices without their count, so the count above and the range of
    // each index have to be checked before the call. With 16 entries, an index of 16 is the first
    // one refused.
    for (uint32_t i = 0; i < pixelBytes; ++i) {
      if (pixelData[i] >= entries) {
        fail("object %u (image): palette index %u beyond the %u entries", currentIndex_, pixelData[i], entries);
        return nullptr;
      }
    }
    image->allocateLevels(format, static_cast<int32_t>(width), static_cast<int32_t>(height));
    array<signed char> pal(static_cast<int32_t>(paletteBytes));
    std::memcpy(pal.getData(), palette, paletteBytes);
    image->setPalettized(pal, pixelData);
    return image;
  }

  const int32_t perPixel = loaderSourceBytesPerPixel(format);
  // Uncompressed data must match exactly: 64 x 32 pixels of RGB take 6144 bytes, and the same
  // number for 5-6-5. Formats with perPixel 0 pass on to setPixels, which knows their layout.
  if (perPixel > 0 && pixelBytes != pixels * static_cast<uint64_t>(perPixel)) {
    fail("object %u (image): %u pixel bytes for %u x %u pixels of format %d", currentIndex_, pixelBytes, width, height,
         format);
    return nullptr;
  }
  image->allocateLevels(format, static_cast<int32_t>(width), static_cast<int32_t>(height));
  // An unsupported format shows itself by the absence of levels after the allocation.
  if (image->getLevelsHeld() == 0) {
    fail("object %u (image): format %d is not supported", currentIndex_, format);
    return nullptr;
  }
  // Success also clears the mutable flag. The byte count is passed along so that a short source is
  // refused before it is read.
  if (!image->setPixels(pixelData, pixelBytes)) {
    fail("object %u (image): %u bytes are too few for a %u x %u image of format %d", currentIndex_, pixelBytes, width,
         height, format);
    return nullptr;
  }
  return image;
}

ReferenceCountedPointer<Object3D> Loader::parseTriangleStripArray(Reader& r) {
  ReferenceCountedPointer<TriangleStripArray> s = new TriangleStripArray();
  parseIndexBuffer(r, s);
  const uint8_t encoding = r.readUInt8();
  // Encodings 0, 1 and 2 give a first index in 4, 1 or 2 bytes and make the strips implicit. 128,
  // 129 and 130 give a counted table of explicit indices in the same three widths.
  switch (encoding) {
    case 0: {
      const uint32_t first = r.readUInt32();
      if (first > 0xFFFF) {
        fail("object %u (triangle strip array): start index %u beyond 16 bits", currentIndex_, first);
        return nullptr;
      }
      s->setFirstIndex(static_cast<int32_t>(first));
      break;
    }
    case 1: s->setFirstIndex(r.readUInt8()); break;
    case 2: s->setFirstIndex(r.readUInt16()); break;
    case 128:
    case 129:
    case 130: {
      const uint32_t count = r.readUInt32();
      const uint32_t width = encoding == 128 ? 4 : encoding == 129 ? 1 : 2;
      if (!r.fits(count, width)) return s;
      // Kept in 16 bits: wider values are cut as the index setter cuts them.
      const uint8_t* src = r.take(static_cast<size_t>(count) * width);
      array<uint16_t> indices(static_cast<int32_t>(count));
      uint16_t* out = indices.getData();
      if (width == 4) {
        // Keeps the two low bytes of the four: 0x00012345 becomes 0x2345. The cut value still has
        // to pass the range test of checkSubmeshes when a mesh uses this buffer.
        for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(src[4 * i] | src[4 * i + 1] << 8);
      } else if (width == 1) {
        for (uint32_t i = 0; i < count; ++i) out[i] = src[i];
      } else if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, src, static_cast<size_t>(count) * 2);
      } else {
        for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<uint16_t>(src[2 * i] | src[2 * i + 1] << 8);
      }
      s->setIndices(indices);
      break;
    }
    // The buffer stays explicit with an empty index table. If strip lengths follow, a mesh that
    // uses it is refused by checkSubmeshes.
    default: break;  // no index data
  }
  const uint32_t strips = r.readUInt32();
  if (!r.fits(strips, 4)) return s;
  const uint8_t* src = r.take(static_cast<size_t>(strips) * 4);
  array<uint16_t> lengths(static_cast<int32_t>(strips));
  // Lengths are 4 bytes wide in the file and lose their upper half like the indices. The strips
  // are stored as strips here; toTriangleList expands them when it is asked to.
  for (uint32_t i = 0; i < strips; ++i)
    lengths[static_cast<int32_t>(i)] = static_cast<uint16_t>(src[4 * i] | src[4 * i + 1] << 8);
  s->setStripLengths(lengths);
  return s;
}

ReferenceCountedPointer<Object3D> Loader::parseMesh(Reader& r) {
  ReferenceCountedPointer<Mesh> m = new Mesh();
  parseMeshPart(r, m);
  return m;
}

ReferenceCountedPointer<Object3D> Loader::parseSkinnedMesh(Reader& r) {
  ReferenceCountedPointer<SkinnedMesh> m = new SkinnedMesh();
  parseMeshPart(r, m);
  // The skeleton and the bones follow the mesh part, so nothing sensible can be read after a
  // failure in it.
  if (!r.ok || failed_) return m;
  Group* skeleton = readReference<Group>(r, "skeleton");
  // The skeleton hangs below the mesh like a child, so it must have no parent yet and adds to the
  // depth. deepen() relies on the skeleton being the reference read last. A missing skeleton skips
  // both tests.
  if (failed_ || (skeleton && (!adopt(skeleton, "skeleton") || !deepen()))) return nullptr;
  // The bones are counted before the skeleton binds itself as the first of them, so that
  // their tables are sized once.
  const uint32_t references = r.readUInt32();
  // A bone record is 16 bytes: the node reference, first vertex, vertex count and weight.
  const bool referencesFit = r.fits(references, 16);
  if (referencesFit)
    m->reserveBones(static_cast<int32_t>(std::min<uint32_t>(references + 1, SkinnedMesh::kMaxPaletteBones)));
  m->setSkeleton(skeleton);
  m->setBindSkeleton(true);
  if (!referencesFit) return m;
  // The bones are bound together once all are read (a mesh that fails to load is dropped
  // whole), so that their bind poses share the transforms of their common ancestors.
  thread_local std::vector<SkinnedMesh::BoneWeight> bones;
  // The vector is shared by all skinned meshes loaded on this thread and keeps its capacity.
  // Without the clear, the bones of the previous mesh would be bound to this one.
  bones.clear();
  const int64_t vertices = m->getVertexBuffer() ? m->getVertexBuffer()->getVertexCount() : 0;
  for (uint32_t i = 0; i < references && r.ok && !failed_; ++i) {
    Node* bone = readReference<Node>(r, "bone");
    const uint32_t first = r.readUInt32();
    const uint32_t count = r.readUInt32();
    const int32_t weight = r.readInt32();
    // A bone of a skipped type is left out, but its range and weight have been read by now, so the
    // next record starts at the right place.
    if (!bone || !r.ok) continue;
    // Added in 64 bits: a first vertex of 0xFFFFFFFF with a count of 2 would wrap to 1 in 32 bits
    // and pass. A range that passes is no larger than the vertex count, so the casts below lose
    // nothing.
    if (static_cast<int64_t>(first) + count > vertices) {
      fail("object %u (skinned mesh): bone range %u + %u beyond the %lld vertices", currentIndex_, first, count,
           static_cast<long long>(vertices));
      return nullptr;
    }
    bones.push_back({bone, weight, static_cast<int32_t>(first), static_cast<int32_t>(count)});
  }
  m->addTransforms(bones.data(), static_cast<int32_t>(bones.size()));
  return m;
}

ReferenceCountedPointer<Object3D> Loader::parseTexture2D(Reader& r) {
  ReferenceCountedPointer<Texture2D> t = new Texture2D();
  parseTransformable(r, t);
  t->setImage(readReference<Image2D>(r, "image"));
  const int32_t red = r.readUInt8(), green = r.readUInt8(), blue = r.readUInt8();
  // Packed as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000. The top byte stays 0.
  t->setBlendColor(red << 16 | green << 8 | blue);
  t->setBlending(r.readUInt8());
  const int32_t wrapS = r.readUInt8();
  const int32_t wrapT = r.readUInt8();
  t->setWrapping(wrapS, wrapT);
  // The level filter comes first in the file, and setFiltering takes the two in that same order.
  const int32_t levelFilter = r.readUInt8();
  const int32_t imageFilter = r.readUInt8();
  t->setFiltering(levelFilter, imageFilter);
  return t;
}

ReferenceCountedPointer<Object3D> Loader::parseKeyframeSequence(Reader& r) {
  ReferenceCountedPointer<KeyframeSequence> k = new KeyframeSequence();
  parseObject3D(r, k);
  const uint8_t interpolation = r.readUInt8();
  const uint8_t repeat = r.readUInt8();
  const uint8_t encoding = r.readUInt8();
  const uint32_t duration = r.readUInt32();
  const uint32_t first = r.readUInt32();
  const uint32_t last = r.readUInt32();
  const uint32_t components = r.readUInt32();
  const uint32_t keyframes = r.readUInt32();
  if (!r.ok) return k;
  // Encodings 1 and 2 quantise to 8 and 16 bits between a bias and a scale per
  // component; the table of both holds four components.
  if (encoding != 0 && encoding != 1 && encoding != 2) {
    fail("object %u (keyframe sequence): encoding %u is not supported", currentIndex_, encoding);
    return nullptr;
  }
  if (components > kMaxKeyframeComponents) {
    fail("object %u (keyframe sequence): %u components", currentIndex_, components);
    return nullptr;
  }
  if (encoding != 0 && components > 4) {
    fail("object %u (keyframe sequence): %u components in encoding %u, which holds at most 4", currentIndex_,
         components, encoding);
    return nullptr;
  }
  // An empty sequence has no valid range to test, so first and last are ignored for it.
  if (keyframes > 0 && (first >= keyframes || last >= keyframes)) {
    fail("object %u (keyframe sequence): valid range %u..%u outside %u keyframes", currentIndex_, first, last,
         keyframes);
    return nullptr;
  }
  const uint64_t valueBytes = encoding == 0 ? 4 : encoding == 1 ? 1 : 2;
  // Quantised keyframes are preceded by a bias and a scale float per component, 8 bytes in all for
  // each.
  const uint64_t header = encoding == 0 ? 0 : 8ull * components;
  if (!r.need(header)) return k;
  // The keyframes must fit in what the object holds, before anything is allocated.
  if ((r.size - r.pos - header) / (4 + valueBytes * components) < keyframes) {
    // The test divides so that a huge keyframe count cannot overflow a product. With 100 bytes
    // left after the header and three 16-bit components, a keyframe takes 4 + 6 = 10 bytes and up
    // to 10 keyframes pass.
    r.ok = false;
    return k;
  }
  k->setInterpolationType(interpolation);
  k->setRepeatMode(repeat);
  // The sampler works in signed times: a duration beyond them is taken as the largest.
  k->setDuration(static_cast<int32_t>(std::min<uint32_t>(duration, INT32_MAX)));
  // Gives the sequence its size, so it has to come before the valid range is set and before the
  // tables are fetched for writing.
  k->setSize(static_cast<int32_t>(keyframes), static_cast<int32_t>(components));
  k->setValidRange(static_cast<int32_t>(first), static_cast<int32_t>(last));

  // The four places match the limit of four components checked above for the quantised encodings.
  // Plain floats leave both tables unused.
  float bias[4] = {0, 0, 0, 0}, scale[4] = {0, 0, 0, 0};
  if (encoding != 0) {
    for (uint32_t c = 0; c < components; ++c) bias[c] = r.readFloat32();
    for (uint32_t c = 0; c < components; ++c) scale[c] = r.readFloat32();
  }
  // The fit was checked above: the keyframes are decoded straight from the bytes into the
  // sequence's tables.
  const size_t stride = 4 + static_cast<size_t>(valueBytes) * components;
  const uint8_t* src = r.take(static_cast<size_t>(keyframes) * stride);
  if (!src) return k;
  int32_t* times = k->keyframeTimesForWriting();
  float* values = k->keyframeValuesForWriting();
  if (encoding == 0) {
    // Three and four components get loops of a fixed length; other counts go through the general
    // version with the count taken at run time.
    switch (components) {
      case 3:
        loaderDecodeKeyframes<3>(src, keyframes, components, times, values, bias, scale);
        break;
      case 4:
        loaderDecodeKeyframes<4>(src, keyframes, components, times, values, bias, scale);
        break;
      default:
        loaderDecodeKeyframes<0>(src, keyframes, components, times, values, bias, scale);
        break;
    }
  } else if (encoding == 2) {
    loaderDecodeKeyframes<0, uint16_t>(src, keyframes, components, times, values, bias, scale);
  } else {
    loaderDecodeKeyframes<0, uint8_t>(src, keyframes, components, times, values, bias, scale);
  }
  // Checked in one pass once decoded; the first keyframe holding a value that is not
  // finite is the one named.
  const size_t valueCount = static_cast<size_t>(keyframes) * components;
  // Covers the quantised encodings too, where an infinite bias or scale would spoil the values
  // computed from it.
  if (!loaderAllFinite(values, valueCount)) {
    // The search needs no end test, since a bad value is known to exist. With three components,
    // value 7 belongs to keyframe 7 / 3 = 2, counted from 0.
    size_t j = 0;
    while (loaderIsFinite(values[j])) ++j;
    fail("object %u (keyframe sequence): keyframe %zu is not a finite value", currentIndex_, j / components);
    return nullptr;
  }
  return k;
}

ReferenceCountedPointer<Object3D> Loader::parseVertexArray(Reader& r) {
  ReferenceCountedPointer<VertexArray> a = new VertexArray();
  parseObject3D(r, a);
  const uint8_t componentType = r.readUInt8();
  const uint8_t components = r.readUInt8();
  const uint8_t encoding = r.readUInt8();
  const uint16_t vertices = r.readUInt16();
  if (!r.ok) return a;
  // Bytes per element, indexed by component type: types 2 and 5 use 2 bytes, types 3 and 4 use 4.
  // Size 0 marks a type that is not supported, and types above 5 get it as well.
  static constexpr uint32_t kElementSize[] = {0, 1, 2, 4, 4, 2};
  const uint32_t elementSize = componentType <= 5 ? kElementSize[componentType] : 0;
  if (elementSize == 0 || components < 1 || components > 4) {
    fail("object %u (vertex array): %u components of type %u are not supported", currentIndex_, components,
         componentType);
    return nullptr;
  }
  // Encoding 0 is the only one whose values the reader takes; an array of another
  // encoding would keep storage nobody wrote.
  if (encoding != 0) {
    fail("object %u (vertex array): encoding %u is not supported", currentIndex_, encoding);
    return nullptr;
  }
  // At most 65535 * 4 = 262140, so 32 bits are enough.
  const uint32_t count = static_cast<uint32_t>(vertices) * components;
  // Before setup(), so that an array whose data is missing allocates nothing.
  if (!r.fits(count, elementSize)) return a;
  a->setup(vertices, components, componentType);
  const uint8_t* src = r.take(static_cast<size_t>(count) * elementSize);
  // An array without vertices is valid: it is set up and stays empty.
  if (!src || count == 0) return a;
  // The file's little-endian elements are the table's own on a little-endian machine: one
  // block copy. Elsewhere each element is swapped into a scratch block first.
  switch (componentType) {
    case 1: a->setBytes(0, vertices, reinterpret_cast<const int8_t*>(src)); break;
    case 2:
    case 5:
      if constexpr (std::endian::native == std::endian::little) {
        a->setShorts(0, vertices, reinterpret_cast<const int16_t*>(src));
      } else {
        std::vector<int16_t> v(count);
        for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<int16_t>(src[2 * i] | src[2 * i + 1] << 8);
        a->setShorts(0, vertices, v.data());
      }
      break;
    case 3:
    case 4:
      if constexpr (std::endian::native == std::endian::little) {
        a->setFloats(0, vertices, reinterpret_cast<const float*>(src));
      } else {
        // Swapped as integers, so that a bit pattern never passes through a float before its bytes
        // are in order.
        std::vector<uint32_t> v(count);
        for (uint32_t i = 0; i < count; ++i) v[i] = loaderLE32(src + 4 * i);
        a->setFloats(0, vertices, reinterpret_cast<const float*>(v.data()));
      }
      break;
    default: break;
  }
  return a;
}

ReferenceCountedPointer<Object3D> Loader::parseVertexBuffer(Reader& r) {
  ReferenceCountedPointer<VertexBuffer> vb = new VertexBuffer();
  parseObject3D(r, vb);
  const uint32_t red = r.readUInt8(), green = r.readUInt8(), blue = r.readUInt8(), alpha = r.readUInt8();
  // Packed as 0xAARRGGBB although the file has alpha last. The parts are unsigned because an alpha
  // of 128 or more reaches the top bit.
  vb->setDefaultColor(static_cast<int32_t>(alpha << 24 | red << 16 | green << 8 | blue));
  VertexArray* positions = readReference<VertexArray>(r, "positions");
  // Every drawn buffer needs positions: without, GL would draw from whatever it last read.
  if (r.ok && !failed_ && !positions) {
    fail("object %u (vertex buffer) has no positions", currentIndex_);
    return nullptr;
  }
  float bias[3];
  for (float& b : bias) b = r.readFloat32();
  const float scale = r.readFloat32();
  vb->setPositionsRaw(positions, bias, scale);
  vb->setNormals(readReference<VertexArray>(r, "normals"));
  vb->setColors(readReference<VertexArray>(r, "colours"));
  const uint32_t units = r.readUInt32();
  // A texture unit takes 20 bytes: a 4-byte reference, three bias floats and one scale float.
  if (!r.fits(units, 20)) return vb;
  for (uint32_t i = 0; i < units && r.ok && !failed_; ++i) {
    VertexArray* coords = readReference<VertexArray>(r, "texture coordinates");
    float texBias[3];
    for (float& b : texBias) b = r.readFloat32();
    const float texScale = r.readFloat32();
    // As with textures, two units are kept. The rest are read through and their arrays count as
    // claimed.
    if (i < 2) vb->setTexCoords(static_cast<int32_t>(i), coords, texBias, texScale);
  }
  // The comparison below needs arrays that were read completely, so a failed or short buffer
  // leaves first.
  if (!r.ok || failed_) return vb;
  // The renderers read every array for the buffer's vertex count.
  const int32_t n = vb->getVertexCount();
  VertexArray* arrays[] = {vb->getPositionsRaw(nullptr), vb->getNormals(), vb->getColors(),
                           vb->getTexCoordsRaw(0, nullptr), vb->getTexCoordsRaw(1, nullptr)};
  for (VertexArray* a : arrays) {
    // Optional arrays that are absent are skipped. One with fewer vertices than the positions
    // would be read past its end, and a longer one is refused as well.
    if (a && a->getVertexCount() != n) {
      fail("object %u (vertex buffer): arrays of %d and %d vertices", currentIndex_, n, a->getVertexCount());
      return nullptr;
    }
  }
  return vb;
}

ReferenceCountedPointer<Object3D> Loader::parseWorld(Reader& r) {
  ReferenceCountedPointer<World> w = new World();
  parseGroupPart(r, w);
  // The camera is referred to and not attached, so neither adopt() nor deepen() is called; it may
  // already sit somewhere in the tree. The reference does take it out of the roots.
  w->setActiveCamera(readReference<Camera>(r, "active camera"));
  // Backgrounds have no parser, so a valid reference gives null here, as with fog.
  w->setBackground(readReference<Background>(r, "background"));
  return w;
}

}  // namespace midp
