#include "App/HandleLaunchURL.h"

#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"

namespace {
std::function<bool(const std::string&)>& externalOpener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}
}  // namespace

void SetExternalURLOpener(std::function<bool(const std::string&)> opener) {
  externalOpener() = std::move(opener);
}

bool HandleLaunchURL(const std::string& text) {
  CheckMTXController();
  if (text.empty()) return true;
  CoreUserInfo* info = GetCoreUserInfo();
  const std::string ownScheme = "qz" + std::to_string(info ? info->m_iAppSellId : 0) + "://";
  if (text.rfind(ownScheme, 0) == 0) {
    // The link's path: from the last "/" of "://" on.
    SendEventToListener(Event_HandleInGameURL, 0, text.substr(ownScheme.size() - 1));
    return true;
  }
  // The overlay that opens "qzhalvex://" links does not exist here: such links go out
  // like any other.
  if (text.find("://") != std::string::npos) {
    QRLNLog("Launching External Browser: " + text);
    return externalOpener() ? externalOpener()(text) : false;
  }
  SendEventToListener(Event_HandleInGameURL, 0, text);
  return true;
}
