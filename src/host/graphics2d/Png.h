#pragma once
// PNG decoding from a byte source, and the named-image lookup of the bundle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/graphics2d/Image.h"

namespace host::cg {

// Where encoded bytes come from: the shape of the program's input streams, so that a
// stream can feed the decoder through a small adapter.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to count bytes into buffer; the number read, or -1 at the end or on an error.
  virtual long read(uint8_t* buffer, size_t count) = 0;
  // Skips up to count bytes; the number skipped.
  virtual long skip(long count) = 0;
  // Goes back to the start (or the stream's mark); false when it cannot.
  virtual bool reset() = 0;
};

// A ByteSource over bytes the caller keeps alive.
class MemoryByteSource : public ByteSource {
 public:
  MemoryByteSource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  long read(uint8_t* buffer, size_t count) override;
  long skip(long count) override;
  bool reset() override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Decodes one PNG image read sequentially from the source (every colour type, bit depth
// and interlacing; transparency chunks become alpha; 16-bit samples are scaled to 8).
// Answers the picture premultiplied, or null for data that is not a complete, valid PNG
// or an image above Image's limits (logged as a warning). Never throws.
std::shared_ptr<Image> decodePng(ByteSource& source);
std::shared_ptr<Image> decodePng(const void* data, size_t size);
std::shared_ptr<Image> loadPngFile(const std::string& path);

// The file a named image comes from: the name in Documents first, then in the bundle's
// res folder; a name without an extension is also tried with ".png". Absolute names and
// names with a ".." component are refused. nullopt when none exists.
std::optional<std::string> namedImagePath(const std::string& name);
// The decoded named image, or null.
std::shared_ptr<Image> loadNamedImage(const std::string& name);

}  // namespace host::cg
