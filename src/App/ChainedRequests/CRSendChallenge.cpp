/*
 * Runs two tracks side by side: m_State follows the story, and m_ParallelState follows the friend
 * list that decides about the push. The constructor fixes the story's content and enables the
 * second track only for a non-empty template label. Each reply is matched to its track by request
 * id and state. The story alone decides the reported event, but a successful story still waits for
 * the second track to end.
 */
#include "App/ChainedRequests/CRSendChallenge.h"

#include <cctype>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/DirectSocialRequests.h"
#include "App/FeedFunctions.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"

using namespace socialwf;

namespace {
// A link value: percent-encoded so that "&", "=", "?" or "#" inside it cannot add or cut
// parameters of the challenge link.
std::string ChallengeLinkValue(const std::optional<std::string>& value) {
  // A missing value becomes empty text, so its parameter stays in the link with nothing after the
  // "=".
  const std::string text = value.value_or("");
  CoreController* controller = GetCoreController();
  return controller ? controller->stringURLEncode(text) : PercentEscapeAll(text);
}
}  // namespace

CRSendChallenge::CRSendChallenge(std::optional<std::string> targetZentariId,
                                 std::optional<std::string> metadata,
                                 std::optional<std::string> pushNotificationTemplateLabel,
                                 nlohmann::json pushNotificationOverrideValues,
                                 nlohmann::json pushNotificationCustomParams)
    : m_FriendZentariId(std::move(targetZentariId)),
      m_Metadata(std::move(metadata)),
      m_PushNotificationTemplateLabel(std::move(pushNotificationTemplateLabel)),
      m_PushNotificationOverrideValues(std::move(pushNotificationOverrideValues)),
      m_PushNotificationCustomParams(std::move(pushNotificationCustomParams)) {
  // The avatar and user id are read once here, so a later change of user does not alter the story.
  const SocialUser self = GetCurrentSocialUser();
  m_NewsFeedOverrides = {{"GAMENAME", GetGameName().value_or("")}};
  m_NewsFeedImageUrl =
      self.isAvatarFetched() && self.avatar->imageUrl ? *self.avatar->imageUrl : std::string();
  // The accept link is built only when the cached game info is found; otherwise the metadata is
  // the bare word "halvex".
  if (GetCachedGameInfo(GetAppSellId()))
    m_NewsFeedMetadata = "halvex/acceptChallenge/?targetUid=" + ChallengeLinkValue(m_FriendZentariId) +
                         "&initiatorUid=" + ChallengeLinkValue(self.qzmobileUserId) +
                         "&metadata=" + ChallengeLinkValue(m_Metadata);
  else
    m_NewsFeedMetadata = "halvex";
  if (m_PushNotificationTemplateLabel && !m_PushNotificationTemplateLabel->empty()) m_ParallelState = 3;
}

void CRSendChallenge::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = PostStory(
        m_FriendZentariId, std::string("halvex_challenge"), std::string("halvex_news_challenge_casual"),
        m_NewsFeedOverrides, std::string("qzhalvex://feeds/invites"), m_NewsFeedMetadata, m_NewsFeedImageUrl);
    m_State = 2;
  }
  // Not an else branch: one call sends both the story and the friend list request, so neither
  // waits for the other.
  if (m_ParallelState == 3) {
    m_ParallelPendingRequestId = GetFriendList(true);
    m_ParallelState = 4;
  }
}

// Lists only requests still in flight, so there can be two ids, one or none.
std::vector<int> CRSendChallenge::getSubRequestIds() const {
  std::vector<int> ids;
  if (m_State == 2 && m_PendingRequestId >= 0) ids.push_back(m_PendingRequestId);
  if (m_ParallelState == 4 && m_ParallelPendingRequestId >= 0) ids.push_back(m_ParallelPendingRequestId);
  return ids;
}

bool CRSendChallenge::isComplete() const {
  // A failed story completes at once. A posted one (5) with the friend list still out (4) is not
  // complete until that track reaches 5 or 6.
  return m_State == 6 ||
         (m_State == 5 && (m_ParallelState == 0 || m_ParallelState == 5 || m_ParallelState == 6));
}

bool CRSendChallenge::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId == m_PendingRequestId && m_State == 2)
    return event == kPostStoryDone || event == kPostStoryError || IsServiceLevelEvent(event);
  if (requestId == m_ParallelPendingRequestId && m_ParallelState == 4)
    return event == kFriendListDone || event == kFriendListError || IsServiceLevelEvent(event);
  return false;
}

void CRSendChallenge::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (requestId == m_PendingRequestId && m_State == 2 &&
      isWaitingForResponseFromRequestId(requestId, event)) {
    m_CompletedResults = data;
    if (event == kPostStoryDone) {
      m_State = 5;
      return;
    }
    m_State = 6;
    // Only a request already sent has an answer to discard. Closing the track as 5 also keeps
    // isWaitingToSendNextRequest from asking for the friend list after the failure.
    if (m_ParallelState == 4) IgnoreResponse(m_ParallelPendingRequestId, kFriendListDone, kFriendListError);
    if (m_ParallelState == 3 || m_ParallelState == 4) m_ParallelState = 5;
    return;
  }
  if (requestId == m_ParallelPendingRequestId && m_ParallelState == 4 &&
      isWaitingForResponseFromRequestId(requestId, event)) {
    if (event == kFriendListDone) {
      // The reply's data is not read; the target is looked up in the user cache, and a target that
      // is absent or whose is_friend is not 2 gets no push.
      const auto target = GetCachedUserByZentariId(m_FriendZentariId);
      if (target && target->is_friend == 2 && m_PushNotificationTemplateLabel &&
          !m_PushNotificationTemplateLabel->empty()) {
        const int push =
            SendPushNotification(m_FriendZentariId, m_PushNotificationTemplateLabel,
                                 m_PushNotificationOverrideValues, m_PushNotificationCustomParams);
        // The push outcome is ignored, so a failed push neither delays nor changes the reported
        // result.
        IgnoreResponse(push, kPushDone, kPushError);
        pushSent_ = true;
      }
      m_ParallelState = 5;
    } else {
      // Service-level failures land here too and leave the story's state alone.
      m_ParallelState = 6;
    }
  }
}

void CRSendChallenge::sendCompleteEvent() {
  dispatchCompletion(m_State == 5 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_CompletedResults);
  finishChainedRequest();
}
