#pragma once
// Reads model files (version 1.0 of the M3G file format) into scene objects. Model files
// also arrive inside downloaded content packs, so every file is outside input: a file
// that breaks the format anywhere (lengths past the data, references to objects not yet
// read, data shorter than its fields, counts that do not match) loads as nothing, with
// one log line, and nothing is read past the data.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "m3g/Object3D.h"
#include "runtime/InputStream.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace midp {

class Appearance;
class Group;
class IndexBuffer;
class Mesh;
class Node;
class Transformable;

class Loader {
 public:
  using Objects = array<ReferenceCountedPointer<Object3D>>;

  // The root objects of the file (those no other object of the file references), in
  // file order, each held by the array. An array without storage for a null stream, a
  // file without the identifier, or a damaged file. The stream is closed after a
  // successful read.
  static Objects load(InputStream* stream);
  static Objects load(const uint8_t* data, size_t size);

  // Sections stored with a compression scheme other than 0 are refused (their bytes are
  // never parsed as objects).
  static constexpr size_t kMaxFileBytes = 256u << 20;
  static constexpr uint32_t kMaxImageSide = 4096;
  static constexpr uint32_t kMaxKeyframeComponents = 64;
  // Deeper trees are refused: rendering, animating and freeing them walk them
  // recursively.
  static constexpr uint32_t kMaxTreeDepth = 1000;

 private:
  // Little-endian reader over one object's data; a read past the end clears ok and
  // yields zeros.
  struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool ok = true;

    // The reads are inline and one branch each: every field of every object goes
    // through them.
    bool need(uint64_t bytes) {
      if (!ok) return false;
      if (bytes > size - pos) ok = false;
      return ok;
    }
    // count elements of at least width bytes each fit in what remains.
    bool fits(uint64_t count, uint64_t width);
    [[gnu::always_inline]] const uint8_t* take(size_t bytes) {
      if (!ok || bytes > size - pos) {
        ok = false;
        return nullptr;
      }
      const uint8_t* p = data + pos;
      pos += bytes;
      return p;
    }
    [[gnu::always_inline]] uint8_t readUInt8() {
      const uint8_t* p = take(1);
      return p ? p[0] : 0;
    }
    bool readBool() { return readUInt8() != 0; }
    [[gnu::always_inline]] uint16_t readUInt16() {
      const uint8_t* p = take(2);
      return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
    }
    int16_t readInt16() { return static_cast<int16_t>(readUInt16()); }
    [[gnu::always_inline]] uint32_t readUInt32() {
      const uint8_t* p = take(4);
      return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
               : 0;
    }
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    float readFloat32() { return std::bit_cast<float>(readUInt32()); }
  };

  Loader() = default;
  bool parseFile(const uint8_t* data, size_t size);
  // The objects no other object of the file references, in file order.
  Objects takeRoots();
  bool parseSection(const uint8_t* data, size_t size, size_t& pos);
  bool parseObject(const uint8_t* objects, size_t size, size_t& pos);
  ReferenceCountedPointer<Object3D> parseByType(uint8_t type, Reader& r);

  // Common leading parts.
  void parseObject3D(Reader& r, Object3D* obj);
  void parseTransformable(Reader& r, Transformable* obj);
  void parseNode(Reader& r, Node* node);
  void parseGroupPart(Reader& r, Group* group);
  void parseMeshPart(Reader& r, Mesh* mesh);
  void parseIndexBuffer(Reader& r, IndexBuffer* buffer);

  // One parser per object type.
  ReferenceCountedPointer<Object3D> parseHeader(Reader& r);
  ReferenceCountedPointer<Object3D> parseAnimationController(Reader& r);
  ReferenceCountedPointer<Object3D> parseAnimationTrack(Reader& r);
  ReferenceCountedPointer<Object3D> parseAppearance(Reader& r);
  ReferenceCountedPointer<Object3D> parseCamera(Reader& r);
  ReferenceCountedPointer<Object3D> parseCompositingMode(Reader& r);
  ReferenceCountedPointer<Object3D> parsePolygonMode(Reader& r);
  ReferenceCountedPointer<Object3D> parseGroup(Reader& r);
  ReferenceCountedPointer<Object3D> parseImage2D(Reader& r);
  ReferenceCountedPointer<Object3D> parseTriangleStripArray(Reader& r);
  ReferenceCountedPointer<Object3D> parseMesh(Reader& r);
  ReferenceCountedPointer<Object3D> parseSkinnedMesh(Reader& r);
  ReferenceCountedPointer<Object3D> parseTexture2D(Reader& r);
  ReferenceCountedPointer<Object3D> parseKeyframeSequence(Reader& r);
  ReferenceCountedPointer<Object3D> parseVertexArray(Reader& r);
  ReferenceCountedPointer<Object3D> parseVertexBuffer(Reader& r);
  ReferenceCountedPointer<Object3D> parseWorld(Reader& r);

  // Reads an object index: 0 is null, anything at or beyond the objects read so far
  // fails the load. A counted reference takes the object out of the roots.
  Object3D* readObjectReference(Reader& r, bool counted = true);
  template <class T>
  T* readReference(Reader& r, const char* what);
  // A child or skeleton gets its parent here; a node that already has one fails the
  // load (a node has one place in the tree, and the tree walks must end).
  bool adopt(Node* node, const char* what);
  // Takes the subtree depth of the node named by the last reference into the current one.
  bool deepen();
  // Every index of every submesh names a vertex of the mesh's vertex buffer.
  bool checkSubmeshes(Mesh* mesh);

  void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::vector<ReferenceCountedPointer<Object3D>> objects_;  // index table; entry 0 is null
  std::vector<uint8_t> referenced_;
  std::vector<uint32_t> depth_;  // of each node's subtree, by index
  uint32_t lastReference_ = 0;    // index named by the last readObjectReference
  uint32_t currentDepth_ = 1;     // of the node being read
  uint32_t currentIndex_ = 0;
  uint8_t currentType_ = 0;
  int64_t statedFileSize_ = -1;
  bool failed_ = false;
};

}  // namespace midp
