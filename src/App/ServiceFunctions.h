#pragma once
// Public service functions of the online core that the workflows and the SDK's own
// screens call. Each queues its request state and returns the request id at once; the
// "ForListener" entries route the request's events to the caller's listener id, the
// "ForUI" entries hand the plain function's answer on.
#include <optional>
#include <string>
#include <vector>

#include "App/CoreEvents.h"
#include "online/social/SocialUser.h"

// The games owned by the users (state 43 for one user id, else 44); answers 180 with
// "uids" (user id to list of sell ids) or 181.
int GetGamesOwnedPrivate(const std::vector<std::string>& userIds);

// Posts the held tracking events on the next tick; the post's outcome (1, 2 or 37)
// comes back under the id returned, which is freed then.
int FlushTrackingEvents();

// The signed-in user of the identity service (a blank record when nobody is).
SocialUser GetCurrentSocialUser();

// Whether the request id is in flight (taken and not yet freed).
bool IsRequestIdInUse(int requestId);

// The call's request id, mapped to the listener. An id that already ended (a call that
// answers nothing) is not mapped: a later request with that id is not the listener's.
template <typename Call, typename... Args>
int CallForListener(int listenerId, Call call, Args&&... args) {
  const int requestId = call(std::forward<Args>(args)...);
  if (requestId >= 0 && IsRequestIdInUse(requestId)) MapRequestToListener(requestId, listenerId);
  return requestId;
}

int GetNewItemsForListener(bool fetchDescriptorPacks, int listenerId);
int GetAllItemsForListener(bool fetchDescriptorPacks, int listenerId);
int GetItemsInCategoryForListener(const std::optional<std::string>& category, bool fetchDescriptorPacks,
                                  int listenerId);
int FlushTrackingEventsForListener(int listenerId);
int GetBannerForListener(int type, int listenerId);
int GetThumbsForListener(int type, int listenerId);
int GetTickersForListener(int type, int mostTickers, int listenerId);
int GetCategoriesForListener(int listenerId);
int PurchaseItemForListener(int sellId, int listenerId);
int RestoreItemsForListener(int listenerId);
int GetDownloadItemUrlForListener(int sellId, int listenerId);

// Whether the device has a network connection, for the store screens.
bool CheckNetworkAvailableForUI();

bool IsIdentityServiceLoggedInForUI();
SocialUser GetCurrentSocialUserForUI();
int IsLoginInProgressForUI();
std::string GetDeviceModelForUI();
