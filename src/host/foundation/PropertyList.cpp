/*
 * Converts XML property lists to JSON values and back, with the base64 codec that the data values
 * need. Reading runs from file bytes through libxml2 to a document tree, then a recursive walk in
 * which plistParseValue picks a converter by element name and the array and dict parsers call it
 * again for their children. A failure sets a reason string and returns false at each level, so the
 * public call answers with no value at all rather than a partial one. Writing is a single
 * recursive pass that appends to one string. No parse state outlives a call.
 */
#include "host/foundation/PropertyList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"

namespace host {
namespace {

// libxml2 limits nesting itself; this keeps our own recursion bounded as well.
constexpr int kPlistMaxDepth = 256;

// libxml2 reports some errors (bad encodings) through its global handler even with
// XML_PARSE_NOERROR; while we parse, this thread's handler drops them: the caller logs.
void plistDropXmlError(void*, xmlErrorPtr) {}

// Swaps in the dropping handler for its own lifetime and puts the previous one back on
// destruction, so every return path of the parse restores it. The handler is kept per thread, so
// the object must be destroyed on the thread that created it.
class PlistQuietXml {
 public:
  PlistQuietXml() : previous_(xmlStructuredError), previousContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(nullptr, plistDropXmlError);
  }
  ~PlistQuietXml() { xmlSetStructuredErrorFunc(previousContext_, previous_); }
  // A copy would restore the previous handler a second time, possibly while another parse still
  // relies on the quiet one.
  PlistQuietXml(const PlistQuietXml&) = delete;
  PlistQuietXml& operator=(const PlistQuietXml&) = delete;

 private:
  xmlStructuredErrorFunc previous_;
  void* previousContext_;
};

// The first parses may come from several threads at once; call_once makes one of them initialise
// libxml2 while the others wait.
void plistInitXml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// A fixed set, so the answer depends neither on the locale nor on the sign of char, as
// std::isspace would.
bool plistIsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string plistTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && plistIsSpace(s[b])) ++b;
  while (e > b && plistIsSpace(s[e - 1])) --e;
  // For text that is all whitespace b has reached e, which gives an empty string.
  return s.substr(b, e - b);
}

std::string plistNodeText(xmlNode* node) {
  // For an element this joins the text of everything beneath it, CDATA included. The buffer
  // belongs to the caller and must go back through xmlFree, hence the copy into a std::string
  // first.
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  if (content) xmlFree(content);
  return text;
}

bool plistNameIs(xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// The next element child from node on; false when text other than whitespace stands
// between elements (a malformed container).
bool plistNextElement(xmlNode*& node) {
  // Moves the caller's pointer: after true it stands on an element or is null at the end of the
  // siblings, so callers must test both the result and the pointer. Comments and whitespace are
  // passed over.
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) return true;
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (!plistTrim(plistNodeText(node)).empty()) return false;
    }
  }
  return true;
}

// Accepts an optional sign, then decimal or 0x-prefixed digits: "-0x10" gives -16. The sign and
// prefix are handled here and only the magnitude goes to strtoull. out is written only on success.
bool plistParseInteger(const std::string& raw, nlohmann::json& out) {
  std::string t = plistTrim(raw);
  if (t.empty()) return false;
  bool negative = t[0] == '-';
  size_t start = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  int base = 10;
  // Needs at least one character after the prefix; a bare "0x" stays in base 10 and fails the
  // digit check at the x.
  if (t.size() > start + 2 && t[start] == '0' && (t[start + 1] == 'x' || t[start + 1] == 'X')) {
    base = 16;
    start += 2;
  }
  if (start >= t.size()) return false;
  // strtoull would itself take leading spaces or a second sign and stop quietly at the first bad
  // character, so each character is checked beforehand.
  for (size_t i = start; i < t.size(); ++i)
    if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(t[i]))
                     : std::isdigit(static_cast<unsigned char>(t[i]))))
      return false;
  // strtoull leaves errno alone on success, so an old ERANGE would otherwise look like an
  // overflow.
  errno = 0;
  unsigned long long magnitude = std::strtoull(t.c_str() + start, nullptr, base);
  if (errno == ERANGE) return false;
  if (negative) {
    if (magnitude > 9223372036854775808ULL) return false;
    // The magnitude 9223372036854775808 does not fit in int64_t, so it cannot be cast and then
    // negated; INT64_MIN is given directly.
    out = magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else if (magnitude <= static_cast<unsigned long long>(INT64_MAX)) {
    out = static_cast<int64_t>(magnitude);
  } else {
    out = static_cast<uint64_t>(magnitude);
  }
  return true;
}

bool plistParseReal(const std::string& raw, nlohmann::json& out) {
  std::string t = plistTrim(raw);
  if (t.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The whole trimmed text must be consumed: "1.5x" stops at the x and is refused.
  if (end != t.c_str() + t.size()) return false;
  out = v;
  return true;
}

// ISO 8601 as property lists write it: "YYYY[-MM[-DD[THH[:MM[:SS]]]]]" with an optional
// "Z"; normalised to the full form with "Z".
bool plistParseDate(const std::string& raw, nlohmann::json& out) {
  std::string t = plistTrim(raw);
  if (!t.empty() && t.back() == 'Z') t.pop_back();
  // Defaults for the parts the text leaves out: "2024-05" becomes "2024-05-01T00:00:00Z".
  int parts[6] = {0, 1, 1, 0, 0, 0};
  const char seps[6] = {0, '-', '-', 'T', ':', ':'};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  const int lo[6] = {0, 1, 1, 0, 0, 0}, hi[6] = {9999, 12, 31, 23, 59, 60};
  size_t pos = 0;
  int count = 0;
  // Stops early when the text ends after a complete part. A trailing separator still fails: in
  // "2024-" the dash is consumed, then the width check finds no room for a month.
  for (int i = 0; i < 6 && pos < t.size(); ++i) {
    if (i > 0) {
      if (t[pos] != seps[i]) return false;
      ++pos;
    }
    if (pos + widths[i] > t.size()) return false;
    int v = 0;
    for (int k = 0; k < widths[i]; ++k) {
      char c = t[pos + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v < lo[i] || v > hi[i]) return false;
    parts[i] = v;
    pos += widths[i];
    ++count;
  }
  // Catches empty text as well as anything left after the seconds, such as a fraction or a numeric
  // offset.
  if (count == 0 || pos != t.size()) return false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts[0], parts[1], parts[2], parts[3],
                parts[4], parts[5]);
  out = std::string(buf);
  return true;
}

bool plistParseValue(xmlNode* node, nlohmann::json& out, std::string& error, int depth);

bool plistParseArray(xmlNode* node, nlohmann::json& out, std::string& error, int depth) {
  out = nlohmann::json::array();
  // plistNextElement moves child forward to the element, so the loop's own step continues from the
  // element just parsed.
  for (xmlNode* child = node->children;; child = child->next) {
    if (!plistNextElement(child)) {
      error = "text inside <array>";
      return false;
    }
    if (!child) return true;
    nlohmann::json v;
    if (!plistParseValue(child, v, error, depth + 1)) return false;
    out.push_back(std::move(v));
  }
}

bool plistParseDict(xmlNode* node, nlohmann::json& out, std::string& error, int depth) {
  out = nlohmann::json::object();
  for (xmlNode* child = node->children;; child = child->next) {
    if (!plistNextElement(child)) {
      error = "text inside <dict>";
      return false;
    }
    if (!child) return true;
    if (!plistNameIs(child, "key")) {
      error = "<dict> entry without <key>";
      return false;
    }
    std::string key = plistNodeText(child);
    // Each pass consumes two elements, the key here and its value below; the loop step then moves
    // past the value. Two keys in a row fail in plistParseValue, which knows no element named key.
    child = child->next;
    if (!plistNextElement(child) || !child) {
      error = "<key>" + key + "</key> without a value";
      return false;
    }
    nlohmann::json v;
    if (!plistParseValue(child, v, error, depth + 1)) return false;
    out[key] = std::move(v);  // a repeated key: the last one wins
  }
}

bool plistParseValue(xmlNode* node, nlohmann::json& out, std::string& error, int depth) {
  // The root has depth 0 and each container adds one, so a value at depth 256 is still read and
  // one at 257 fails.
  if (depth > kPlistMaxDepth) {
    error = "nested too deeply";
    return false;
  }
  // node must be an element; callers guarantee it by passing the document root or what
  // plistNextElement found.
  const char* name = reinterpret_cast<const char*>(node->name);
  if (!std::strcmp(name, "dict")) return plistParseDict(node, out, error, depth);
  if (!std::strcmp(name, "array")) return plistParseArray(node, out, error, depth);
  if (!std::strcmp(name, "string")) {
    out = plistNodeText(node);
    return true;
  }
  if (!std::strcmp(name, "true") || !std::strcmp(name, "false")) {
    out = name[0] == 't';
    return true;
  }
  std::string text = plistNodeText(node);
  if (!std::strcmp(name, "integer")) {
    if (plistParseInteger(text, out)) return true;
    error = "bad <integer> \"" + text + "\"";
    return false;
  }
  if (!std::strcmp(name, "real")) {
    if (plistParseReal(text, out)) return true;
    error = "bad <real> \"" + text + "\"";
    return false;
  }
  if (!std::strcmp(name, "date")) {
    if (plistParseDate(text, out)) return true;
    error = "bad <date> \"" + text + "\"";
    return false;
  }
  if (!std::strcmp(name, "data")) {
    std::optional<std::string> bytes = base64Decode(text);
    if (!bytes) {
      error = "bad base64 in <data>";
      return false;
    }
    // Decoding and encoding again checks the text and leaves one canonical form, without
    // whitespace and with full padding.
    out = plistData(*bytes);
    return true;
  }
  error = std::string("unknown element <") + name + ">";
  return false;
}

// Enough for element content, the one place this text goes; quotes would need escaping only in
// attributes.
void plistEscape(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

// Appends the value with its indentation and closing newline. Containers pass indent + 1 down, and
// the root starts at 0.
void plistWriteValue(std::string& out, const nlohmann::json& v, int indent) {
  std::string pad(static_cast<size_t>(indent), '\t');
  out += pad;
  // Must come before the plain object branch, since tagged data is an object too and would be
  // written as a dict.
  if (v.is_object() && isPlistData(v)) {
    out += "<data>" + v[kPlistDataKey].get<std::string>() + "</data>\n";
  } else if (v.is_object()) {
    if (v.empty()) {
      out += "<dict/>\n";
      return;
    }
    out += "<dict>\n";
    for (auto it = v.begin(); it != v.end(); ++it) {
      out += pad + "\t<key>";
      plistEscape(out, it.key());
      out += "</key>\n";
      plistWriteValue(out, it.value(), indent + 1);
    }
    out += pad + "</dict>\n";
  } else if (v.is_array()) {
    if (v.empty()) {
      out += "<array/>\n";
      return;
    }
    out += "<array>\n";
    for (const auto& e : v) plistWriteValue(out, e, indent + 1);
    out += pad + "</array>\n";
  } else if (v.is_boolean()) {
    out += v.get<bool>() ? "<true/>\n" : "<false/>\n";
  } else if (v.is_number_unsigned()) {
    out += "<integer>" + std::to_string(v.get<uint64_t>()) + "</integer>\n";
  } else if (v.is_number_integer()) {
    out += "<integer>" + std::to_string(v.get<int64_t>()) + "</integer>\n";
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    char buf[40];
    if (std::isnan(d))
      std::snprintf(buf, sizeof buf, "nan");
    else if (std::isinf(d))
      std::snprintf(buf, sizeof buf, d > 0 ? "+infinity" : "-infinity");
    else
      std::snprintf(buf, sizeof buf, "%.17g", d);
    out += std::string("<real>") + buf + "</real>\n";
  } else if (v.is_string()) {
    out += "<string>";
    plistEscape(out, v.get<std::string>());
    out += "</string>\n";
  } else if (v.is_binary()) {
    const auto& b = v.get_binary();
    out += "<data>" + base64Encode(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())) +
           "</data>\n";
  } else {
    out += "<string></string>\n";
  }
}

// A character's position is its 6-bit value: the encoder indexes the table and the decoder
// searches it.
constexpr char kPlistBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::optional<nlohmann::json> parsePropertyList(std::string_view xml, std::string* error) {
  plistInitXml();
  std::string reason;
  std::optional<nlohmann::json> result;
  // xmlCtxtReadMemory takes the length as an int, so a larger size would not survive the cast.
  if (xml.size() > static_cast<size_t>(INT32_MAX)) {
    if (error) *error = "too large";
    return std::nullopt;
  }
  PlistQuietXml quiet;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    if (error) *error = "out of memory";
    return std::nullopt;
  }
  // No network, no entity expansion from outside, no messages on stderr: the caller logs.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), "plist", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    // The error belongs to the parser context, so its message is copied into reason before the
    // context is freed.
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    reason = e && e->message ? plistTrim(e->message) : "not XML";
    if (e && e->line > 0) reason = "line " + std::to_string(e->line) + ": " + reason;
  } else {
    xmlNode* root = xmlDocGetRootElement(doc);
    xmlNode* valueNode = root;
    if (plistNameIs(root, "plist")) {
      valueNode = root->children;
      if (!plistNextElement(valueNode) || !valueNode) {
        reason = "<plist> holds no value";
        valueNode = nullptr;
      } else {
        xmlNode* rest = valueNode->next;
        // Fails on stray text as well as on a second element after the value.
        if (!plistNextElement(rest) || rest) {
          reason = "<plist> holds more than one value";
          valueNode = nullptr;
        }
      }
    }
    if (valueNode) {
      nlohmann::json v;
      if (plistParseValue(valueNode, v, reason, 0)) result = std::move(v);
    } else if (reason.empty()) {
      reason = "empty document";
    }
    // The JSON value holds its own copies of all text, so the tree can go before the result is
    // returned.
    xmlFreeDoc(doc);
  }
  xmlFreeParserCtxt(ctxt);
  if (!result && error) *error = reason;
  return result;
}

std::optional<nlohmann::json> readPropertyListFile(const std::string& path, std::string* error) {
  std::optional<std::string> bytes = readWholeFile(path);
  if (!bytes) {
    if (error) *error = "cannot read the file";
    return std::nullopt;
  }
  return parsePropertyList(*bytes, error);
}

nlohmann::json readPropertyListDictionary(const std::string& path) {
  std::string error;
  std::optional<nlohmann::json> v = readPropertyListFile(path, &error);
  if (!v) {
    ZLOG_WARN("property list %s: %s; using an empty dictionary", path.c_str(), error.c_str());
    return nlohmann::json::object();
  }
  // Tagged data is a JSON object as well, so is_object alone would pass a root that is a data
  // element.
  if (!v->is_object() || isPlistData(*v)) {
    ZLOG_WARN("property list %s: the root is not a dictionary; using an empty dictionary", path.c_str());
    return nlohmann::json::object();
  }
  return std::move(*v);
}

std::string writePropertyList(const nlohmann::json& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  plistWriteValue(out, value, 0);
  out += "</plist>\n";
  return out;
}

bool writePropertyListFile(const std::string& path, const nlohmann::json& value) {
  return writeFileReplacing(path, writePropertyList(value));
}

nlohmann::json plistData(std::string_view bytes) {
  nlohmann::json o = nlohmann::json::object();
  o[kPlistDataKey] = base64Encode(bytes);
  return o;
}

bool isPlistData(const nlohmann::json& value) {
  return value.is_object() && value.size() == 1 && value.contains(kPlistDataKey) &&
         value[kPlistDataKey].is_string();
}

std::optional<std::string> plistDataBytes(const nlohmann::json& value) {
  if (!isPlistData(value)) return std::nullopt;
  return base64Decode(value[kPlistDataKey].get_ref<const std::string&>());
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters for each group of three bytes, rounded up: 5 bytes give 7 / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += kPlistBase64Alphabet[(n >> 18) & 63];
    out += kPlistBase64Alphabet[(n >> 12) & 63];
    out += kPlistBase64Alphabet[(n >> 6) & 63];
    out += kPlistBase64Alphabet[n & 63];
  }
  // One or two bytes remain, filling the high end of n: "Ma" becomes "TWE=" and "M" becomes
  // "TQ==".
  size_t rest = bytes.size() - i;
  if (rest) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kPlistBase64Alphabet[(n >> 18) & 63];
    out += kPlistBase64Alphabet[(n >> 12) & 63];
    out += rest == 2 ? kPlistBase64Alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  int symbols = 0;  // alphabet characters seen
  int padding = 0;
  for (char c : text) {
    if (plistIsSpace(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding) return std::nullopt;  // data after padding
    const char* p = std::strchr(kPlistBase64Alphabet, c);
    // strchr also matches the terminating zero of the table, so a zero byte in the text has to be
    // refused separately.
    if (!p || c == '\0') return std::nullopt;
    // Old bits fall off the top of acc harmlessly, as fewer than 8 are pending between symbols.
    acc = (acc << 6) | static_cast<uint32_t>(p - kPlistBase64Alphabet);
    bits += 6;
    ++symbols;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // A lone symbol in the last group cannot hold a byte; padding must complete the group.
  if (symbols % 4 == 1) return std::nullopt;
  // Padding may be left out altogether, but when present it must be complete: "TWE" and "TWE="
  // both decode, "TQ=" does not.
  if (padding && (symbols + padding) % 4 != 0) return std::nullopt;
  // Four signs with no symbols, or after a full group, would pass the check above.
  if (padding > 2) return std::nullopt;
  return out;
}

}  // namespace host
