#pragma once
// Pictures from files and bytes whatever their format (PNG or JPEG, told by their first
// bytes), and the pictures kept in Caches (the picture cache's downloads).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "host/graphics2d/Image.h"

namespace host::cg {

// The largest picture file read whole: larger files are refused before reading.
constexpr size_t kMaxImageFileBytes = size_t{32} << 20;

std::shared_ptr<Image> decodeImage(const void* data, size_t size);
// Null (logged) for a missing, oversized or undecodable file.
std::shared_ptr<Image> loadImageFile(const std::string& path);

// The file of a name in Caches, as namedImagePath checks names (no absolute names, no
// ".." component; without an extension ".png" then ".jpg" are tried). nullopt when absent.
std::optional<std::string> cachedImagePath(const std::string& name);

}  // namespace host::cg
