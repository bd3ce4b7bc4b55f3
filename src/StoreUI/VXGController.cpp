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

namespace {
struct VXGState {
  VXGClientCallback callback;
  bool open = false;
  std::vector<VXGCall> calls;
};
VXGState& vxgState() {
  static VXGState state;
  return state;
}
}  // namespace

void VXGSetClientCallback(VXGClientCallback callback) { vxgState().callback = std::move(callback); }
const VXGClientCallback& VXGGetClientCallback() { return vxgState().callback; }
bool IsGalleryOpen() { return vxgState().open; }
void SetGalleryOpen(bool open) { vxgState().open = open; }

void VXGStartLogin(int galleryId) {
  vxgState().calls.push_back({"VXGStartLogin", {std::to_string(galleryId)}});
}

void VXGReenterWithIds(int hwId, int productId, int sellId, const std::string& appVersion, int galleryId) {
  vxgState().calls.push_back({"VXGReenterWithIds",
                              {std::to_string(hwId), std::to_string(productId), std::to_string(sellId),
                               appVersion, std::to_string(galleryId)}});
}

bool VXGEnter(int requestId, int hwId, int productId, int sellId, const std::string& language,
              const std::string& appVersion, int galleryId, const std::string& context) {
  vxgState().calls.push_back(
      {"VXGEnter",
       {std::to_string(requestId), std::to_string(hwId), std::to_string(productId), std::to_string(sellId),
        language, appVersion, std::to_string(galleryId), context}});
  SetGalleryOpen(true);
  return true;
}

void VXGPauseApp() { vxgState().calls.push_back({"VXGPauseApp", {}}); }
void VXGResumeApp() { vxgState().calls.push_back({"VXGResumeApp", {}}); }
void VXGShowWindow() { vxgState().calls.push_back({"VXGShowWindow", {}}); }

void VXGEnterBackground() {
  vxgState().calls.push_back({"VXGEnterBackground", {}});
  VXGSaveCachedPage();
}

void VXGShutdown() {
  vxgState().calls.push_back({"VXGShutdown", {}});
  VXGSaveCachedPage();
  vxgCachedPageSlot().reset();
}

void VXGSaveCachedPage() {
  const auto& page = vxgCachedPageSlot();
  if (!page) return;
  if (!host::archiveToFile(host::joinPath(host::cachesDirectory(), "cachedPage"), "NSDictionary", *page))
    ZLOG_WARN("gallery: cached page could not be saved");
}

void VXGSetCachedPage(const nlohmann::json& page) { vxgCachedPageSlot() = page; }

const std::vector<VXGCall>& VXGCalls() { return vxgState().calls; }
void ResetVXGForTesting() { vxgState() = VXGState(); }
