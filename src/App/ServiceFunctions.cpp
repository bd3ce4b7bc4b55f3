/*
 * Entry points that start service requests and hand back the request id by which the caller can
 * follow them, plus thin forwards for listeners and the UI. The functions that do their own work
 * fetch the controller, take an id from it and then either queue a state or set flags for a later
 * post. Without a controller they return -1 and start nothing.
 */
#include "App/ServiceFunctions.h"

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "App/StoreCatalogue.h"
#include "App/TrackingStore.h"
#include "online/social/IdentityModule.h"

int GetGamesOwnedPrivate(const std::vector<std::string>& userIds) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  nlohmann::json ids = userIds;
  QRLNLog("GetGamesOwnedPrivate = " + ids.dump());
  // One user goes out as the bare id under state 43. Any other count, an empty list included, uses
  // state 44 with a JSON text that holds the whole list.
  if (userIds.size() == 1) {
    // The parameters are set before addState, so they are in place when the state is queued.
    GetRequestParams() = {{"params", userIds.front()}};
    controller->addState(43, id);
  } else {
    CoreUserInfo* info = GetCoreUserInfo();
    // Without user info the hardware id is sent as the text "0". The body is dumped to text, so
    // "params" is a string in both branches.
    nlohmann::json body = {
        {"clientApiVersion", "1.0.2"}, {"hwId", std::to_string(info ? info->m_iHWID : 0)}, {"uids", ids}};
    GetRequestParams() = {{"params", body.dump()}};
    controller->addState(44, id);
  }
  return id;
}

int FlushTrackingEvents() {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  // No state is queued here: the flags ask for the post, and the id only stands for its outcome.
  controller->bForcePostEventsData = true;
  SetForcedEventPost(true);
  // The forced post's outcome comes back under this id, which is freed then.
  AddTrackingFlushId(id);
  // Network types "W" and "G" allow batches of 200 events; every other value, an empty one
  // included, gets 100.
  SetEventBatchLimit(controller->networkType == "W" || controller->networkType == "G" ? 200 : 100);
  return id;
}

SocialUser GetCurrentSocialUser() { return IdentityModuleGetCurrentSocialUser(); }

int GetNewItemsForListener(bool fetchDescriptorPacks, int listenerId) {
  // The function is passed uncalled, so CallForListener can make the call itself. The listener id
  // comes first there but last in these wrappers.
  return CallForListener(listenerId, GetNewItems, fetchDescriptorPacks);
}

int GetAllItemsForListener(bool fetchDescriptorPacks, int listenerId) {
  return CallForListener(listenerId, GetAllItems, fetchDescriptorPacks);
}

int GetItemsInCategoryForListener(const std::optional<std::string>& category, bool fetchDescriptorPacks,
                                  int listenerId) {
  // The category is passed on as received, so an absent one stays absent and is not turned into an
  // empty name.
  return CallForListener(listenerId, GetItemsInCategory, category, fetchDescriptorPacks);
}

int FlushTrackingEventsForListener(int listenerId) {
  return CallForListener(listenerId, FlushTrackingEvents);
}

int GetBannerForListener(int type, int listenerId) { return CallForListener(listenerId, GetBanner, type); }
int GetThumbsForListener(int type, int listenerId) { return CallForListener(listenerId, GetThumbs, type); }
int GetTickersForListener(int type, int mostTickers, int listenerId) {
  return CallForListener(listenerId, GetTickers, type, mostTickers);
}
int GetCategoriesForListener(int listenerId) { return CallForListener(listenerId, GetCategories); }
int PurchaseItemForListener(int sellId, int listenerId) {
  return CallForListener(listenerId, PurchaseItem, sellId);
}
int RestoreItemsForListener(int listenerId) { return CallForListener(listenerId, RestoreItems); }
int GetDownloadItemUrlForListener(int sellId, int listenerId) {
  return CallForListener(listenerId, GetDownloadItemUrl, sellId);
}

bool CheckNetworkAvailableForUI() { return CheckNetworkAvailable(); }

bool IsRequestIdInUse(int requestId) {
  CoreController* controller = GetCoreController();
  // Requests are keyed by the id's decimal text, so id 7 is looked up as "7". Without a controller
  // the answer is false.
  return controller && controller->networkRequests.count(std::to_string(requestId)) > 0;
}

bool IsIdentityServiceLoggedInForUI() { return IsIdentityServiceLoggedIn(); }
SocialUser GetCurrentSocialUserForUI() { return GetCurrentSocialUser(); }
int IsLoginInProgressForUI() { return IsLoginInProgress(); }
std::string GetDeviceModelForUI() { return GetDeviceModel(); }
