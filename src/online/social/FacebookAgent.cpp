/*
 * Runs a Facebook session for one delegate: it resumes or starts a login, reads the profile and
 * friends, publishes posts and uploads photos. Requests go to the client, and its answers come
 * back through the callbacks further down. A login is reported with userLoggedIn only after
 * fbDidLogin has stored the token and the getMyInfo request it starts has been answered. The
 * single field fbRequestState_ tells which kind of request an answer belongs to, so requests that
 * set it must not overlap.
 */
#include "online/social/FacebookAgent.h"

#include <cmath>

#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics2d/Jpeg.h"
#include "host/graphics2d/JpegEncoder.h"
#include "host/graphics2d/Png.h"

namespace {
const host::social::FacebookClient::Params kProfileFields = {
    {"fields", "id,name,gender,picture,first_name,last_name"}};
}  // namespace

FacebookAgent::FacebookAgent(std::string appId, FacebookAgentDelegate* delegate)
    : fbApplicationId_(std::move(appId)),
      delegate_(delegate),
      facebook_(std::make_unique<host::social::FacebookClient>(
          fbApplicationId_, static_cast<host::social::FacebookSessionDelegate*>(this))) {
  auto& defaults = host::UserDefaults::standard();
  const nlohmann::json token = defaults.objectForKey(kAccessTokenKey);
  if (token.is_string()) {
    facebook_->setAccessToken(token.get<std::string>());
    const nlohmann::json expiry = defaults.objectForKey(kExpirationDateKey);
    // The expiry is stored in seconds while the client takes milliseconds: 1700000000.5 becomes
    // 1700000000500. Infinite and NaN values are skipped, because converting them to an integer is
    // undefined.
    if (expiry.is_number() && std::isfinite(expiry.get<double>()))
      facebook_->setExpirationDate(int64_t(expiry.get<double>() * 1000.0));
  }
  // Whether a session was resumed, never the token itself.
  logResume(facebook_->isSessionValid());
  // A resumed session takes the same path as a fresh login, so the delegate is already called
  // during construction. Without a valid session the stored remains are cleared, and the flag
  // holds back userLoggedOut, since nobody logged out.
  if (facebook_->isSessionValid()) {
    if (delegate_) delegate_->userLoggingIn();
    fbDidLogin();
  } else {
    bIgnoreCallback_ = true;
    fbDidLogout();
  }
}

FacebookAgent::~FacebookAgent() = default;

void FacebookAgent::logResume(bool valid) {
  ZLOG_DEBUG("Facebook Agent: Resume: %s", valid ? "stored session valid" : "no valid stored session");
}

// A session that is still valid skips authorisation and goes straight to storing the token and
// loading the profile, so the delegate hears of success in the same way.
void FacebookAgent::fbLogin() {
  ++loginsStarted_;
  if (facebook_->isSessionValid()) {
    fbDidLogin();
    return;
  }
  facebook_->authorize({"publish_stream", "read_stream"});
}

// The flag must be set before the client is called, because fbDidLogout reads it.
void FacebookAgent::fbLogout(bool ignore) {
  bIgnoreCallback_ = ignore;
  facebook_->logout(this);
}

void FacebookAgent::extendAccessToken() {
  if (facebook_) facebook_->extendAccessToken();
}

void FacebookAgent::handleOpenURL(const std::string& url) {
  if (facebook_) facebook_->handleOpenURL(url);
}

// The return value says only that the request was handed over; the outcome arrives in
// requestDidLoad or requestDidFail.
bool FacebookAgent::getFriends() {
  fbRequestState_ = kFriends;
  facebook_->requestWithGraphPath("me/friends", kProfileFields, this);
  return true;
}

bool FacebookAgent::getMyInfo() {
  fbRequestState_ = kMyInfo;
  facebook_->requestWithGraphPath("me", kProfileFields, this);
  return true;
}

host::social::FacebookClient::Params FacebookAgent::feedParams(
    const std::string& attachment, const std::optional<std::string>& actionLinks) const {
  host::social::FacebookClient::Params params = {{"user_message_prompt", "Share on Facebook"},
                                                 {"attachment", attachment}};
  if (actionLinks && !actionLinks->empty()) params["action_links"] = *actionLinks;
  return params;
}

// Opens a dialog, so the outcome arrives in the dialog callbacks, whereas publishFeedDirectly gets
// its outcome as a request answer. The post is recorded in published_ before the outcome is known.
// A missing or empty uid leaves out "target_id".
void FacebookAgent::publishFeed(const std::string& attachment, const std::optional<std::string>& actionLinks,
                                const std::optional<std::string>& uid) {
  published_.push_back({attachment, uid});
  fbRequestState_ = kFeedPost;
  auto params = feedParams(attachment, actionLinks);
  if (uid && !uid->empty()) params["target_id"] = *uid;
  facebook_->dialog("stream.publish", params, this);
}

void FacebookAgent::publishFeedDirectly(const std::string& attachment,
                                        const std::optional<std::string>& actionLinks) {
  published_.push_back({attachment, std::nullopt});
  fbRequestState_ = kFeedPost;
  facebook_->requestWithMethodName("stream.publish", feedParams(attachment, actionLinks), "POST", this);
}

// Accepts PNG or JPEG data and encodes either one afresh as JPEG at quality 0.9, so a single
// format is sent. False means that decoding or encoding failed and nothing was sent.
bool FacebookAgent::uploadPhoto(const std::string& imageData) {
  auto image = host::cg::decodePng(imageData.data(), imageData.size());
  if (!image) image = host::cg::decodeJpeg(imageData.data(), imageData.size());
  std::optional<std::string> jpeg;
  if (image) jpeg = host::cg::encodeJpeg(*image, 0.9);
  if (!jpeg) {
    ZLOG_WARN("Facebook Agent: the photo is not a picture; not uploaded");
    return false;
  }
  facebook_->requestWithMethodName("photos.upload", {{"picture", *jpeg}}, "POST", this);
  return true;
}

std::optional<std::string> FacebookAgent::getFBAccessToken() const {
  if (!facebook_) return std::nullopt;
  return facebook_->accessToken();
}

void FacebookAgent::tokenExpired(host::Timer* timer) {
  if (delegate_) delegate_->fbTokenExpired();
  if (timer) timer->invalidate();
}

// Without an expiry a null is stored; the constructor does not take it for a number and then sets
// no expiry. A failed write is only logged, and the session in memory goes on.
void FacebookAgent::storeAuthData(const std::string& accessToken, std::optional<int64_t> expiresAtMs) {
  auto& defaults = host::UserDefaults::standard();
  defaults.setObject(kAccessTokenKey, accessToken);
  defaults.setObject(kExpirationDateKey,
                     expiresAtMs ? nlohmann::json(double(*expiresAtMs) / 1000.0) : nlohmann::json());
  if (!defaults.synchronize()) ZLOG_WARN("Facebook Agent: the session could not be stored");
}

void FacebookAgent::clearAuthData() {
  auto& defaults = host::UserDefaults::standard();
  defaults.removeObjectForKey(kAccessTokenKey);
  defaults.removeObjectForKey(kExpirationDateKey);
  if (!defaults.synchronize()) ZLOG_WARN("Facebook Agent: the stored session could not be cleared");
}

// --- The client's callbacks ---

void FacebookAgent::fbDidLogin() {
  ZLOG_DEBUG("Facebook Agent: Login: session stored");
  storeAuthData(facebook_->accessToken(), facebook_->expirationDate());
  getMyInfo();
}

void FacebookAgent::fbDidNotLogin(bool cancelled) {
  fbRequestState_ = kNone;
  if (!delegate_) return;
  if (cancelled)
    delegate_->userLogInCancelled();
  else
    delegate_->userLogInFailed();
}

void FacebookAgent::fbDidExtendToken(const std::string& accessToken, int64_t expiresAtMs) {
  storeAuthData(accessToken, expiresAtMs);
}

void FacebookAgent::fbDidLogout() {
  clearAuthData();
  if (!bIgnoreCallback_ && delegate_) delegate_->userLoggedOut();
}

void FacebookAgent::fbSessionInvalidated() {
  bIgnoreCallback_ = true;
  fbDidLogout();
}

void FacebookAgent::requestDidLoad(const nlohmann::json& loaded) {
  nlohmann::json result = loaded;
  // A list answer is reduced to its first element, and an empty list to null.
  if (result.is_array()) result = result.empty() ? nlohmann::json() : nlohmann::json(result[0]);
  // The result holds profile data: its kind only goes to the log.
  ZLOG_DEBUG("Facebook Agent: Result: %s", result.type_name());
  // The state is copied and cleared before the delegate is called, so a request that the delegate
  // starts from its callback keeps its own state.
  const int state = fbRequestState_;
  fbRequestState_ = kNone;
  if (!delegate_) return;
  switch (state) {
    case kFeedPost:
      delegate_->postStreamFBFinished(true);
      break;
    case kFriends: {
      // An answer without a "data" array is reported as an empty friends list, not as a failure.
      const auto data = result.is_object() ? result.find("data") : result.end();
      delegate_->getFriendsFinished(data != result.end() && data->is_array() ? *data
                                                                             : nlohmann::json::array());
      break;
    }
    case kMyInfo:
      delegate_->userLoggedIn(result, facebook_->accessToken());
      break;
    default:
      break;
  }
}

void FacebookAgent::requestDidFail(const host::social::FacebookError& error) {
  ZLOG_INFO("Facebook Agent: didFailWithError: %d", error.code);
  const int state = fbRequestState_;
  fbRequestState_ = kNone;
  if (!delegate_) return;
  switch (state) {
    case kFeedPost:
      delegate_->postStreamFBFinished(false);
      break;
    case kFriends:
      delegate_->getFriendsFailed();
      break;
    case kMyInfo:
      // A sign-in whose user cannot be read is undone without a report of its own.
      fbLogout(true);
      delegate_->userLogInFailed();
      break;
    default:
      break;
  }
}

// Completion is reported for a feed post only; cancelling and failure are reported for other
// dialogs too, through separate delegate calls.
void FacebookAgent::dialogCompleteWithUrl(const std::string&) {
  if (fbRequestState_ == kFeedPost && delegate_) delegate_->postStreamFBFinished(true);
  fbRequestState_ = kNone;
}

void FacebookAgent::dialogDidNotCompleteWithUrl(const std::string&) {
  if (delegate_) {
    if (fbRequestState_ == kFeedPost)
      delegate_->postStreamFBCancelled();
    else
      delegate_->fbDialogCancelled();
  }
  fbRequestState_ = kNone;
}

void FacebookAgent::dialogDidFailWithError(const host::social::FacebookError&) {
  if (delegate_) {
    if (fbRequestState_ == kFeedPost)
      delegate_->postStreamFBFinished(false);
    else
      delegate_->fbDialogFailed();
  }
  fbRequestState_ = kNone;
}

void FacebookAgent::dialogWillAppear() {
  if (delegate_) delegate_->dialogWillAppear();
}

void FacebookAgent::dialogWillDisappear() {
  if (delegate_) delegate_->dialogWillDisappear();
}
