/*
 * Runs an invitation acceptance as a small state machine. In states 1, 3 and 5 sendNextRequest
 * sends a request, keeps its id in m_PendingRequestId and moves to the even state that waits for
 * the answer. isWaitingForResponseFromRequestId filters answers by that id and state, and the
 * handler then picks the next state. The data of the acceptance itself is stored once and is what
 * sendCompleteEvent reports, whatever the follow-up steps return.
 */
#include "App/ChainedRequests/CRAcceptInvite.h"

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/DirectSocialRequests.h"
#include "App/FeedFunctions.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

bool CRAcceptInvite::hasPushLabel() const { return m_PushNotificationTemplateLabel.has_value(); }

void CRAcceptInvite::sendNextRequest() {
  if (m_State == 1) {
    m_PendingRequestId = AcceptInvitePrivate(m_FriendVelmarId);
    m_State = 2;
  } else if (m_State == 3) {
    // The request takes plain strings, so a missing friend id goes out as an empty one.
    m_PendingRequestId = GetUserInfos(std::vector<std::string>{m_FriendVelmarId.value_or("")}, std::nullopt);
    m_State = 4;
  } else if (m_State == 5) {
    const SocialUser self = IdentityModuleGetCurrentSocialUser();
    m_PendingRequestId = GetAvatarsByUserIds(std::vector<std::string>{self.velmarId.value_or("")});
    m_State = 6;
  }
}

std::vector<int> CRAcceptInvite::getSubRequestIds() const {
  // The acceptance itself (state 2) is left out; only the two follow-up fetches are reported, and
  // a negative id gives an empty list.
  if ((m_State == 4 || m_State == 6) && m_PendingRequestId >= 0) return {m_PendingRequestId};
  return {};
}

bool CRAcceptInvite::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId) return false;
  if (m_State != 2 && m_State != 4 && m_State != 6) return false;
  if (IsServiceLevelEvent(event)) return true;
  if (m_State == 2) return event == kAcceptInviteDone || event == kAcceptInviteError;
  if (m_State == 4) return event == kUserInfoDone || event == kUserInfoError;
  return event == kAvatarsDone || event == kAvatarsError;
}

void CRAcceptInvite::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  const bool storyStep = IsFriendAcceptStoryEnabled();
  if (m_State == 2) {
    // A service-level failure here is a failed acceptance: the error event with its data.
    m_CompletedResults = data;
    if (event != kAcceptInviteDone) {
      m_State = 8;
      return;
    }
    // Reached only after a successful acceptance; a failed one returns above and leaves the
    // received invites alone.
    QZMTX_KORVAData::getInstance().clearReceivedInvites();
    // The friend's record is needed only for the push or the story. With neither the chain goes 2
    // to 7; with a label but no story it goes 2, 3, 4, 7.
    m_State = hasPushLabel() || storyStep ? 3 : 7;
    return;
  }
  // From here on the acceptance stands: a failed step only leaves out what follows it.
  if (m_State == 4) {
    if (event != kUserInfoDone) {
      m_State = 7;
      return;
    }
    // An answer that is no object or lacks userInfo is decoded as null. An empty user list skips
    // the push, but the chain still moves on to the story when that is enabled.
    const auto users = DecodeUsers(data.is_object() ? data.value("userInfo", nlohmann::json()) : nullptr);
    if (!users.empty()) {
      m_FriendZentariId = users.front().qzmobileUserId;
      if (hasPushLabel()) {
        const int push =
            SendPushNotification(m_FriendZentariId, m_PushNotificationTemplateLabel,
                                 m_PushNotificationOverrideValues, m_PushNotificationCustomParams);
        // The chain does not wait for the push, so its answer is registered here as one to be
        // ignored.
        IgnoreResponse(push, kPushDone, kPushError);
      }
    }
    m_State = storyStep ? 5 : 7;
    return;
  }
  // A failed avatar fetch skips the story and still ends in 7.
  if (event == kAvatarsDone) {
    const SocialUser self = GetCurrentSocialUser();
    std::shared_ptr<IdentityAvatar> avatar = self.avatar;
    // The current user may carry no avatar, in which case the cached record of the same user is
    // tried; without either the story goes out with no image.
    if (!avatar)
      if (auto cached = GetCachedUserByVelmarId(self.velmarId)) avatar = cached->avatar;
    const auto friendRecord = GetCachedUserByZentariId(m_FriendZentariId);
    nlohmann::json overrides = {
        {"USERNAME", self.displayname().value_or("")},
        {"USERNAME2", friendRecord ? friendRecord->displayname().value_or("") : std::string()}};
    const int story = PostStory(
        self.qzmobileUserId, std::string("halvex_info"), std::string("halvex_news_friendaccept"), overrides,
        std::string("qzhalvex://friends/myfriends"), std::nullopt, avatar ? avatar->imageUrl : std::nullopt);
    IgnoreResponse(story, kPostStoryDone, kPostStoryError);
  }
  m_State = 7;
}

void CRAcceptInvite::sendCompleteEvent() {
  const int event = m_State == 7 ? m_OriginalSuccessEvent : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  if (event != m_OriginalErrorEvent) {
    const auto friendRecord = GetCachedUserByVelmarId(m_FriendVelmarId);
    SendEventToGameListener(kFriendAddAccepted, -1, friendRecord ? friendRecord->encode() : nlohmann::json());
  }
  finishChainedRequest();
}
