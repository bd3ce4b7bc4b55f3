// The invitations count on the logo badge and the news category, the poll that asks the
// server for invitations while none are pending, and the dropping of those that cannot
// be acted on.
#include <chrono>

#include "App/CoreIdentity.h"
#include "App/ReplyHandler.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_NewsFeed.h"
#include "KORVAUI/KORVA_NewsViewController.h"

void KORVAUIMainViewController::updateNewsBadgeCounter() {
  // Writes to whichever counter the user can see: the category bar while the overlay is up, the
  // logo badge otherwise.
  const int count = KORVA_DataManager::getSharedInstance().fetchNewsInvitesBadgeCount();
  if (isKORVAUIShowing()) {
    if (mCatBar) mCatBar->setNewsBadgeCounter(count);
  } else if (mKORVALogoCounter) {
    mKORVALogoCounter->setLblValue(count);
  }
}

void KORVAUIMainViewController::startUpdateInvitesBadgeCountTimer() {
  // Polling serves to discover the first invitation, so a count above zero starts nothing. A timer
  // already running is left as it is in that case.
  if (KORVA_DataManager::getSharedInstance().fetchNewsInvitesBadgeCount() != 0) return;
  stopUpdateInvitesBadgeCountTimer();
  int interval = GetBadgePollInterval();
  // A zero or negative setting falls back to 300 seconds, so a bad value can't turn the repeating
  // timer into a tight loop.
  if (interval <= 0) interval = 300;
  // The root stops its poll when it goes, so the timer may call it.
  mUpdateInvitesBadgeCountTimer =
      host::RunLoop::main().scheduleTimer(std::chrono::seconds(interval), true, [this](host::Timer&) { fetchInvites(); });
}

void KORVAUIMainViewController::stopUpdateInvitesBadgeCountTimer() {
  if (!mUpdateInvitesBadgeCountTimer) return;
  // Invalidated before the handle is released, so ending the repeats doesn't depend on this being
  // the last reference. The timer's callback holds a bare pointer to the root.
  mUpdateInvitesBadgeCountTimer->invalidate();
  mUpdateInvitesBadgeCountTimer.reset();
}

void KORVAUIMainViewController::fetchInvites() {
  // The poll may tick after a sign-out; the tick then does nothing.
  if (!IsIdentityServiceLoggedIn()) return;
  host::NotificationCenter& nc = host::NotificationCenter::defaultCenter();
  // One observation at a time: a second fetch before the answer hears that answer once.
  nc.removeObserver(this, "DM_NEWS_INVITES_DATA_RETRIEVED");
  nc.addNotificationObserver(this, "DM_NEWS_INVITES_DATA_RETRIEVED",
                             [this](const host::Notification& n) { handleInvitesRetrieved(n); });
  // Requested after the observer is in place, so an answer posted during this very call is still
  // heard.
  KORVA_DataManager::getSharedInstance().fetchNewsInvitesBatch(false);
}

void KORVAUIMainViewController::handleInvitesRetrieved(const host::Notification& notification) {
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  // Read before the loop, because deleting stories may change what the data layer reports.
  const int before = dm.getChallengesBadgeCount();
  int deleted = 0;
  if (const KORVA_NewsFeedList* list = notification.objectFor<KORVA_NewsFeedList>("fetchNewsChallenges")) {
    const SocialUser me = GetCurrentSocialUserForUI();
    for (const auto& item : *list) {
      if (!item) continue;
      // The sender is looked up in the cache alone, so an invitation with no sender id, or from
      // somebody not cached, is dropped.
      const std::optional<SocialUser> sender =
          item->mZentariId ? GetCachedUserByZentariIdForUI(*item->mZentariId) : std::nullopt;
      int sellId = 0;
      if (item->mSellId) sellId = std::atoi(item->mSellId->c_str());
      // An invitation survives if its sender is cached with friend state 2 and the game is either
      // challengeable or not in ownership state 2 for this user. A missing sell id is looked up as
      // 0.
      const bool keep = sender && sender->is_friend == 2 && (item->mChallengeable || me.ownsSellId(sellId) != 2);
      if (keep) continue;
      dm.deleteStory(item->mNewsFeedId);
      ++deleted;
    }
  }
  // Clamped at zero: 5 before and 2 deleted leaves 3, while 1 before and 2 deleted leaves 0 and
  // not -1.
  dm.setChallengesBadgeCount(std::max(0, before - deleted));
  // The tab is touched just when the news screen is the one on display, not merely when its
  // controller still exists.
  if (mECurrentScreen == kNews && mNewsViewController && mCurrentViewController == mNewsViewController.get())
    mNewsViewController->setRightTabNumber(dm.fetchNewsInvitesBadgeCount());
  updateNewsBadgeCounter();
  // Ends the observation fetchInvites opened, so later posts of the same name don't run the
  // clean-up again.
  host::NotificationCenter::defaultCenter().removeObserver(this, "DM_NEWS_INVITES_DATA_RETRIEVED");
}

void KORVAUIMainViewController::handleAvatarsLoaded(const host::Notification& notification) {
  bool loaded = false;
  const nlohmann::json& info = notification.userInfo;
  if (info.is_object() && info.contains("notifyAvatarsLoaded")) {
    const nlohmann::json& v = info["notifyAvatarsLoaded"];
    // The flag may come as a boolean, a number or text, and any text other than "0" counts as
    // loaded. A string or boolean sent as the notification's object overrides it below.
    loaded = v.is_boolean() ? v.get<bool>() : v.is_number() ? v.get<int>() != 0 : v.is_string() && v != "0";
  }
  if (const std::string* s = notification.objectFor<std::string>("notifyAvatarsLoaded")) loaded = *s != "0";
  if (const bool* b = notification.objectFor<bool>("notifyAvatarsLoaded")) loaded = *b;
  if (loaded && mCurrentViewController) mCurrentViewController->updateView();
}
