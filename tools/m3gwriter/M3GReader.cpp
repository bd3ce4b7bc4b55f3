/*
 * Turns the bytes of an M3G file into a Document in two passes. readLayout walks the framing
 * first: it checks and inflates each section, then cuts the contents into object records numbered
 * across the whole file. decodeDocument then decodes the header and hands each later record to
 * decodeObjectData, which picks the data struct by type and lets visitFields drive a Decoder over
 * the record's bytes. A record's position in the object list is passed along as self, so records
 * must be decoded in file order for backward references to be checked. Each stage stops at its
 * first failure and returns false.
 */
#include "m3gwriter/M3GReader.h"

#include <zlib.h>

#include <bit>
#include <cstring>

#include "m3gwriter/M3GFields.h"

namespace m3gw {

namespace {

// Keeps the first message: a string that already holds text is left alone, so a later, vaguer
// failure cannot hide the cause. Callers must therefore pass an empty string to get a message, or
// null if they want none.
void readerError(std::string* error, const std::string& text) {
  if (error && error->empty()) *error = text;
}

// Builds the value byte by byte, so it works at any alignment and on any host byte order: 78 56 34
// 12 gives 0x12345678. The caller must have checked that four bytes are readable. Each byte is
// widened before its shift, because a top byte of 0x80 or more would not fit a signed int after
// shifting by 24.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Cursor over one record, called by visitFields with one method per kind of field. Once ok_ turns
// false it stays false and the numeric reads stop advancing, so a run of fields can be read
// without testing each one; the result counts only if ok() holds at the end. The byte vector is
// held by reference and must outlive the decoder.
class Decoder {
 public:
  Decoder(const std::vector<uint8_t>& in, Ref self, std::string* error) : in_(in), self_(self), error_(error) {}
  bool ok() const { return ok_; }
  size_t remaining() const { return in_.size() - pos_; }

  void boolean(const char* n, bool& b) {
    uint8_t v = 0;
    u8(n, v);
    b = v != 0;
  }
  void flag(const char* n, bool& b, std::initializer_list<const char*>) { boolean(n, b); }
  // The enum table is ignored, so a number without a constant name is stored as it is. When the
  // byte is missing, v keeps its old value.
  void u8(const char* n, uint8_t& v, const EnumTable* = nullptr) {
    if (need(n, 1)) v = in_[pos_++];
  }
  void i8(const char* n, int8_t& v) {
    uint8_t u = 0;
    u8(n, u);
    v = static_cast<int8_t>(u);
  }
  uint16_t get16(const char* n) {
    if (!need(n, 2)) return 0;
    uint16_t v = static_cast<uint16_t>(in_[pos_] | in_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  uint32_t get32(const char* n) {
    if (!need(n, 4)) return 0;
    uint32_t v = le32(&in_[pos_]);
    pos_ += 4;
    return v;
  }
  void u32(const char* n, uint32_t& v, const EnumTable* = nullptr) { v = get32(n); }
  // Zero-extends, so the result lies between 0 and 4294967295 and is never negative.
  void u32wide(const char* n, int64_t& v) { v = get32(n); }
  void i32(const char* n, int32_t& v) { v = static_cast<int32_t>(get32(n)); }
  void f32(const char* n, float& v) { v = std::bit_cast<float>(get32(n)); }
  void vec3(const char* n, Vec3& v) {
    for (float& f : v) f32(n, f);
  }
  void matrix(const char* n, Matrix& m) {
    for (float& f : m) f32(n, f);
  }
  // File indices count the header as 1 and reserve 0 for null, so an object's list position is its
  // index minus 2. With self at 3, indices 2 to 4 become positions 0 to 2, while 5 is the object
  // itself and is refused. Allowing only earlier objects also rules out reference cycles.
  void ref(const char* n, Ref& r) {
    const uint32_t index = get32(n);
    if (!ok_) return;
    if (index == 0) {
      r = kNull;
      return;
    }
    if (index == 1 || index - 2 >= static_cast<uint32_t>(self_)) {
      fail(std::string("field ") + n + " names index " + std::to_string(index) + ", not an earlier object");
      return;
    }
    r = static_cast<Ref>(index - 2);
  }
  void refList(const char* n, std::vector<Ref>& refs) {
    const uint32_t count = get32(n);
    // The count is checked against the remaining bytes before the vector grows, so a damaged count
    // cannot ask for a huge allocation.
    if (!ok_ || !fits(n, count, 4)) return;
    refs.assign(count, kNull);
    for (Ref& r : refs) ref(n, r);
  }
  template <class T, class F>
  void list(const char* n, std::vector<T>& items, F f) {
    const uint32_t count = get32(n);
    // The size of an element is unknown here, so one byte each serves as the lower bound; the
    // reads made by f catch a list that still runs short.
    if (!ok_ || !fits(n, count, 1)) return;
    items.assign(count, T{});
    for (T& item : items) {
      if (!ok_) return;
      f(*this, item);
    }
  }
  void bytes(const char* n, std::vector<uint8_t>& b) {
    const uint32_t count = get32(n);
    if (!ok_ || !need(n, count)) return;
    b.assign(in_.begin() + static_cast<ptrdiff_t>(pos_), in_.begin() + static_cast<ptrdiff_t>(pos_ + count));
    pos_ += count;
  }
  // Takes the text up to the next zero byte and steps past that zero, which is not stored.
  void string(const char* n, std::string& s) {
    const void* end = std::memchr(in_.data() + pos_, 0, remaining());
    if (!end) {
      fail(std::string("field ") + n + " has no terminating zero");
      return;
    }
    const size_t len = static_cast<const uint8_t*>(end) - (in_.data() + pos_);
    s.assign(reinterpret_cast<const char*>(in_.data() + pos_), len);
    pos_ += len + 1;
  }
  void color3(const char* n, uint32_t& c) {
    uint8_t r = 0, g = 0, b = 0;
    u8(n, r);
    u8(n, g);
    u8(n, b);
    c = static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
  }
  // Alpha comes last in the file but lands in the top byte: 12 34 56 80 becomes 0x80123456. color3
  // has to run first because it overwrites c.
  void color4(const char* n, uint32_t& c) {
    uint8_t a = 0;
    color3(n, c);
    u8(n, a);
    c |= static_cast<uint32_t>(a) << 24;
  }
  // Consumes everything left in the record, so it can only serve the last field.
  void rawRest(const char*, std::vector<uint8_t>& d) {
    d.assign(in_.begin() + static_cast<ptrdiff_t>(pos_), in_.end());
    pos_ = in_.size();
  }

  // Encodings 0, 1 and 2 store a single start index in 4, 1 or 2 bytes; 128, 129 and 130 store a
  // counted index list with those same widths. The strip lengths follow in either case, always as
  // 32-bit numbers.
  void stripData(TriangleStripArrayData& d) {
    uint8_t enc = 0;
    u8("encoding", enc);
    d.encoding = enc;
    d.explicitIndices = enc >= 128;
    switch (enc) {
      case 0: d.startIndex = get32("startIndex"); break;
      case 1: {
        uint8_t v = 0;
        u8("startIndex", v);
        d.startIndex = v;
        break;
      }
      case 2: d.startIndex = get16("startIndex"); break;
      case 128:
      case 129:
      case 130: {
        const uint32_t count = get32("indices");
        const size_t width = enc == 128 ? 4 : enc == 129 ? 1 : 2;
        if (!ok_ || !fits("indices", count, width)) return;
        d.indices.resize(count);
        for (uint32_t& i : d.indices) {
          if (width == 4) i = get32("indices");
          else if (width == 2) i = get16("indices");
          else {
            uint8_t v = 0;
            u8("indices", v);
            i = v;
          }
        }
        break;
      }
      default: break;
    }
    const uint32_t strips = get32("stripLengths");
    if (!ok_ || !fits("stripLengths", strips, 4)) return;
    d.stripLengths.resize(strips);
    for (uint32_t& l : d.stripLengths) l = get32("stripLengths");
  }

  // Uses componentType, componentCount and encoding from d, so these must be read before this
  // call. With a nonzero encoding only the vertex count is taken here.
  void vertexData(VertexArrayData& d) {
    d.vertexCount = get16("vertexCount");
    if (!ok_ || d.encoding != 0) return;
    const size_t count = static_cast<size_t>(d.vertexCount) * d.componentCount;
    // Bytes per component, indexed by component type; 0 marks a type without a width. Three
    // vertices of three components of type 2 need 9 values, or 18 bytes.
    static constexpr size_t kWidths[] = {0, 1, 2, 4, 4, 2};
    const size_t width = d.componentType <= 5 ? kWidths[d.componentType] : 0;
    if (width == 0 || !fits("values", count, width)) return;
    if (d.componentType == 4) {
      d.floats.resize(count);
      for (float& f : d.floats) f32("values", f);
      return;
    }
    d.ints.resize(count);
    for (int32_t& v : d.ints) {
      if (d.componentType == 1) {
        int8_t b = 0;
        i8("values", b);
        v = b;
      } else if (d.componentType == 3) {
        v = static_cast<int32_t>(get32("values"));
      } else if (d.componentType == 2) {
        // The cast through int16_t extends the sign: the bytes FF FF give -1, where the branch
        // below would give 65535.
        v = static_cast<int16_t>(get16("values"));
      } else {
        v = get16("values");  // half floats stay raw bit patterns
      }
    }
  }

  // Values are stored flat, keyframe after keyframe: with 3 components, component 1 of keyframe 2
  // sits at 2 * 3 + 1 = 7. componentCount and encoding must already be set in d.
  void keyframeData(KeyframeSequenceData& d) {
    const uint32_t count = get32("keyframeCount");
    const uint32_t n = d.componentCount;
    if (!ok_) return;
    if (d.encoding == 0) {
      // Each keyframe is a 4-byte time plus 4 bytes per component, 16 bytes for 3 components. The
      // time keeps the width above zero even without components, so the count stays bounded.
      if (!fits("keyframes", count, 4 + 4 * static_cast<size_t>(n))) return;
      d.times.resize(count);
      d.values.resize(static_cast<size_t>(count) * n);
      for (uint32_t k = 0; k < count; ++k) {
        d.times[k] = get32("time");
        for (uint32_t c = 0; c < n; ++c) f32("value", d.values[static_cast<size_t>(k) * n + c]);
      }
    } else if (d.encoding == 1 || d.encoding == 2) {
      const size_t width = d.encoding == 1 ? 1 : 2;
      // One bias and one scale per component precede the keyframes, all biases first.
      if (!fits("bias", 2 * static_cast<size_t>(n), 4)) return;
      d.bias.resize(n);
      d.scale.resize(n);
      for (float& b : d.bias) f32("bias", b);
      for (float& s : d.scale) f32("scale", s);
      if (!fits("keyframes", count, 4 + width * n)) return;
      d.times.resize(count);
      d.quantized.resize(static_cast<size_t>(count) * n);
      d.values.resize(static_cast<size_t>(count) * n);
      const float maxQ = d.encoding == 1 ? 255.0f : 65535.0f;
      for (uint32_t k = 0; k < count; ++k) {
        d.times[k] = get32("time");
        for (uint32_t c = 0; c < n; ++c) {
          const size_t i = static_cast<size_t>(k) * n + c;
          if (width == 1) {
            uint8_t v = 0;
            u8("value", v);
            d.quantized[i] = v;
          } else {
            d.quantized[i] = get16("value");
          }
          // Maps the stored integer onto bias to bias + scale. With encoding 1, bias -1 and scale
          // 2, a stored 0 gives -1, 51 gives -0.6 and 255 gives 1. The raw integer is kept beside
          // the result, so the exact stored number is not lost to rounding.
          d.values[i] = d.bias[c] + d.scale[c] * (static_cast<float>(d.quantized[i]) / maxQ);
        }
      }
    }
  }

 private:
  bool need(const char* n, size_t bytes) {
    if (!ok_) return false;
    if (bytes > remaining()) {
      fail(std::string("data ends inside field ") + n);
      return false;
    }
    return true;
  }
  // count elements of at least width bytes each must fit in what remains.
  bool fits(const char* n, size_t count, size_t width) {
    // Dividing avoids the overflow that count * width could have. With 10 bytes left and a width
    // of 4, two elements fit and three are refused.
    if (width != 0 && count > remaining() / width) {
      fail(std::string("count of ") + n + " is larger than the data");
      return false;
    }
    return true;
  }
  void fail(const std::string& text) {
    ok_ = false;
    readerError(error_, text);
  }

  const std::vector<uint8_t>& in_;
  size_t pos_ = 0;
  Ref self_;
  std::string* error_;
  bool ok_ = true;
};

// Decodes into a local struct and moves it to out only on success, so a failed record leaves out
// untouched. Leftover bytes count as an error because they mean the fields and the record disagree
// about its layout.
template <class T>
bool decodeAs(const std::vector<uint8_t>& bytes, Ref self, ObjectData& out, std::string* error) {
  T d{};
  Decoder dec(bytes, self, error);
  visitFields(dec, d);
  if (!dec.ok()) return false;
  if (dec.remaining() != 0) {
    readerError(error, std::to_string(dec.remaining()) + " bytes left over after the fields");
    return false;
  }
  out = std::move(d);
  return true;
}

}  // namespace

bool readLayout(const uint8_t* data, size_t size, FileLayout& layout, std::string* error) {
  layout = FileLayout{};
  if (size < sizeof(kFileIdentifier) || std::memcmp(data, kFileIdentifier, sizeof(kFileIdentifier)) != 0) {
    readerError(error, "not an M3G file: wrong identifier");
    return false;
  }
  size_t pos = sizeof(kFileIdentifier);
  uint32_t nextIndex = 1;
  while (pos < size) {
    SectionInfo s;
    s.offset = pos;
    // The framing takes 13 bytes: compression (1), total length (4), uncompressed length (4) and a
    // trailing checksum (4).
    if (size - pos < 13) {
      readerError(error, "section at " + std::to_string(pos) + " is shorter than its framing");
      return false;
    }
    s.compression = data[pos];
    s.totalLength = le32(data + pos + 1);
    s.uncompressedLength = le32(data + pos + 5);
    // The total length includes the framing. The lower bound keeps bodySize from wrapping below
    // zero and makes pos advance on every pass. A length of 40 means 27 body bytes from offset 9
    // and the checksum at offset 36.
    if (s.totalLength < 13 || s.totalLength > size - pos) {
      readerError(error, "section at " + std::to_string(pos) + " has length " + std::to_string(s.totalLength) +
                             ", which does not fit the file");
      return false;
    }
    const uint8_t* body = data + pos + 9;
    const size_t bodySize = s.totalLength - 13;
    s.checksum = le32(data + pos + s.totalLength - 4);
    // The inner call returns Adler-32's starting value. The sum covers the framing and the body as
    // stored, so it is tested before anything is inflated.
    s.computedChecksum =
        static_cast<uint32_t>(adler32(adler32(0L, Z_NULL, 0), data + pos, static_cast<uInt>(s.totalLength - 4)));
    if (s.checksum != s.computedChecksum) {
      readerError(error, "section at " + std::to_string(pos) + " has a wrong checksum");
      return false;
    }
    std::vector<uint8_t> objects;
    if (s.compression == 0) {
      objects.assign(body, body + bodySize);
    } else if (s.compression == 1) {
      objects.resize(s.uncompressedLength);
      // uncompress takes the buffer's capacity in outSize and returns the number of bytes written.
      // A longer stream fails the call, and a shorter one is caught by the comparison.
      uLongf outSize = s.uncompressedLength;
      if (uncompress(objects.data(), &outSize, body, static_cast<uLong>(bodySize)) != Z_OK ||
          outSize != s.uncompressedLength) {
        readerError(error, "section at " + std::to_string(pos) + " does not inflate to its stated length");
        return false;
      }
    } else {
      readerError(error, "section at " + std::to_string(pos) + " has unknown compression " +
                             std::to_string(s.compression));
      return false;
    }
    if (s.compression == 0 && s.uncompressedLength != bodySize) {
      readerError(error, "section at " + std::to_string(pos) + " states an uncompressed length that differs");
      return false;
    }
    // Records lie back to back, each with a type byte, a 4-byte length and its data, and none may
    // run over into the next section.
    size_t op = 0;
    while (op < objects.size()) {
      if (objects.size() - op < 5) {
        readerError(error, "object record cut short in section " + std::to_string(layout.sections.size()));
        return false;
      }
      ObjectInfo o;
      o.type = objects[op];
      const uint32_t len = le32(&objects[op + 1]);
      // The check above guarantees five bytes, so this subtraction cannot wrap.
      if (len > objects.size() - op - 5) {
        readerError(error, "object " + std::to_string(nextIndex) + " is longer than its section");
        return false;
      }
      // Numbering runs on across sections, as references in the file do.
      o.fileIndex = nextIndex++;
      // The current section is added only after its records, so the size is its own index.
      o.section = layout.sections.size();
      o.data.assign(objects.begin() + static_cast<ptrdiff_t>(op + 5),
                    objects.begin() + static_cast<ptrdiff_t>(op + 5 + len));
      op += 5 + len;
      layout.objects.push_back(std::move(o));
      ++s.objectCount;
    }
    layout.sections.push_back(s);
    pos += s.totalLength;
  }
  // Also catches a file that ends right after the identifier. Success thus guarantees at least one
  // section and one object, which decodeDocument relies on when it calls front().
  if (layout.objects.empty() || layout.objects.front().type != kHeader) {
    readerError(error, "the first object is not the header");
    return false;
  }
  return true;
}

bool decodeHeader(const std::vector<uint8_t>& bytes, HeaderData& header, std::string* error) {
  // The fixed fields fill 11 bytes: two version bytes, one flag and two 32-bit sizes. The text
  // starts right after them.
  if (bytes.size() < 11) {
    readerError(error, "header object is too short");
    return false;
  }
  header.versionMajor = bytes[0];
  header.versionMinor = bytes[1];
  header.hasExternalReferences = bytes[2] != 0;
  header.totalFileSize = le32(&bytes[3]);
  header.approximateContentSize = le32(&bytes[7]);
  const auto* text = reinterpret_cast<const char*>(bytes.data() + 11);
  const void* end = std::memchr(text, 0, bytes.size() - 11);
  if (!end) {
    readerError(error, "header's authoring field has no terminating zero");
    return false;
  }
  header.authoringField.assign(text, static_cast<const char*>(end) - text);
  return true;
}

bool decodeObjectData(uint8_t type, const std::vector<uint8_t>& bytes, Ref self, ObjectData& out,
                      std::string* error) {
  switch (type) {
    case kAnimationController: return decodeAs<AnimationControllerData>(bytes, self, out, error);
    case kAnimationTrack: return decodeAs<AnimationTrackData>(bytes, self, out, error);
    case kAppearance: return decodeAs<AppearanceData>(bytes, self, out, error);
    case kBackground: return decodeAs<BackgroundData>(bytes, self, out, error);
    case kCamera: return decodeAs<CameraData>(bytes, self, out, error);
    case kCompositingMode: return decodeAs<CompositingModeData>(bytes, self, out, error);
    case kFog: return decodeAs<FogData>(bytes, self, out, error);
    case kPolygonMode: return decodeAs<PolygonModeData>(bytes, self, out, error);
    case kGroup: return decodeAs<GroupData>(bytes, self, out, error);
    case kImage2D: return decodeAs<Image2DData>(bytes, self, out, error);
    case kTriangleStripArray: return decodeAs<TriangleStripArrayData>(bytes, self, out, error);
    case kMesh: return decodeAs<MeshData>(bytes, self, out, error);
    case kSkinnedMesh: return decodeAs<SkinnedMeshData>(bytes, self, out, error);
    case kTexture2D: return decodeAs<Texture2DData>(bytes, self, out, error);
    case kKeyframeSequence: return decodeAs<KeyframeSequenceData>(bytes, self, out, error);
    case kVertexArray: return decodeAs<VertexArrayData>(bytes, self, out, error);
    case kVertexBuffer: return decodeAs<VertexBufferData>(bytes, self, out, error);
    case kWorld: return decodeAs<WorldData>(bytes, self, out, error);
    case kExternalReference: return decodeAs<ExternalReferenceData>(bytes, self, out, error);
    // Other types are kept as raw bytes and cannot fail, so they still hold their place in the
    // list and later references keep pointing at the right objects.
    default: out = RawObjectData{type, bytes}; return true;
  }
}

// On failure doc may hold the part decoded so far, so use it only when the result is true.
bool decodeDocument(const uint8_t* data, size_t size, Document& doc, std::string* error) {
  doc = Document{};
  FileLayout layout;
  if (!readLayout(data, size, layout, error)) return false;
  if (!decodeHeader(layout.objects.front().data, doc.header, error)) return false;
  doc.header.fixedSizes = true;
  size_t section = 0;
  doc.sections.push_back({0, layout.sections.front().compression});
  for (size_t i = 1; i < layout.objects.size(); ++i) {
    const ObjectInfo& o = layout.objects[i];
    // The header sits at 0 in the layout but has no place in doc.objects, hence the shift by one;
    // self equals the position this record is about to take.
    const Ref self = static_cast<Ref>(i - 1);
    // Opens each section reached since the previous object, with self as its first position. A
    // loop is needed because a section may be empty; it then shares its start with the next one.
    // If the header has section 0 to itself, sections 0 and 1 both start at position 0.
    while (section < o.section) {
      ++section;
      doc.sections.push_back({static_cast<size_t>(self), layout.sections[section].compression});
    }
    if (o.type == kHeader) {
      readerError(error, "a second header at index " + std::to_string(o.fileIndex));
      return false;
    }
    Record rec;
    // A fresh string for each record, so the detail can be wrapped with the type name and file
    // index before it reaches the caller.
    std::string why;
    if (!decodeObjectData(o.type, o.data, self, rec.data, &why)) {
      readerError(error, std::string(typeName(o.type)) + " at index " + std::to_string(o.fileIndex) + ": " + why);
      return false;
    }
    doc.objects.push_back(std::move(rec));
  }
  // Sections after the last object hold no records and start at the end of the list; without this
  // loop they would vanish from doc.sections.
  while (section + 1 < layout.sections.size()) {
    ++section;
    doc.sections.push_back({doc.objects.size(), layout.sections[section].compression});
  }
  return true;
}

}  // namespace m3gw
