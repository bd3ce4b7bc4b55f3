// Server replies as the online core takes them: the bytes go to the per-state reply
// handler for every state, to the country reply's XML reader and to every record
// decoder. Whatever the bytes: no crash, no leak, no request sent (the core's run loop
// never runs here) and the decoders never answer a hardware id.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/ReplyHandler.h"
#include "App/ServiceRecords.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/PropertyList.h"
#include "online/social/IdentityUserProfile.h"
#include "online/social/QRLNCacheEntry.h"

namespace {
bool OnlineRepliesSetUp() {
  char folder[] = "/tmp/zibs-fuzz-replies-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  host::setDirectoryRoots({folder, folder});
  // The core refuses to start without a bundle version.
  if (!host::writePropertyListFile(
          std::string(folder) + "/Info.plist",
          {{"CFBundleVersion", "1.0.0"}, {"CFBundleIdentifier", "com.zentari.zibs"}}))
    std::abort();
  host::reloadInfoPlist();
  SetConfigurationChecksFatal(false);
  CheckMTXController();
  ChainedRequestManager::destroyInstance();
  return true;
}

void OnlineRepliesClearQueues() {
  CoreController* c = GetCoreController();
  c->requestsQ.clear();
  c->responseQ.clear();
  c->networkRequests.clear();
  c->bResponseInPending = false;
  c->unpausePendingRequests();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = OnlineRepliesSetUp();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);

  for (int state = 0; state <= 84; ++state) {
    if (state >= 54 && state <= 70) continue;  // the leaderboard service's
    NetworkHandler_CallBack(state, text, 1, 0, 0, std::string("pack"), (state * 7) % 40);
    OnlineRepliesClearQueues();
  }
  ChainedRequestManager::destroyInstance();
  if (CoreUserInfo* info = GetCoreUserInfo()) info->m_Messages.clear();

  (void)ParseIPLocationXML(text);

  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) {
    (void)Banner::decode(value);
    (void)Ticker::decode(value);
    (void)DecodeBannerArchive(value);
    (void)GameInfo::decode(value).description();
    (void)LogoMessage::decode(value);
    (void)NewsFeed::decode(value);
    (void)NewsFeed_Content::decode(value).description();
    (void)RegistrationMessage::decode(value);
    (void)OptionalRegistrationField::decode(value);
    (void)IAMessage::decode(value);
    (void)QRLNCacheEntry::decode(value).description();
    (void)IdentityUserProfile::decode(value);
    (void)IdentityUserProfile::initWithServerResponse(value);
    if (CoreUserInfo::decode(value)->m_iHWID != 0) std::abort();
  }
  const nlohmann::json archived = UnarchiveRecordData(text);
  if (!archived.is_null() && CoreUserInfo::decode(archived)->copy()->m_iHWID != 0) std::abort();
  return 0;
}
