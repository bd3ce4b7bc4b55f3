#include "StoreUI/VXGController.h"

#include <filesystem>

#include "host/foundation/Directories.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/Log.h"

namespace {
std::optional<nlohmann::json>& vxgCachedPageSlot() {
  static std::optional<nlohmann::json> page;
  return page;
}
}  // namespace

void VXGLoadCachedPage() {
  const std::string path = host::joinPath(host::cachesDirectory(), "cachedPage");
  vxgCachedPageSlot().reset();
  if (!std::filesystem::exists(path)) return;
  auto archived = host::unarchiveFile(path);
  if (!archived) {
    ZLOG_WARN("gallery: cached page could not be read; dropped");
    return;
  }
  vxgCachedPageSlot() = archived->root;
}

const std::optional<nlohmann::json>& VXGCachedPage() { return vxgCachedPageSlot(); }
void VXGDropCachedPage() { vxgCachedPageSlot().reset(); }
