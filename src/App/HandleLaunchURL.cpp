/*
 * Sorts a link into one of four outcomes by testing in a fixed order: the application's own
 * scheme, the overlay's scheme, other text with "://", and last a bare path. In-game targets leave
 * through Event_HandleInGameURL. The opener, the can-open check and the overlay pointer are
 * process-wide values installed through the setters; until they are set, both functions answer
 * false and the overlay is null.
 */
#include "App/HandleLaunchURL.h"

#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "KORVAUI/KORVAUIMainViewController.h"

namespace {
std::function<bool(const std::string&)>& externalOpener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}
std::function<bool(const std::string&)>& externalCanOpen() {
  static std::function<bool(const std::string&)> canOpen;
  return canOpen;
}
KORVAUIMainViewController*& overlayRoot() {
  static KORVAUIMainViewController* root = nullptr;
  return root;
}
}  // namespace

void SetExternalURLOpener(std::function<bool(const std::string&)> opener) {
  externalOpener() = std::move(opener);
}

bool CanOpenExternalURL(const std::string& text) {
  return externalCanOpen() ? externalCanOpen()(text) : false;
}
void SetExternalURLCanOpen(std::function<bool(const std::string&)> canOpen) {
  externalCanOpen() = std::move(canOpen);
}

KORVAUIMainViewController* GetKorvaUIMainViewController() { return overlayRoot(); }
void SetKorvaUIMainViewController(KORVAUIMainViewController* root) { overlayRoot() = root; }

bool HandleLaunchURL(const std::string& text) {
  CheckMTXController();
  if (text.empty()) return true;
  CoreUserInfo* info = GetCoreUserInfo();
  KORVAUIMainViewController* overlay = GetKorvaUIMainViewController();
  const std::string ownScheme = "qz" + std::to_string(info ? info->m_iAppSellId : 0) + "://";
  if (text.rfind(ownScheme, 0) == 0) {
    if (overlay) overlay->exitAndGoToGamePlay();
    // The link's path: from the last "/" of "://" on.
    SendEventToListener(Event_HandleInGameURL, 0, text.substr(ownScheme.size() - 1));
    return true;
  }
  // Matches the scheme anywhere in the text. Without an overlay the link drops to the "://" test
  // below and goes to the external opener.
  if (overlay && text.find("qzhalvex://") != std::string::npos) {
    overlay->setShowUIFullExpand(true);
    overlay->korvaLogoPressed(nullptr);
    overlay->landOnKORVAScreen(text);
    return true;
  }
  if (text.find("://") != std::string::npos) {
    QRLNLog("Launching External Browser: " + text);
    return externalOpener() ? externalOpener()(text) : false;
  }
  if (overlay) overlay->exitAndGoToGamePlay();
  SendEventToListener(Event_HandleInGameURL, 0, text);
  return true;
}
