#pragma once
// A strict reader of M3G files at the file-format level, for the tools and the tests:
// it walks the identifier, the sections (inflating compressed ones, checking every
// checksum) and the object records, and decodes records back into a Document. It does
// not build scene objects; that is the game's loader.
#include <cstdint>
#include <string>
#include <vector>

#include "m3gwriter/M3GDocument.h"

namespace m3gw {

struct SectionInfo {
  size_t offset = 0;  // of the compression byte in the file
  uint8_t compression = 0;
  uint32_t totalLength = 0;
  uint32_t uncompressedLength = 0;
  uint32_t checksum = 0;          // as stored
  uint32_t computedChecksum = 0;  // Adler-32 of the section's bytes before the checksum
  size_t objectCount = 0;
};

struct ObjectInfo {
  uint8_t type = 0;
  uint32_t fileIndex = 0;  // 1 for the header
  size_t section = 0;
  std::vector<uint8_t> data;
};

struct FileLayout {
  std::vector<SectionInfo> sections;
  std::vector<ObjectInfo> objects;
};

// Fails on a wrong identifier, a section or object that does not fit, a checksum that
// does not match, a compressed section that does not inflate to its stated length, and
// a file whose first object is not the header.
bool readLayout(const uint8_t* data, size_t size, FileLayout& layout, std::string* error);

// Decodes one record's data as object `self` (a position in the object list). Fails on
// data shorter than the fields, bytes left over, or references to later objects.
bool decodeObjectData(uint8_t type, const std::vector<uint8_t>& bytes, Ref self, ObjectData& out,
                      std::string* error);
bool decodeHeader(const std::vector<uint8_t>& bytes, HeaderData& header, std::string* error);

// readLayout followed by decoding every record. Section boundaries and compression
// schemes are kept in doc.sections.
bool decodeDocument(const uint8_t* data, size_t size, Document& doc, std::string* error);

}  // namespace m3gw
