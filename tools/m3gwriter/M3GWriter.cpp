/*
 * Turns a Document into the bytes of an M3G file. writeDocument works on a normalised copy,
 * encodes each object once into a record, groups the records into checksummed sections and repeats
 * that last step until the file size stored in the header is right. Encoder is the visitor that
 * visitFields drives over an object's fields. Functions that can fail return false and describe
 * the first problem in an optional error string, which must be empty on entry to receive the text.
 */
#include "m3gwriter/M3GWriter.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "m3gwriter/M3GFields.h"

namespace m3gw {

// Low byte first, by shifting rather than copying memory, so the output does not depend on the
// host's byte order: 0x1234 becomes 34 12.
ByteWriter& ByteWriter::u16(uint16_t v) {
  bytes.push_back(static_cast<uint8_t>(v));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
  return *this;
}

ByteWriter& ByteWriter::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return *this;
}

// Writes the float's bit pattern unchanged, so negative zero and NaN bits survive.
ByteWriter& ByteWriter::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }

ByteWriter& ByteWriter::append(const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

ByteWriter& ByteWriter::append(const uint8_t* data, size_t size) {
  bytes.insert(bytes.end(), data, data + size);
  return *this;
}

// The terminating zero marks the end for the reader, so a zero inside s would cut the text short
// there.
ByteWriter& ByteWriter::text(const std::string& s) {
  bytes.insert(bytes.end(), s.begin(), s.end());
  bytes.push_back(0);
  return *this;
}

uint8_t objectType(const ObjectData& data) {
  return std::visit(
      [](const auto& d) -> uint8_t {
        using T = std::decay_t<decltype(d)>;
        // A raw object knows its type only at run time; other records carry it as the constant
        // kType, and a new record struct without one fails to compile here.
        if constexpr (std::is_same_v<T, RawObjectData>) {
          return d.type;
        } else {
          return T::kType;
        }
      },
      data);
}

const char* typeName(uint8_t type) {
  switch (type) {
    case kHeader: return "Header";
    case kAnimationController: return "AnimationController";
    case kAnimationTrack: return "AnimationTrack";
    case kAppearance: return "Appearance";
    case kBackground: return "Background";
    case kCamera: return "Camera";
    case kCompositingMode: return "CompositingMode";
    case kFog: return "Fog";
    case kPolygonMode: return "PolygonMode";
    case kGroup: return "Group";
    case kImage2D: return "Image2D";
    case kTriangleStripArray: return "TriangleStripArray";
    case kLight: return "Light";
    case kMaterial: return "Material";
    case kMesh: return "Mesh";
    case kMorphingMesh: return "MorphingMesh";
    case kSkinnedMesh: return "SkinnedMesh";
    case kTexture2D: return "Texture2D";
    case kSprite3D: return "Sprite3D";
    case kKeyframeSequence: return "KeyframeSequence";
    case kVertexArray: return "VertexArray";
    case kVertexBuffer: return "VertexBuffer";
    case kWorld: return "World";
    case kExternalReference: return "ExternalReference";
    default: return "Object";
  }
}

// A linear search that returns the first match, so later objects with a duplicate name are not
// reachable this way. An empty name matches the first unnamed object.
Ref Document::find(const std::string& name) const {
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].name == name) return static_cast<Ref>(i);
  return kNull;
}

namespace {

// Keeps the first message: once text is present, later calls change nothing. Passing null is
// allowed and drops the message.
void setError(std::string* error, const std::string& text) {
  if (error && error->empty()) *error = text;
}

// Gives both numbers because they differ: the index in the file also counts the header, which is
// not among the document's objects.
std::string describe(Ref self, const std::string& name) {
  std::string s = "object " + std::to_string(self) + " (index " + std::to_string(fileIndexOf(self));
  if (!name.empty()) s += ", \"" + name + "\"";
  return s + ")";
}

// Quantises keyframe values for encodings 1 and 2 between bias and bias + scale.
bool quantizeKeyframes(KeyframeSequenceData& d, const std::string& who, std::string* error) {
  const uint32_t n = d.componentCount;
  const size_t count = d.times.size();
  const double maxQ = d.encoding == 1 ? 255.0 : 65535.0;
  if (d.bias.empty() && d.scale.empty()) {
    d.bias.assign(n, 0.0f);
    d.scale.assign(n, 0.0f);
    for (uint32_t c = 0; c < n; ++c) {
      // The smallest value becomes the bias and the range the scale. A component running from 1 to
      // 3 gets bias 1 and scale 2, so 2.5 is stored in encoding 1 as round(0.75 * 255) = 191.
      float lo = count ? d.values[c] : 0.0f, hi = lo;
      for (size_t k = 0; k < count; ++k) {
        lo = std::min(lo, d.values[k * n + c]);
        hi = std::max(hi, d.values[k * n + c]);
      }
      d.bias[c] = lo;
      d.scale[c] = hi - lo;
    }
  }
  if (d.bias.size() != n || d.scale.size() != n) {
    setError(error, who + ": bias and scale need one value per component");
    return false;
  }
  d.quantized.assign(count * n, 0);
  for (size_t k = 0; k < count; ++k)
    for (uint32_t c = 0; c < n; ++c) {
      double q = 0.0;
      // A constant component has scale 0; leaving q at 0 avoids dividing by zero, and the bias
      // alone restores the value.
      if (d.scale[c] != 0.0f) q = (static_cast<double>(d.values[k * n + c]) - d.bias[c]) / d.scale[c] * maxQ;
      // With bias and scale from the caller a value may fall outside their range; it is clamped to
      // the nearest end instead of wrapping in the cast.
      q = std::clamp(std::round(q), 0.0, maxQ);
      d.quantized[k * n + c] = static_cast<uint32_t>(q);
    }
  return true;
}

// Fills in what the document left open and rejects counts that disagree, so that Encoder can index
// and narrow without checks of its own. It must run before encoding.
bool normalizeRecord(Record& rec, Ref self, std::string* error) {
  const std::string who = describe(self, rec.name);
  if (auto* s = std::get_if<TriangleStripArrayData>(&rec.data)) {
    if (s->encoding == TriangleStripArrayData::kAutoEncoding) {
      if (s->explicitIndices || !s->indices.empty()) {
        uint32_t top = 0;
        for (uint32_t i : s->indices) top = std::max(top, i);
        // Picks the narrowest index width that holds the largest index: 255 still fits bytes, 256
        // needs 16 bits and 65536 needs 32.
        s->encoding = top < 256 ? 129 : top < 65536 ? 130 : 128;
      } else {
        s->encoding = s->startIndex < 256 ? 1 : s->startIndex < 65536 ? 2 : 0;
      }
    }
    s->explicitIndices = s->encoding >= 128;
  } else if (auto* va = std::get_if<VertexArrayData>(&rec.data)) {
    const size_t values = va->componentType == 4 ? va->floats.size() : va->ints.size();
    if (va->componentCount == 0) {
      setError(error, who + ": component count 0");
      return false;
    }
    // A negative count means "derive it": 12 values with 3 components give 4 vertices. A count set
    // by the document is kept and checked below.
    if (va->vertexCount < 0) {
      if (values % va->componentCount != 0) {
        setError(error, who + ": value count is not a multiple of the component count");
        return false;
      }
      va->vertexCount = static_cast<int32_t>(values / va->componentCount);
    }
    // The count is written as 16 bits, so a larger one would wrap silently.
    if (va->vertexCount > 65535) {
      setError(error, who + ": more than 65535 vertices");
      return false;
    }
    if (va->encoding == 0 && va->componentType >= 1 && va->componentType <= 5 &&
        values != static_cast<size_t>(va->vertexCount) * va->componentCount) {
      setError(error, who + ": value count does not match vertex count x component count");
      return false;
    }
  } else if (auto* ks = std::get_if<KeyframeSequenceData>(&rec.data)) {
    // Has to come before quantisation, which indexes values by key and component.
    if (ks->values.size() != ks->times.size() * ks->componentCount) {
      setError(error, who + ": keyframe values do not match keyframe count x component count");
      return false;
    }
    if (ks->validRangeLast < 0)
      ks->validRangeLast = ks->times.empty() ? 0 : static_cast<int64_t>(ks->times.size()) - 1;
    if (ks->encoding == 1 || ks->encoding == 2) {
      if (!quantizeKeyframes(*ks, who, error)) return false;
    }
  }
  return true;
}

// One instance encodes one object. The methods share the shape visitFields calls and take mutable
// references, though nothing is modified. After a failure encoding carries on, so the output is
// usable only if ok() is true at the end.
class Encoder {
 public:
  Encoder(std::vector<uint8_t>& out, Ref self, std::string* error) : out_(out), self_(self), error_(error) {}
  bool ok() const { return ok_; }

  void boolean(const char*, bool& b) { put8(b ? 1 : 0); }
  void flag(const char* n, bool& b, std::initializer_list<const char*>) { boolean(n, b); }
  void u8(const char*, uint8_t& v, const EnumTable* = nullptr) { put8(v); }
  void i8(const char*, int8_t& v) { put8(static_cast<uint8_t>(v)); }
  void u32(const char*, uint32_t& v, const EnumTable* = nullptr) { put32(v); }
  void u32wide(const char*, int64_t& v) { put32(static_cast<uint32_t>(v)); }
  void i32(const char*, int32_t& v) { put32(static_cast<uint32_t>(v)); }
  void f32(const char*, float& v) { put32(std::bit_cast<uint32_t>(v)); }
  void vec3(const char*, Vec3& v) {
    for (float f : v) put32(std::bit_cast<uint32_t>(f));
  }
  void matrix(const char*, Matrix& m) {
    for (float f : m) put32(std::bit_cast<uint32_t>(f));
  }
  void ref(const char* name, Ref& r) {
    // References must point backwards, which lets a reader resolve them in one pass and rules out
    // cycles. For object 5 the values 0 to 4 and null pass, while 5 itself fails.
    if (r < kNull || (r != kNull && r >= self_)) {
      fail(std::string("field ") + name + " names object " + std::to_string(r) +
           ", which is not an earlier object");
    }
    put32(fileIndexOf(r));
  }
  void refList(const char* name, std::vector<Ref>& refs) {
    put32(static_cast<uint32_t>(refs.size()));
    for (Ref& r : refs) ref(name, r);
  }
  template <class T, class F>
  void list(const char*, std::vector<T>& items, F f) {
    put32(static_cast<uint32_t>(items.size()));
    // The callback gets this encoder along with the item, so an item's fields go through the same
    // methods and checks.
    for (T& item : items) f(*this, item);
  }
  void bytes(const char*, std::vector<uint8_t>& b) {
    put32(static_cast<uint32_t>(b.size()));
    out_.insert(out_.end(), b.begin(), b.end());
  }
  void string(const char*, std::string& s) {
    out_.insert(out_.end(), s.begin(), s.end());
    put8(0);
  }
  // Takes 0xRRGGBB and writes red first: 0x336699 becomes 33 66 99. color4 adds the top byte,
  // alpha, at the end.
  void color3(const char*, uint32_t& c) {
    put8(static_cast<uint8_t>(c >> 16));
    put8(static_cast<uint8_t>(c >> 8));
    put8(static_cast<uint8_t>(c));
  }
  void color4(const char* n, uint32_t& c) {
    color3(n, c);
    put8(static_cast<uint8_t>(c >> 24));
  }
  // No length is written here; the length in the object record tells a reader where the bytes end.
  void rawRest(const char*, std::vector<uint8_t>& d) { out_.insert(out_.end(), d.begin(), d.end()); }

  void stripData(TriangleStripArrayData& d) {
    put8(static_cast<uint8_t>(d.encoding));
    switch (d.encoding) {
      case 0: put32(d.startIndex); break;
      // The cast loses nothing when normalizeRecord chose the encoding, since it picks 1 only for
      // a start index below 256.
      case 1: put8(static_cast<uint8_t>(d.startIndex)); break;
      case 2: put16(static_cast<uint16_t>(d.startIndex)); break;
      case 128:
      case 129:
      case 130:
        put32(static_cast<uint32_t>(d.indices.size()));
        for (uint32_t i : d.indices) {
          if (d.encoding == 128) put32(i);
          else if (d.encoding == 129) put8(static_cast<uint8_t>(i));
          else put16(static_cast<uint16_t>(i));
        }
        break;
      default: break;
    }
    put32(static_cast<uint32_t>(d.stripLengths.size()));
    for (uint32_t l : d.stripLengths) put32(l);
  }

  void vertexData(VertexArrayData& d) {
    put16(static_cast<uint16_t>(d.vertexCount));
    if (d.encoding != 0) return;
    if (d.componentType == 4) {
      for (float f : d.floats) put32(std::bit_cast<uint32_t>(f));
      return;
    }
    for (int32_t v : d.ints) {
      switch (d.componentType) {
        // Casting to unsigned keeps the two's complement bits, so -1 is written as 255.
        case 1: put8(static_cast<uint8_t>(v)); break;
        case 2:
        case 5: put16(static_cast<uint16_t>(v)); break;
        case 3: put32(static_cast<uint32_t>(v)); break;
        default: break;
      }
    }
  }

  void keyframeData(KeyframeSequenceData& d) {
    const uint32_t n = d.componentCount;
    put32(static_cast<uint32_t>(d.times.size()));
    if (d.encoding == 0) {
      for (size_t k = 0; k < d.times.size(); ++k) {
        put32(d.times[k]);
        for (uint32_t c = 0; c < n; ++c) put32(std::bit_cast<uint32_t>(d.values[k * n + c]));
      }
    } else if (d.encoding == 1 || d.encoding == 2) {
      // The quantised layout puts the biases first, then the scales, then each key's time with its
      // integers. The quantized vector must already be filled by normalizeRecord.
      for (float b : d.bias) put32(std::bit_cast<uint32_t>(b));
      for (float s : d.scale) put32(std::bit_cast<uint32_t>(s));
      for (size_t k = 0; k < d.times.size(); ++k) {
        put32(d.times[k]);
        for (uint32_t c = 0; c < n; ++c) {
          if (d.encoding == 1) put8(static_cast<uint8_t>(d.quantized[k * n + c]));
          else put16(static_cast<uint16_t>(d.quantized[k * n + c]));
        }
      }
    }
  }

 private:
  void put8(uint8_t v) { out_.push_back(v); }
  void put16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void fail(const std::string& text) {
    ok_ = false;
    setError(error_, text);
  }

  std::vector<uint8_t>& out_;
  Ref self_;
  std::string* error_;
  bool ok_ = true;
};

}  // namespace

// Works in place and stops at the first bad object, so on failure the earlier objects are already
// normalised.
bool normalizeDocument(Document& doc, std::string* error) {
  for (size_t i = 0; i < doc.objects.size(); ++i)
    if (!normalizeRecord(doc.objects[i], static_cast<Ref>(i), error)) return false;
  return true;
}

bool encodeObjectData(const ObjectData& data, Ref self, std::vector<uint8_t>& out, std::string* error) {
  // Encoder takes mutable references, hence the copy. The bytes are appended to out, and nothing
  // is normalised here: the caller must have done that.
  ObjectData copy = data;
  Encoder enc(out, self, error);
  std::visit([&](auto& d) { visitFields(enc, d); }, copy);
  return enc.ok();
}

void appendObjectRecord(std::vector<uint8_t>& sectionObjects, uint8_t type, const std::vector<uint8_t>& data) {
  ByteWriter w;
  w.u8(type).u32(static_cast<uint32_t>(data.size())).append(data);
  sectionObjects.insert(sectionObjects.end(), w.bytes.begin(), w.bytes.end());
}

bool appendSection(std::vector<uint8_t>& file, uint8_t scheme, const std::vector<uint8_t>& objects,
                   std::string* error) {
  std::vector<uint8_t> stored;
  if (scheme == 1) {
    uLongf size = compressBound(static_cast<uLong>(objects.size()));
    // compressBound gives the worst case; the buffer is cut to the real size once compress2 has
    // reported it.
    stored.resize(size);
    if (compress2(stored.data(), &size, objects.data(), static_cast<uLong>(objects.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
      setError(error, "zlib could not compress a section");
      return false;
    }
    stored.resize(size);
  } else {
    stored = objects;
  }
  ByteWriter w;
  // The 13 bytes are the section's own overhead: 1 for the scheme, 4 for each of the two lengths
  // and 4 for the checksum. A plain section with 100 bytes of objects stores 113 and 100.
  w.u8(scheme).u32(static_cast<uint32_t>(stored.size() + 13)).u32(static_cast<uint32_t>(objects.size()));
  w.append(stored);
  // The checksum covers the scheme, both lengths and the stored, possibly compressed, bytes, so it
  // must be computed before it is appended itself.
  const uLong sum = adler32(adler32(0L, Z_NULL, 0), w.bytes.data(), static_cast<uInt>(w.bytes.size()));
  w.u32(static_cast<uint32_t>(sum));
  file.insert(file.end(), w.bytes.begin(), w.bytes.end());
  return true;
}

std::vector<uint8_t> encodeHeader(const HeaderData& header) {
  ByteWriter w;
  w.u8(header.versionMajor).u8(header.versionMinor).boolean(header.hasExternalReferences);
  w.u32(header.totalFileSize).u32(header.approximateContentSize).text(header.authoringField);
  return w.bytes;
}

bool writeDocument(const Document& source, std::vector<uint8_t>& out, std::string* error) {
  Document doc = source;
  if (!normalizeDocument(doc, error)) return false;

  // Object records in file order.
  std::vector<std::vector<uint8_t>> records(doc.objects.size());
  bool hasExternal = false;
  for (size_t i = 0; i < doc.objects.size(); ++i) {
    std::vector<uint8_t> data;
    // Collected separately so that the object's number and name can be put in front of the field
    // error.
    std::string why;
    if (!encodeObjectData(doc.objects[i].data, static_cast<Ref>(i), data, &why)) {
      setError(error, describe(static_cast<Ref>(i), doc.objects[i].name) + ": " + why);
      return false;
    }
    const uint8_t type = objectType(doc.objects[i].data);
    hasExternal = hasExternal || type == kExternalReference;
    appendObjectRecord(records[i], type, data);
  }

  // Section boundaries.
  std::vector<SectionPlan> sections = doc.sections;
  if (sections.empty()) {
    size_t firstOther = 0;
    while (firstOther < doc.objects.size() && std::holds_alternative<ExternalReferenceData>(doc.objects[firstOther].data))
      ++firstOther;
    sections.push_back({0, 0});
    // Leading external references share the first section with the header. Without any, both
    // sections start at object 0 and the first holds the header alone.
    if (firstOther < doc.objects.size()) sections.push_back({firstOther, 0});
  }
  if (sections.front().firstObject != 0) {
    setError(error, "the first section must start at object 0");
    return false;
  }
  for (size_t s = 1; s < sections.size(); ++s) {
    // Equal starts are allowed and give an empty section; the default plan above needs this. A
    // start equal to the object count is allowed too.
    if (sections[s].firstObject < sections[s - 1].firstObject || sections[s].firstObject > doc.objects.size()) {
      setError(error, "section starts must be ascending and within the objects");
      return false;
    }
  }

  HeaderData header = doc.header;
  if (!header.fixedSizes) header.hasExternalReferences = hasExternal;

  // The header's size fields are part of the first section, which may be compressed:
  // repeat until the total no longer changes.
  uint32_t guess = 0;
  // With a plain first section the length does not depend on the guess: round one measures it and
  // round two confirms it. Compression can shift the length when the size bytes change, so more
  // rounds are allowed, up to eight.
  for (int round = 0; round < 8; ++round) {
    if (!header.fixedSizes) {
      header.totalFileSize = guess;
      header.approximateContentSize = guess;
    }
    std::vector<uint8_t> file(std::begin(kFileIdentifier), std::end(kFileIdentifier));
    for (size_t s = 0; s < sections.size(); ++s) {
      std::vector<uint8_t> objects;
      if (s == 0) appendObjectRecord(objects, kHeader, encodeHeader(header));
      const size_t end = s + 1 < sections.size() ? sections[s + 1].firstObject : doc.objects.size();
      for (size_t i = sections[s].firstObject; i < end; ++i)
        objects.insert(objects.end(), records[i].begin(), records[i].end());
      if (!appendSection(file, sections[s].compression, objects, error)) return false;
    }
    // With fixedSizes the header is written exactly as given and the first round is final. The
    // output is replaced only here, so a failure leaves it untouched.
    if (header.fixedSizes || file.size() == guess) {
      out = std::move(file);
      return true;
    }
    guess = static_cast<uint32_t>(file.size());
  }
  setError(error, "the header's file size did not settle");
  return false;
}

bool writeDocumentFile(const Document& doc, const std::string& path, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!writeDocument(doc, bytes, error)) return false;
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path temp = target;
  // The temporary file sits beside the target, so the rename stays within one file system and the
  // target never shows a half-written file.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      setError(error, "cannot write " + temp.string());
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    setError(error, "cannot rename " + temp.string() + " to " + target.string());
    return false;
  }
  return true;
}

}  // namespace m3gw
