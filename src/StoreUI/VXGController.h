#pragma once
// The more-games gallery's entry points used at the online layer's start.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Loads the gallery's archived page ("cachedPage" in Caches); an unreadable one is dropped.
void VXGLoadCachedPage();
const std::optional<nlohmann::json>& VXGCachedPage();
void VXGDropCachedPage();

// The gallery's event callback (event, request id, data).
using VXGClientCallback = std::function<void(int event, int requestId, const nlohmann::json& data)>;
void VXGSetClientCallback(VXGClientCallback callback);
const VXGClientCallback& VXGGetClientCallback();
// Whether the gallery is open (set by its entry, cleared when it closes).
bool IsGalleryOpen();
void SetGalleryOpen(bool open);
// The gallery's guest login for its id, and fresh ids for the open gallery. Until the
// gallery talks to its server the calls are kept for the callers to check.
void VXGStartLogin(int galleryId);
void VXGReenterWithIds(int hwId, int productId, int sellId, const std::string& appVersion, int galleryId);
// Opens the gallery for the request id with the game's ids and the context text (such as
// "menu"); it reports leaving under that id.
bool VXGEnter(int requestId, int hwId, int productId, int sellId, const std::string& language,
              const std::string& appVersion, int galleryId, const std::string& context);
// The life-cycle hooks while the gallery is open: pause and resume (nothing to do yet),
// bring its window back, save its cached page on going to the background, and on shut-down
// save the page and release it.
void VXGPauseApp();
void VXGResumeApp();
void VXGShowWindow();
void VXGEnterBackground();
void VXGShutdown();
// Writes the cached page ("cachedPage" in Caches) when there is one.
void VXGSaveCachedPage();
void VXGSetCachedPage(const nlohmann::json& page);
struct VXGCall {
  std::string name;
  std::vector<std::string> args;
};
const std::vector<VXGCall>& VXGCalls();
void ResetVXGForTesting();
