/*
 * Starts the requests for message templates and for reading, posting and deleting news-feed
 * stories. There are two layers: the lower functions take a request id, store their parameters and
 * queue one core state, while the upper ones start a chained workflow under a new id with a pair
 * of event numbers. In the lower layer the parameters must be stored before the state is added,
 * because the state itself carries only its number and the id. Without a controller the lower
 * functions return -1 and queue nothing.
 */
#include "App/FeedFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "App/ChainedRequests/CRDeleteStory.h"
#include "App/ChainedRequests/CRGetUserFeeds.h"
#include "App/ChainedRequests/CRPostStory.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/ChainedRequests/StartWorkflow.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {

// PostStory passes the same number to its workflow as a literal, so a change has to be made in
// both places.
constexpr int kFeedEventPostStoryError = 47;

// The comma-separated parts of a list, each once, in first-seen order.
std::vector<std::string> FeedListParts(const std::string& text, bool dropZero) {
  // With dropZero, "5,0,7,5" gives {"5", "7"}. An empty text is still read once and gives a single
  // empty part, not an empty list.
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    std::string part = text.substr(from, comma - from);
    // Only the exact text "0" is dropped; "00" or a "0" with a space stays. Parts are compared as
    // they stand, without trimming or case folding.
    if (!(dropZero && part == "0") && std::find(parts.begin(), parts.end(), part) == parts.end())
      parts.push_back(std::move(part));
    from = comma + 1;
  }
  return parts;
}

// Each value is percent-encoded: an "&", "+" or "#" inside one must not add or cut
// parameters of the query. The commas between values stay.
std::string FeedEncodedList(const CoreController& controller, const std::vector<std::string>& parts) {
  // The comma depends on the text written so far, so an empty first part leaves no leading comma.
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += ",";
    out += controller.stringURLEncode(part);
  }
  return out;
}

// {"score": 5} becomes [{"name": "score", "value": 5}]. Anything but an object gives an empty
// array, so "overrideValues" is a list in both bodies that use it.
nlohmann::json FeedOverrideList(const nlohmann::json& values) {
  nlohmann::json list = nlohmann::json::array();
  if (values.is_object())
    for (auto it = values.begin(); it != values.end(); ++it)
      list.push_back({{"name", it.key()}, {"value", it.value()}});
  return list;
}

std::string FeedText(const std::optional<std::string>& value) { return value.value_or(std::string()); }

bool FeedIsChallengeCategory(const std::string& list) {
  // Only the incoming text is lowered, so kChallengeFeedCategory must itself contain no upper-case
  // letters. The whole list has to match: a second category beside the challenge one makes the
  // result false.
  const std::string challenge = kChallengeFeedCategory;
  if (list.size() != challenge.size()) return false;
  // The cast is needed because tolower is undefined for negative char values other than EOF.
  for (size_t i = 0; i < list.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(list[i])) != challenge[i]) return false;
  return true;
}

}  // namespace

int GetMessageTemplate(const std::optional<std::string>& templateTypeCode,
                       const nlohmann::json& overrideValues) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  CoreUserInfo* info = GetCoreUserInfo();
  const nlohmann::json body = {{"clientApiVersion", "1.0.2"},
                               {"hwId", std::to_string(info ? info->m_iHWID : 0)},
                               {"sellId", std::to_string(info ? info->m_iAppSellId : 0)},
                               {"templateTypeCode", FeedText(templateTypeCode)},
                               {"language", info ? info->m_LangCode.value_or(std::string()) : std::string()},
                               {"overrideValues", FeedOverrideList(overrideValues)}};
  // This body goes through the session's post data, while the other requests below use
  // GetRequestParams(). Without a session it is not stored, but the state is still queued.
  if (Social_Info* social = GetSocialInfo()) social->setPostParamsData(body.dump());
  controller->addState(76, id);
  return id;
}

int GetUserFeedsPrivate(const std::optional<std::string>& owners,
                        const std::optional<std::string>& categories, bool includeGlobal, int page,
                        int pageSize, std::optional<double> lastUpdate) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  CoreUserInfo* info = GetCoreUserInfo();
  // Owners lose "0" and categories keep it. Null categories fall back to the default list, but an
  // empty text does not: it gives one empty category.
  const std::vector<std::string> ownerParts = FeedListParts(FeedText(owners), true);
  const std::vector<std::string> categoryParts =
      FeedListParts(categories ? *categories : std::string(kDefaultFeedCategories), false);
  // Joined without encoding, only for the challenge test at the end. Duplicates are already gone,
  // so the challenge category given twice still counts as a pure challenge request.
  std::string categoryText;
  for (const auto& part : categoryParts) categoryText += (categoryText.empty() ? "" : ",") + part;
  std::string params =
      "owners=" + FeedEncodedList(*controller, ownerParts) +
      "&categories=" + FeedEncodedList(*controller, categoryParts) +
      "&includeGlobal=" + (includeGlobal ? "true" : "false") + "&locale=" +
      controller->stringURLEncode(info ? info->m_LangCode.value_or(std::string()) : std::string()) +
      "&page=" + std::to_string(page) + "&pageSize=" + std::to_string(pageSize);
  // A changed friend list outranks the caller's lastUpdate, which is then ignored even if it is
  // set.
  if (QZMTX_KORVAData::getInstance().isFriendListUpdatedSinceLastNewsFeedUpdate()) {
    QRLNLog(
        "Friend list updated since last newsfeed update. Omit lastUpdatedTime parameter in getUserFeeds "
        "request.");
  } else if (lastUpdate) {
    // "%.0f" writes a rounded whole number without an exponent, 1000.6 as "1001". The size limit
    // cuts off a longer number instead of overrunning the buffer.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", *lastUpdate);
    params += std::string("&lastUpdatedTime=") + seconds;
  }
  GetRequestParams() = {{"params", params}};
  // 42 serves a list that is exactly the challenge category, 14 everything else.
  controller->addState(FeedIsChallengeCategory(categoryText) ? 42 : 14, id);
  return id;
}

int PostStoryPrivate(const std::optional<std::string>& owner, const std::optional<std::string>& category,
                     const std::optional<std::string>& templateLabel, const nlohmann::json& overrideValues,
                     const std::optional<std::string>& actionLink, const std::optional<std::string>& metadata,
                     const std::optional<std::string>& imageUrl) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  // Only a null owner is refused; an empty one goes on. This path leaves GetRequestParams()
  // untouched and queues no state, and the error is posted with a delay so that the caller already
  // holds the id it refers to.
  if (!owner) {
    // The answer frees the id once delivered.
    PostDelayedEvent(kFeedEventPostStoryError, id, {{"errorCode", "-2000"}}, true);
    return id;
  }
  CoreUserInfo* info = GetCoreUserInfo();
  nlohmann::json body = {{"clientApiVersion", "1.0.2"},
                         {"hwId", std::to_string(info ? info->m_iHWID : 0)},
                         {"productId", std::to_string(info ? info->m_iAppProdId : 0)},
                         {"sellId", std::to_string(info ? info->m_iAppSellId : 0)}};
  // The actor is left out when the user id is unknown, whereas the other optional texts are sent
  // empty.
  if (info && info->m_QZUID) body["actor"] = *info->m_QZUID;
  body["owner"] = *owner;
  body["category"] = FeedText(category);
  body["storyTemplateLabel"] = FeedText(templateLabel);
  // Sent as a list holding one object, [{"action": "goto", "link": ...}]; a missing link becomes
  // empty text.
  body["actionLinks"] = nlohmann::json::array({{{"action", "goto"}, {"link", FeedText(actionLink)}}});
  body["authToken"] = IdentityModuleGetAuthToken().value_or(std::string());
  body["metadata"] = FeedText(metadata);
  body["imageUrl"] = FeedText(imageUrl);
  body["overrideValues"] = FeedOverrideList(overrideValues);
  // The body is dumped to text, so that "params" holds a single string here as it does for the
  // feed and delete requests.
  GetRequestParams() = {{"params", body.dump()}};
  controller->addState(15, id);
  return id;
}

// A null id is not refused: the state is queued with "newsFeedId=" and no value.
int DeleteStoryPrivate(const std::optional<std::string>& newsFeedId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  GetRequestParams() = {{"params", "newsFeedId=" + controller->stringURLEncode(FeedText(newsFeedId))}};
  controller->addState(16, id);
  return id;
}

int GetUserFeeds(const std::optional<std::string>& owners, const std::optional<std::string>& categories,
                 bool includeGlobal, int page, int pageSize, std::optional<double> lastUpdate) {
  // GetChallenges runs the same workflow under 160 and 161, so the event numbers tell a listener
  // which of the two calls is answered.
  return StartWorkflowUnderNewId<CRGetUserFeeds>(43, 44, owners, categories, includeGlobal, page, pageSize, lastUpdate);
}

int GetChallenges(const std::optional<std::string>& owners, bool includeGlobal, int page, int pageSize,
                  std::optional<double> lastUpdate) {
  // The category is fixed here, so callers can choose only the owners, the paging and the last
  // update.
  return StartWorkflowUnderNewId<CRGetUserFeeds>(160, 161, owners, std::optional<std::string>(kChallengeFeedCategory),
                                      includeGlobal, page, pageSize, lastUpdate);
}

int PostStory(const std::optional<std::string>& owner, const std::optional<std::string>& category,
              const std::optional<std::string>& templateLabel, const nlohmann::json& overrideValues,
              const std::optional<std::string>& actionLink, const std::optional<std::string>& metadata,
              const std::optional<std::string>& imageUrl) {
  // The arguments go on unchecked, a missing owner included; PostStoryPrivate has its own test for
  // that.
  return StartWorkflowUnderNewId<CRPostStory>(46, 47, owner, category, templateLabel, overrideValues, actionLink,
                                   metadata, imageUrl);
}

int DeleteStory(const std::optional<std::string>& newsFeedId) {
  return StartWorkflowUnderNewId<CRDeleteStory>(48, 49, newsFeedId);
}
