/*
 * Finds picture files and turns their bytes into images. loadImageFile checks the size, reads the
 * file and hands the bytes to decodeImage, which picks the decoder; cachedImagePath only maps a
 * name to an existing file and loads nothing.
 */
#include "host/graphics2d/ImageFiles.h"

#include <filesystem>
#include <system_error>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/graphics2d/Jpeg.h"
#include "host/graphics2d/Png.h"

namespace host::cg {
namespace {

bool ifIsRegularFile(const std::string& path) {
  // The error_code overload turns a failed lookup into false where the other would throw.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool ifSafeName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Only a whole component equal to ".." is refused: "a/../b" fails, while "a..b" passes.
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::shared_ptr<Image> decodeImage(const void* data, size_t size) {
  if (looksLikeJpeg(data, size)) return decodeJpeg(data, size);
  return decodePng(data, size);
}

std::shared_ptr<Image> loadImageFile(const std::string& path) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) {
    ZLOG_WARN("cannot open image %s", path.c_str());
    return nullptr;
  }
  if (bytes > kMaxImageFileBytes) {
    ZLOG_WARN("image %s: %llu bytes is more than a picture may have", path.c_str(),
              static_cast<unsigned long long>(bytes));
    return nullptr;
  }
  const std::optional<std::string> data = readWholeFile(path);
  // Checked again because the file may have grown since its size was taken.
  if (!data || data->size() > kMaxImageFileBytes) {
    ZLOG_WARN("cannot read image %s", path.c_str());
    return nullptr;
  }
  auto image = decodeImage(data->data(), data->size());
  if (!image) ZLOG_WARN("image %s could not be decoded", path.c_str());
  return image;
}

std::optional<std::string> cachedImagePath(const std::string& name) {
  if (!ifSafeName(name)) return std::nullopt;
  const size_t slash = name.rfind('/');
  // Only a dot after the last slash counts, so "v1.2/cat" has no extension. The exact name is
  // tried first even then, followed by "v1.2/cat.png" and "v1.2/cat.jpg".
  const bool hasExtension = name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  const std::string path = joinPath(cachesDirectory(), name);
  if (ifIsRegularFile(path)) return path;
  if (!hasExtension)
    for (const char* ext : {".png", ".jpg"})
      if (ifIsRegularFile(path + ext)) return path + ext;
  return std::nullopt;
}

}  // namespace host::cg
