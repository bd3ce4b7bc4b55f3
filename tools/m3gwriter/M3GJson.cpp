/*
 * Converts between a JSON description and a Document in both directions, by running the
 * visitFields functions with JsonReader or JsonWriter as the visitor. Reading first collects the
 * object names, then builds one record per object through a factory chosen by its type, and last
 * reads the section plan. Missing keys keep the record's defaults. Bad values are noted through
 * fail and checked with ok() after the visit, while wrong JSON types throw and are caught in
 * documentFromJson. Writing names every object, so that references can be written as names. Of the
 * header, just the authoring text and the version pass through JSON.
 */
#include "m3gwriter/M3GJson.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "m3gwriter/M3GFields.h"

namespace m3gw {

using nlohmann::json;

namespace {

// Keeps the first message: later calls find the string filled and do nothing. For that reason the
// caller must start with an empty string; a null pointer is accepted and drops the text.
void jsonError(std::string* error, const std::string& text) {
  if (error && error->empty()) *error = text;
}

std::string toHex(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0xAB becomes "ab".
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

// Accepts both letter cases and skips spaces, newlines and tabs, so "4A 53" gives the bytes 0x4A,
// 0x53. On an odd digit count out is untouched; on a bad digit it holds the bytes decoded so far.
bool fromHex(const std::string& s, std::vector<uint8_t>& out) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string clean;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\t') clean.push_back(c);
  if (clean.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < clean.size(); i += 2) {
    const int hi = digit(clean[i]), lo = digit(clean[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

// Visitor that fills a record from one JSON object. It holds references to the object and the name
// map, so it must not outlive them. After a failure the visit carries on with the remaining
// fields, so the record is usable only if ok() is true at the end.
class JsonReader {
 public:
  JsonReader(const json& j, const std::map<std::string, Ref>& names, std::string* error)
      : j_(j), names_(names), error_(error) {}
  bool ok() const { return ok_; }

  // Numbers are accepted too, with non-zero meaning true.
  void boolean(const char* n, bool& b) {
    if (!has(n)) return;
    const json& v = j_.at(n);
    b = v.is_boolean() ? v.get<bool>() : v.get<int64_t>() != 0;
  }
  // An explicit key wins over the implied ones: "hasComponentTransform": false next to a
  // "translation" leaves the flag false, and the translation is then not read.
  void flag(const char* n, bool& b, std::initializer_list<const char*> implied) {
    if (has(n)) {
      boolean(n, b);
      return;
    }
    for (const char* k : implied)
      if (has(k)) b = true;
  }
  // x starts as the current value and v is assigned only on success, so a missing or bad field
  // leaves v as it was. The range is checked before the narrowing cast, so 300 is an error rather
  // than 44.
  void u8(const char* n, uint8_t& v, const EnumTable* t = nullptr) {
    int64_t x = v;
    if (integer(n, x, t, 0, 255)) v = static_cast<uint8_t>(x);
  }
  void i8(const char* n, int8_t& v) {
    int64_t x = v;
    if (integer(n, x, nullptr, -128, 127)) v = static_cast<int8_t>(x);
  }
  void u32(const char* n, uint32_t& v, const EnumTable* t = nullptr) {
    int64_t x = v;
    if (integer(n, x, t, 0, 0xFFFFFFFFll)) v = static_cast<uint32_t>(x);
  }
  // The int64_t field can hold a -1 default, which stays when the key is missing.
  void u32wide(const char* n, int64_t& v) {
    int64_t x = v;
    if (integer(n, x, nullptr, 0, 0xFFFFFFFFll)) v = x;
  }
  void i32(const char* n, int32_t& v) {
    int64_t x = v;
    if (integer(n, x, nullptr, INT32_MIN, INT32_MAX)) v = static_cast<int32_t>(x);
  }
  void f32(const char* n, float& v) {
    if (has(n)) v = j_.at(n).get<float>();
  }
  void vec3(const char* n, Vec3& v) { floats(n, v.data(), 3); }
  void matrix(const char* n, Matrix& m) { floats(n, m.data(), 16); }
  // An explicit JSON null sets kNull, while a missing key leaves r alone.
  void ref(const char* n, Ref& r) {
    if (has(n)) r = resolve(j_.at(n), n);
  }
  void refList(const char* n, std::vector<Ref>& refs) {
    if (!has(n)) return;
    refs.clear();
    for (const json& e : j_.at(n)) refs.push_back(resolve(e, n));
  }
  template <class T, class F>
  void list(const char* n, std::vector<T>& items, F f) {
    if (!has(n)) return;
    const json& arr = j_.at(n);
    // Elements start from T{} so that keys missing in an element get the defaults of its type and
    // not values from an earlier list.
    items.assign(arr.size(), T{});
    for (size_t i = 0; i < arr.size(); ++i) {
      // The nested reader shares the names and the error string but has its own ok_, so its
      // failure has to be carried over below.
      JsonReader sub(arr[i], names_, error_);
      f(sub, items[i]);
      if (!sub.ok()) ok_ = false;
    }
  }
  void bytes(const char* n, std::vector<uint8_t>& b) {
    if (has(n)) parseBytes(j_.at(n), n, b);
  }
  void string(const char* n, std::string& s) {
    if (has(n)) s = j_.at(n).get<std::string>();
  }
  void color3(const char* n, uint32_t& c) { color(n, c, false); }
  void color4(const char* n, uint32_t& c) { color(n, c, true); }
  void rawRest(const char* n, std::vector<uint8_t>& d) { bytes(n, d); }

  void stripData(TriangleStripArrayData& d) {
    if (has("encoding")) d.encoding = j_.at("encoding").get<int>();
    if (has("startIndex")) d.startIndex = j_.at("startIndex").get<uint32_t>();
    // The mere presence of "indices" marks the strips as explicit, which lets the automatic
    // encoding choose from the explicit family.
    if (has("indices")) {
      d.indices = j_.at("indices").get<std::vector<uint32_t>>();
      d.explicitIndices = true;
    }
    if (has("stripLengths")) d.stripLengths = j_.at("stripLengths").get<std::vector<uint32_t>>();
  }

  void vertexData(VertexArrayData& d) {
    if (has("vertexCount")) d.vertexCount = j_.at("vertexCount").get<int32_t>();
    if (!has("values")) return;
    const json& values = j_.at("values");
    // componentType was visited just before and decides where the values go. HALF values are raw
    // 16-bit integers and take the last branch along with BYTE and SHORT.
    if (d.componentType == 4) {
      d.floats = values.get<std::vector<float>>();
    } else if (d.componentType == 3) {
      // FIXED values are written in JSON as real numbers and stored as 16.16 integers: 1.5 becomes
      // 98304. Rounding rather than truncating keeps a value such as 0.1 at the nearest step,
      // 6554.
      d.ints.clear();
      for (const json& v : values) d.ints.push_back(static_cast<int32_t>(std::lround(v.get<double>() * 65536.0)));
    } else {
      d.ints = values.get<std::vector<int32_t>>();
    }
  }

  void keyframeData(KeyframeSequenceData& d) {
    if (has("keyframes")) {
      const json& frames = j_.at("keyframes");
      // A component count that is still 0 is taken from the first keyframe; four numbers there
      // make it 4, and each following keyframe must then have four as well.
      if (d.componentCount == 0 && !frames.empty()) d.componentCount = static_cast<uint32_t>(frames[0].at("value").size());
      d.times.clear();
      d.values.clear();
      for (const json& f : frames) {
        d.times.push_back(f.at("time").get<uint32_t>());
        const auto v = f.at("value").get<std::vector<float>>();
        // The time is already stored at this point, so times is one entry longer than the values
        // on failure. The failed ok() makes the factory drop the whole record.
        if (v.size() != d.componentCount) {
          fail("keyframe value with " + std::to_string(v.size()) + " components instead of " +
               std::to_string(d.componentCount));
          return;
        }
        d.values.insert(d.values.end(), v.begin(), v.end());
      }
    }
    if (has("bias")) d.bias = j_.at("bias").get<std::vector<float>>();
    if (has("scale")) d.scale = j_.at("scale").get<std::vector<float>>();
  }

 private:
  // False for anything but an object, so a list element that is not an object reads as one with
  // all keys missing.
  bool has(const char* n) const { return j_.is_object() && j_.contains(n); }
  void fail(const std::string& text) {
    ok_ = false;
    jsonError(error_, text);
  }
  // Common path of the integer fields: returns true only when out was set. A missing key returns
  // false without being an error, which is how defaults survive.
  bool integer(const char* n, int64_t& out, const EnumTable* t, int64_t lo, int64_t hi) {
    if (!has(n)) return false;
    const json& v = j_.at(n);
    int64_t x = 0;
    // A string is valid only for a field that has a table; names are never parsed as numbers, so
    // "68" fails as an unknown name.
    if (v.is_string()) {
      int e = 0;
      if (!t || !t->valueOf(v.get<std::string>(), e)) {
        fail(std::string("field ") + n + ": unknown name \"" + v.get<std::string>() + "\"");
        return false;
      }
      x = e;
    } else {
      x = v.get<int64_t>();
    }
    if (x < lo || x > hi) {
      fail(std::string("field ") + n + ": value " + std::to_string(x) + " out of range");
      return false;
    }
    out = x;
    return true;
  }
  // Needs exactly count numbers, since out points into a fixed-size array; a shorter or longer
  // list fails before anything is written.
  void floats(const char* n, float* out, size_t count) {
    if (!has(n)) return;
    const json& v = j_.at(n);
    if (!v.is_array() || v.size() != count) {
      fail(std::string("field ") + n + " needs " + std::to_string(count) + " numbers");
      return;
    }
    for (size_t i = 0; i < count; ++i) out[i] = v[i].get<float>();
  }
  // A reference may be null, a position or a name. Integers are taken as positions without a
  // lookup, so -1 also means kNull, and unnamed objects can be reached only this way.
  Ref resolve(const json& v, const char* n) {
    if (v.is_null()) return kNull;
    if (v.is_number_integer()) return v.get<Ref>();
    const std::string name = v.get<std::string>();
    auto it = names_.find(name);
    if (it == names_.end()) {
      fail(std::string("field ") + n + " names unknown object \"" + name + "\"");
      return kNull;
    }
    return it->second;
  }
  // Takes three forms: hex text, an object whose "text" gives its characters as bytes, or a list
  // of numbers, each cut to its low 8 bits.
  void parseBytes(const json& v, const char* n, std::vector<uint8_t>& b) {
    if (v.is_string()) {
      if (!fromHex(v.get<std::string>(), b)) fail(std::string("field ") + n + " is not hex text");
    } else if (v.is_object() && v.contains("text")) {
      const std::string t = v.at("text").get<std::string>();
      b.assign(t.begin(), t.end());
    } else {
      b.clear();
      for (const json& e : v) b.push_back(static_cast<uint8_t>(e.get<int>()));
    }
  }
  // Alpha stands in a different place in each form: first in hex text, last in a list. Both
  // "#80FF0000" and [255, 0, 0, 128] give 0x80FF0000. A plain number is stored as it is.
  void color(const char* n, uint32_t& c, bool withAlpha) {
    if (!has(n)) return;
    const json& v = j_.at(n);
    if (v.is_string()) {
      std::vector<uint8_t> b;
      std::string s = v.get<std::string>();
      if (!s.empty() && s[0] == '#') s.erase(0, 1);
      // Six digits are always allowed; eight only for fields with alpha.
      if (!fromHex(s, b) || (b.size() != 3 && !(withAlpha && b.size() == 4))) {
        fail(std::string("field ") + n + " is not a colour");
        return;
      }
      c = 0;
      for (uint8_t x : b) c = c << 8 | x;
      // Without alpha digits the colour is opaque: "#FF0000" becomes 0xFFFF0000.
      if (withAlpha && b.size() == 3) c |= 0xFF000000u;
    } else if (v.is_array()) {
      const auto p = v.get<std::vector<uint32_t>>();
      if (p.size() < 3) {
        fail(std::string("field ") + n + " is not a colour");
        return;
      }
      // Each component is masked to 8 bits so that a larger number cannot spill into its
      // neighbour.
      c = (p[0] & 255) << 16 | (p[1] & 255) << 8 | (p[2] & 255);
      if (withAlpha) c |= (p.size() > 3 ? (p[3] & 255) : 255u) << 24;
    } else {
      c = v.get<uint32_t>();
    }
  }

  const json& j_;
  const std::map<std::string, Ref>& names_;
  std::string* error_;
  bool ok_ = true;
};

// Visitor that writes a record into the JSON object it was given. It writes through the reference
// j_, so that object has to stay alive during the visit. The names list is indexed by object
// position and must cover the whole document.
class JsonWriter {
 public:
  JsonWriter(json& j, const std::vector<std::string>& names) : j_(j), names_(names) {}

  void boolean(const char* n, bool& b) { j_[n] = b; }
  // Writes nothing: the fields guarded by the flag are written only when it is true, and their
  // keys make JsonReader set the flag again.
  void flag(const char*, bool&, std::initializer_list<const char*>) {}
  void u8(const char* n, uint8_t& v, const EnumTable* t = nullptr) { enumValue(n, v, t); }
  void i8(const char* n, int8_t& v) { j_[n] = v; }
  void u32(const char* n, uint32_t& v, const EnumTable* t = nullptr) { enumValue(n, v, t); }
  void u32wide(const char* n, int64_t& v) { j_[n] = v; }
  void i32(const char* n, int32_t& v) { j_[n] = v; }
  void f32(const char* n, float& v) { j_[n] = v; }
  void vec3(const char* n, Vec3& v) { j_[n] = v; }
  void matrix(const char* n, Matrix& m) { j_[n] = m; }
  void ref(const char* n, Ref& r) { j_[n] = refValue(r); }
  void refList(const char* n, std::vector<Ref>& refs) {
    json arr = json::array();
    for (Ref r : refs) arr.push_back(refValue(r));
    j_[n] = arr;
  }
  template <class T, class F>
  void list(const char* n, std::vector<T>& items, F f) {
    json arr = json::array();
    for (T& item : items) {
      json e = json::object();
      JsonWriter sub(e, names_);
      f(sub, item);
      // The push copies e, so it has to come after the callback has filled it.
      arr.push_back(e);
    }
    j_[n] = arr;
  }
  void bytes(const char* n, std::vector<uint8_t>& b) { j_[n] = toHex(b); }
  void string(const char* n, std::string& s) { j_[n] = s; }
  // The mask is needed because the width in colorText is only a minimum: a set top byte would give
  // more than six digits.
  void color3(const char* n, uint32_t& c) { j_[n] = colorText(c & 0xFFFFFF, 6); }
  void color4(const char* n, uint32_t& c) { j_[n] = colorText(c, 8); }
  void rawRest(const char* n, std::vector<uint8_t>& d) { bytes(n, d); }

  void stripData(TriangleStripArrayData& d) {
    j_["encoding"] = d.encoding;
    if (d.encoding >= 128) j_["indices"] = d.indices;
    else if (d.encoding <= 2) j_["startIndex"] = d.startIndex;
    j_["stripLengths"] = d.stripLengths;
  }
  void vertexData(VertexArrayData& d) {
    if (d.encoding != 0) {
      j_["vertexCount"] = d.vertexCount;
      return;
    }
    if (d.componentType == 4) {
      j_["values"] = d.floats;
    } else if (d.componentType == 3) {
      json arr = json::array();
      // Dividing as double is exact for every 32-bit value, so the reader's rounding gets the same
      // integer back: 98304 is written as 1.5.
      for (int32_t v : d.ints) arr.push_back(v / 65536.0);
      j_["values"] = arr;
    } else {
      j_["values"] = d.ints;
    }
  }
  void keyframeData(KeyframeSequenceData& d) {
    json frames = json::array();
    for (size_t k = 0; k < d.times.size(); ++k) {
      // Keyframe k owns the values from k * componentCount up to the next multiple: with 3
      // components, keyframe 2 takes indices 6 to 8. This needs values to hold times.size() *
      // componentCount floats.
      std::vector<float> v(d.values.begin() + static_cast<ptrdiff_t>(k * d.componentCount),
                           d.values.begin() + static_cast<ptrdiff_t>((k + 1) * d.componentCount));
      frames.push_back(json{{"time", d.times[k]}, {"value", v}});
    }
    j_["keyframes"] = frames;
    if (d.encoding == 1 || d.encoding == 2) {
      j_["bias"] = d.bias;
      j_["scale"] = d.scale;
    }
  }

 private:
  template <class T>
  void enumValue(const char* n, T v, const EnumTable* t) {
    // Values that the table does not list are written as numbers, so odd data is still shown and
    // the reader accepts it as an integer.
    const char* name = t ? t->nameOf(static_cast<int>(v)) : nullptr;
    if (name) j_[n] = name;
    else j_[n] = v;
  }
  // A position outside the object list has no name and is kept as a number, which resolve reads
  // back unchanged.
  json refValue(Ref r) const {
    if (r == kNull) return nullptr;
    if (r >= 0 && static_cast<size_t>(r) < names_.size()) return names_[r];
    return r;
  }
  static std::string colorText(uint32_t c, int digits) {
    // The longest result is the sign, eight digits and the terminator, ten characters in all. With
    // six digits, 0xFF gives "#0000FF".
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%0*X", digits, c);
    return buf;
  }

  json& j_;
  const std::vector<std::string>& names_;
};

// Record types by their JSON name.
using RecordFactory = std::function<bool(const json&, const std::map<std::string, Ref>&, ObjectData&, std::string*)>;

// Binds the record type into a function with one common signature, so that the map below can pick
// it by name. The record is built in a local and moved out only on success, which leaves out
// unchanged on failure.
template <class T>
RecordFactory factoryFor() {
  return [](const json& j, const std::map<std::string, Ref>& names, ObjectData& out, std::string* error) {
    T d{};
    JsonReader r(j, names, error);
    visitFields(r, d);
    if (!r.ok()) return false;
    out = std::move(d);
    return true;
  };
}

// Built on the first call and shared afterwards. The keys have to agree with typeName, because
// documentToJson writes its names and readObject looks them up here; a new record type with a name
// of its own needs an entry.
const std::map<std::string, RecordFactory>& recordFactories() {
  static const std::map<std::string, RecordFactory> factories = {
      {"AnimationController", factoryFor<AnimationControllerData>()},
      {"AnimationTrack", factoryFor<AnimationTrackData>()},
      {"Appearance", factoryFor<AppearanceData>()},
      {"Background", factoryFor<BackgroundData>()},
      {"Camera", factoryFor<CameraData>()},
      {"CompositingMode", factoryFor<CompositingModeData>()},
      {"Fog", factoryFor<FogData>()},
      {"PolygonMode", factoryFor<PolygonModeData>()},
      {"Group", factoryFor<GroupData>()},
      {"Image2D", factoryFor<Image2DData>()},
      {"TriangleStripArray", factoryFor<TriangleStripArrayData>()},
      {"Mesh", factoryFor<MeshData>()},
      {"SkinnedMesh", factoryFor<SkinnedMeshData>()},
      {"Texture2D", factoryFor<Texture2DData>()},
      {"KeyframeSequence", factoryFor<KeyframeSequenceData>()},
      {"VertexArray", factoryFor<VertexArrayData>()},
      {"VertexBuffer", factoryFor<VertexBufferData>()},
      {"World", factoryFor<WorldData>()},
      {"ExternalReference", factoryFor<ExternalReferenceData>()},
  };
  return factories;
}

// Fills one record from its JSON object. A missing "type" throws out of here and is turned into an
// error by documentFromJson.
bool readObject(const json& j, const std::map<std::string, Ref>& names, Record& rec, std::string* error) {
  if (j.contains("name")) rec.name = j.at("name").get<std::string>();
  const json& type = j.at("type");
  if (type.is_string()) {
    const std::string t = type.get<std::string>();
    auto it = recordFactories().find(t);
    if (it != recordFactories().end()) {
      if (!it->second(j, names, rec.data, error)) return false;
    } else {
      // Types without a record of their own (Light, Material, ...) are raw data.
      int number = -1;
      // Searches all byte values for a type with this name. "Object" is left out because typeName
      // gives it for every unknown type and it would not identify one.
      for (int i = 0; i < 256; ++i)
        if (t == typeName(static_cast<uint8_t>(i)) && t != "Object") number = i;
      if (number < 0) {
        jsonError(error, "unknown object type \"" + t + "\"");
        return false;
      }
      RawObjectData raw{static_cast<uint8_t>(number), {}};
      JsonReader r(j, names, error);
      visitFields(r, raw);
      if (!r.ok()) return false;
      rec.data = raw;
    }
  } else {
    // A numeric type always makes a raw object, even for a number that has a record of its own: 14
    // with hex "data" is stored as those bytes, not read as mesh fields.
    RawObjectData raw{type.get<uint8_t>(), {}};
    JsonReader r(j, names, error);
    visitFields(r, raw);
    if (!r.ok()) return false;
    rec.data = raw;
  }
  // "fill" repeats one pixel over the image and is used only when no pixels were given. A 2 by 2
  // image with [255, 0, 0] gets 12 bytes.
  if (auto* img = std::get_if<Image2DData>(&rec.data); img && j.contains("fill") && img->pixels.empty()) {
    const auto fill = j.at("fill").get<std::vector<int>>();
    // Multiplied in 64 bits because width and height are 32-bit and their product could wrap.
    for (uint64_t p = 0; p < static_cast<uint64_t>(img->width) * img->height; ++p)
      for (int c : fill) img->pixels.push_back(static_cast<uint8_t>(c));
  }
  return true;
}

}  // namespace

bool documentFromJson(const json& description, Document& doc, std::string* error) {
  // Drops any earlier content. When reading fails later on, doc keeps the part read up to then, so
  // it should be used only after a true result.
  doc = Document{};
  try {
    if (description.contains("authoring")) doc.header.authoringField = description.at("authoring").get<std::string>();
    if (description.contains("version")) {
      const auto v = description.at("version").get<std::vector<int>>();
      // A list of any other length is ignored and the default version 1.0 stays.
      if (v.size() == 2) {
        doc.header.versionMajor = static_cast<uint8_t>(v[0]);
        doc.header.versionMinor = static_cast<uint8_t>(v[1]);
      }
    }
    const json& objects = description.at("objects");
    // The names are collected before any record is read, so an object can refer to one that comes
    // later in the list.
    std::map<std::string, Ref> names;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!objects[i].contains("name")) continue;
      const std::string n = objects[i].at("name").get<std::string>();
      // emplace does not replace an existing entry, so its false result reveals a duplicate. Two
      // objects with one name would make references ambiguous.
      if (!names.emplace(n, static_cast<Ref>(i)).second) {
        jsonError(error, "two objects are named \"" + n + "\"");
        return false;
      }
    }
    for (size_t i = 0; i < objects.size(); ++i) {
      Record rec;
      // A fresh string per object lets the message be given its position in front, and collects
      // the reason even when the caller passed no error string.
      std::string why;
      if (!readObject(objects[i], names, rec, &why)) {
        jsonError(error, "object " + std::to_string(i) + ": " + why);
        return false;
      }
      doc.objects.push_back(std::move(rec));
    }
    if (description.contains("sections")) {
      for (const json& s : description.at("sections")) {
        SectionPlan plan;
        // A section can start at a named object or at a position; both end up as a position in the
        // object list.
        const json& first = s.at("first");
        if (first.is_string()) {
          auto it = names.find(first.get<std::string>());
          if (it == names.end()) {
            jsonError(error, "section starts at unknown object \"" + first.get<std::string>() + "\"");
            return false;
          }
          plan.firstObject = static_cast<size_t>(it->second);
        } else {
          plan.firstObject = first.get<size_t>();
        }
        if (s.contains("compression")) plan.compression = s.at("compression").get<uint8_t>();
        doc.sections.push_back(plan);
      }
    }
  } catch (const json::exception& e) {
    jsonError(error, std::string("bad description: ") + e.what());
    return false;
  }
  return true;
}

// Parsing runs with exceptions switched off, so bad text comes back as a discarded value instead
// of a throw.
bool documentFromJsonText(const std::string& text, Document& doc, std::string* error) {
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    jsonError(error, "the description is not valid JSON");
    return false;
  }
  return documentFromJson(j, doc, error);
}

json documentToJson(const Document& source) {
  // The visitors take non-const references, so a const document cannot be visited directly and a
  // copy is used.
  Document doc = source;
  // Unnamed objects get "o" and their position, e.g. "o3", so that references to them can be
  // written as names.
  std::vector<std::string> names(doc.objects.size());
  for (size_t i = 0; i < doc.objects.size(); ++i)
    names[i] = doc.objects[i].name.empty() ? "o" + std::to_string(i) : doc.objects[i].name;
  json out = json::object();
  out["authoring"] = doc.header.authoringField;
  out["version"] = {doc.header.versionMajor, doc.header.versionMinor};
  json objects = json::array();
  for (size_t i = 0; i < doc.objects.size(); ++i) {
    json j = json::object();
    const uint8_t type = objectType(doc.objects[i].data);
    const char* tn = typeName(type);
    // "Object" stands for an unknown type, and readObject could not turn it back into a number, so
    // the number itself is written.
    if (std::string(tn) == "Object") j["type"] = type;
    else j["type"] = tn;
    j["name"] = names[i];
    JsonWriter w(j, names);
    // The visit selects the visitFields overload for the record type the variant holds at the
    // moment.
    std::visit([&](auto& d) { visitFields(w, d); }, doc.objects[i].data);
    objects.push_back(j);
  }
  out["objects"] = objects;
  // An empty plan means the default layout, so the key is left out and reads back as empty.
  if (!doc.sections.empty()) {
    json sections = json::array();
    for (const SectionPlan& s : doc.sections)
      sections.push_back(json{{"first", s.firstObject}, {"compression", s.compression}});
    out["sections"] = sections;
  }
  return out;
}

}  // namespace m3gw
