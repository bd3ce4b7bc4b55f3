#pragma once
// Writes M3G files from a Document: the file identifier, the header object, sections
// (plain or zlib-compressed) with their Adler-32 checksums, and every object record in
// the layout the game's loader reads. Also the low-level pieces (little-endian values,
// object records, sections) for tests that build odd or damaged files by hand.
#include <cstdint>
#include <string>
#include <vector>

#include "m3gwriter/M3GDocument.h"

namespace m3gw {

// Little-endian byte builder.
class ByteWriter {
 public:
  std::vector<uint8_t> bytes;
  ByteWriter& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ByteWriter& boolean(bool v) { return u8(v ? 1 : 0); }
  ByteWriter& u16(uint16_t v);
  ByteWriter& u32(uint32_t v);
  ByteWriter& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  ByteWriter& f32(float v);
  ByteWriter& append(const std::vector<uint8_t>& more);
  ByteWriter& append(const uint8_t* data, size_t size);
  ByteWriter& text(const std::string& s);  // UTF-8 bytes and a terminating 0
};

// Fills what a document leaves to the writer: strip encodings, vertex counts, the last
// valid keyframe, quantisation bias, scale and values. Fails on inconsistent records
// (value counts that do not match, vertex counts beyond 16 bits, bad bias arrays).
bool normalizeDocument(Document& doc, std::string* error);

// The data bytes of one record (without type and length), as object `self` of the
// file. References must name earlier objects. The record must be normalised.
bool encodeObjectData(const ObjectData& data, Ref self, std::vector<uint8_t>& out, std::string* error);

// One object record: type, length, data.
void appendObjectRecord(std::vector<uint8_t>& sectionObjects, uint8_t type, const std::vector<uint8_t>& data);

// One section around the given object records: scheme, total length, uncompressed
// length, the objects (zlib-compressed when scheme is 1) and the Adler-32 of all that.
bool appendSection(std::vector<uint8_t>& file, uint8_t scheme, const std::vector<uint8_t>& objects,
                   std::string* error = nullptr);

// The header object's data: version, external-reference flag, sizes, authoring field.
std::vector<uint8_t> encodeHeader(const HeaderData& header);

// Normalises a copy of the document and writes the whole file.
bool writeDocument(const Document& doc, std::vector<uint8_t>& out, std::string* error);
// Writes through a temporary file in the same folder, renamed over the target.
bool writeDocumentFile(const Document& doc, const std::string& path, std::string* error);

}  // namespace m3gw
