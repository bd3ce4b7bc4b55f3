// The floating logo button over the game and the logo messages anchored at it.
#include <cmath>
#include <numbers>

#include "App/CoreEvents.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServiceFunctions.h"
#include "App/SocialLocalFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "host/foundation/Clock.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/graphics2d/Image.h"
#include "host/uikit/Application.h"

using host::uikit::Point;
using host::uikit::Rect;
namespace uu = KORVA_UniversalUtilities;

namespace {
// Sent to the game: showLogoMessage posts the first two, and closeLogoMessage sends the third.
constexpr int Event_HalvexMessageWillAppear = 134;
constexpr int Event_HalvexMessageWillNotAppear = 135;
constexpr int Event_HalvexMessageWillDisappear = 136;
// Marks the welcome message that is built locally; triggerLogoMessage asks the data layer for
// other types.
constexpr const char* kWelcomeBackType = "halvex_logo_welcomeback";

// The valid positions are the four corners, clockwise from top left as 0 to 3, and 4 for a custom
// place. Tables with five entries may be indexed after this test.
bool validPosition(int p) { return p >= 0 && p <= 4; }

// Badge top-left inside the button, by logo position.
Point badgePosition(int p) {
  // Negative offsets let the badge stick out over the button's edge. The custom position 4 shares
  // the top left entry, and an invalid one falls back to it.
  static const Point table[5] = {{21, 0}, {-10, 0}, {-10, -3}, {20, -3}, {21, 0}};
  return validPosition(p) ? table[p] : table[0];
}

// Global message types are reported to the game under one common name, other types under their
// own. A message without a type gives an empty string.
std::string reportedType(const std::optional<LogoMessage>& message) {
  if (!message) return {};
  if (IsGlobalLogoMessageType(message->m_messageType)) return "halvex_logo_message";
  return message->m_messageType.value_or(std::string());
}

CoreEventData typeData(const std::optional<LogoMessage>& message) {
  if (!message) return CoreEventData();
  return CoreEventData(reportedType(message));
}

std::shared_ptr<host::cg::Image> loadLogoImage(const std::string& name, const char* state, const char* fallback) {
  std::shared_ptr<host::cg::Image> image = host::uikit::ImageView::named(name)->image();
  // The default is tried once and its result isn't tested, so null can still come back;
  // showLogoButton then builds a button of size zero.
  if (!image) {
    ZLOG_WARN("Halvex logo: could not load the %s image \"%s\"; the default shows", state, name.c_str());
    image = host::uikit::ImageView::named(fallback)->image();
  }
  return image;
}
}  // namespace

// ---- Logo button --------------------------------------------------------------------

void KORVAUIMainViewController::setCustomLogoIcon(const std::string& normal, const std::string& highlighted) {
  // An empty name keeps the present icon. New names are read when the button is next built, so a
  // logo that already exists keeps its pictures until hideKorvaLogo has dropped it.
  if (!normal.empty()) mLogoIconNormal = normal;
  if (!highlighted.empty()) mLogoIconHighlighted = highlighted;
}

// Builds the button on the first call and just shows it again on later ones. The position given
// here places the badge and isn't stored; setLogoPosition is what records a position and moves the
// button.
void KORVAUIMainViewController::showLogoButton(int position) {
  if (!validPosition(position)) {
    ZLOG_WARN("Halvex logo: position %d is not one of 0-4; the logo keeps position %d", position, mLogoPosition);
    position = mLogoPosition;
  }
  if (!mKORVALogoIcon) {
    auto normal = loadLogoImage(mLogoIconNormal, "normal state", "logo_back_to_game_btn.png");
    auto pressed = loadLogoImage(mLogoIconHighlighted, "pressed state", "logo_back_to_game_pressed.png");
    const double w = normal ? normal->width() : 0, h = normal ? normal->height() : 0;
    mKORVALogoIcon = std::make_shared<host::uikit::Button>(Rect{0, 0, w, h});
    mKORVALogoIcon->setName("HalvexLogoButton");
    mKORVALogoIcon->setImage(normal, host::uikit::ControlState::Normal);
    mKORVALogoIcon->setImage(pressed, host::uikit::ControlState::Highlighted);
    mKORVALogoIcon->setTouchDownAction([this] { korvaLogoPressed(mKORVALogoIcon.get()); });
    // The unrotated size is kept because turning the button changes its frame. setLogoPosition,
    // setLogoOffset and resetLogoFrame all work from this copy.
    logoOriginalFrame = mKORVALogoIcon->frame();
    mKORVALogoCounter = KORVA_CounterView::counterViewFromNib();
    if (mKORVALogoCounter) {
      Rect f = mKORVALogoCounter->frame();
      const Point b = badgePosition(position);
      mKORVALogoCounter->setFrame({b.x, b.y, f.width, f.height});
      mKORVALogoCounter->setLblValue(0);
      mKORVALogoIcon->addSubview(mKORVALogoCounter);
      mKORVALogoCounter->setLblValue(KORVA_DataManager::getSharedInstance().fetchNewsInvitesBadgeCount());
    }
    // Reached just when the button is newly built, so showing an existing logo again doesn't
    // restart the poll.
    if (IsIdentityServiceLoggedInForUI()) startUpdateInvitesBadgeCountTimer();
  }
  // Taken out and added again, which puts the logo in front of whatever the game window has gained
  // since. The member keeps the button alive in between.
  mKORVALogoIcon->removeFromSuperview();
  mKORVALogoIcon->setHidden(false);
  if (mGameWindow) mGameWindow->addSubview(mKORVALogoIcon);
}

void KORVAUIMainViewController::setLogoPosition(int p) {
  if (!validPosition(p)) {
    // Positions index the badge, shadow and placement tables: refused, not read outside.
    ZLOG_WARN("Halvex logo: position %d is not one of 0-4; the logo keeps position %d", p, mLogoPosition);
    return;
  }
  // Stored before the test for a button, so a position set early is remembered. originalLogoPos is
  // the copy that the shadow offsets and resetLogoFrame read.
  mLogoPosition = p;
  originalLogoPos = p;
  if (!mKORVALogoIcon) return;
  const double w = logoOriginalFrame.width, h = logoOriginalFrame.height;
  Rect screen = host::uikit::mainScreenBounds();
  double W = screen.width, H = screen.height;
  // A hidden logo with the overlay closed in landscape is measured against the main rect instead
  // of the screen bounds.
  if (!isKORVAUIShowing() && mKORVALogoIcon->isHidden() && isLandscapeLayout()) {
    const Rect r = getMainRect();
    W = r.width, H = r.height;
  }
  const double X = mLogoOffsetX, Y = mLogoOffsetY;
  // Offsets count inwards from the chosen corner. With a 480 by 320 area, a 50 by 50 logo and
  // offsets 10 and 1, position 0 gives (10, 1), position 1 (420, 1), position 2 (420, 269) and
  // position 3 (10, 269). Position 4 uses the offsets as plain coordinates.
  Point o{X, Y};
  if (p == 1) o = {W - w - X, Y};
  if (p == 2) o = {W - w - X, H - h - Y};
  if (p == 3) o = {X, H - h - Y};
  mKORVALogoIcon->setFrameInSuperview({o.x, o.y, w, h});
  if (mKORVALogoCounter) {
    const Point b = badgePosition(p);
    mKORVALogoCounter->setFrame({b.x, b.y, mKORVALogoCounter->frame().width, mKORVALogoCounter->frame().height});
  }
}

void KORVAUIMainViewController::setLogoOffset(int p, int x, int y) {
  // Corner positions get a margin of 10 across and 1 down on top of the caller's values, so 5 and
  // 5 become 15 and 6. A custom position is taken exactly as given. Nothing moves until the logo
  // is next placed.
  if (p == 4) {
    mLogoOffsetX = x, mLogoOffsetY = y;
  } else {
    mLogoOffsetX = x + 10, mLogoOffsetY = y + 1;
  }
  QRLNLog("setLogoOffset:" + getLogoPositionName(p) + " offsetX:" + std::to_string(x) + " offsetY:" + std::to_string(y));
  const double w = logoOriginalFrame.width, h = logoOriginalFrame.height;
  const float sw = getScreenWidth(), sh = getScreenHeight();
  // Leaving the screen is reported but not prevented; the offsets stay as set.
  if (mLogoOffsetX < 0 || mLogoOffsetX + w > sw || mLogoOffsetY < 0 || mLogoOffsetY + h > sh) {
    QRLNLog("Warning!!!!!! Halvex logo position is out of bounds.");
    char line[200];
    std::snprintf(line, sizeof line,
                  "Logo rect bounds is (left=%d, top=%d, right=%d, bottom=%d) and screensize is (w=%.2f, h=%.2f)",
                  mLogoOffsetX, mLogoOffsetY, int(mLogoOffsetX + w), int(mLogoOffsetY + h), sw, sh);
    QRLNLog(line);
  }
  // A custom logo expands on the side of the screen it lies in: on a screen 320 wide, an offset of
  // 100 gives 0 for left and 200 gives 1 for right. An earlier call to setLogoExpandedPosition
  // takes precedence.
  if (p == 4 && !mLogoPositionExpandedAlreadySet) mLogoPositionExpanded = 2 * mLogoOffsetX < getScreenWidth() ? 0 : 1;
}

void KORVAUIMainViewController::setLogoExpandedPosition(int p) {
  // Reduces a corner to its side, 0 for the left corners and 1 for the right. From here on
  // setLogoOffset no longer derives the side by itself.
  if (p == 0 || p == 3) mLogoPositionExpanded = 0;
  if (p == 1 || p == 2) mLogoPositionExpanded = 1;
  mLogoPositionExpandedAlreadySet = true;
}

std::string KORVAUIMainViewController::getLogoPositionName(int p) {
  switch (p) {
    case 0:
      return "HALVEX_LOGO_POSITION_TOP_LEFT";
    case 1:
      return "HALVEX_LOGO_POSITION_TOP_RIGHT";
    case 2:
      return "HALVEX_LOGO_POSITION_BOTTOM_RIGHT";
    case 3:
      return "HALVEX_LOGO_POSITION_BOTTOM_LEFT";
    case 4:
      return "HALVEX_LOGO_POSITION_CUSTOM";
    default:
      return "Invalid HALVEX_LOGO_POSITION";
  }
}

int KORVAUIMainViewController::getLogoShadowXOffset() const {
  // The sign follows the corner: -10 on the left side and 10 on the right; the vertical table does
  // the same with 10 for top and -10 for bottom. The custom position has no corner, so both answer
  // 0.
  static const int table[4] = {-10, 10, 10, -10};
  return originalLogoPos >= 0 && originalLogoPos <= 3 ? table[originalLogoPos] : 0;
}

int KORVAUIMainViewController::getLogoShadowYOffset() const {
  static const int table[4] = {10, 10, -10, -10};
  return originalLogoPos >= 0 && originalLogoPos <= 3 ? table[originalLogoPos] : 0;
}

// Goes by the button's own hidden flag, not by whether it is attached to a window.
bool KORVAUIMainViewController::isLogoButtonShowing() const { return mKORVALogoIcon && !mKORVALogoIcon->isHidden(); }

// Releases the button rather than hiding it, so the next showLogoButton loads the pictures and
// builds the badge anew. The poll and any open bubble go with it, as both serve the logo.
void KORVAUIMainViewController::hideKorvaLogo() {
  if (!mKORVALogoIcon) return;
  mKORVALogoIcon->removeFromSuperview();
  mKORVALogoIcon.reset();
  mKORVALogoCounter.reset();
  stopUpdateInvitesBadgeCountTimer();
  closeLogoMessage();
}

void KORVAUIMainViewController::korvaLogoPressed(const void*) {
  if (isKORVAUIShowing()) return;
  // Records where the overlay was opened from; showRegistrationUI hands mKORVASource on to the
  // form.
  if (mShowUIFullExpand) {
    mKORVASource = "Game";
    LogServer(80041, 15, "Game", 0, nullptr, host::nowWallMs());
  } else {
    mKORVASource = "Halvex UI Button";
    LogServer(80041, 15, "Halvex Corner Button", 0, nullptr, host::nowWallMs());
  }
  // A bubble that offers a button takes over the tap on the logo, ahead of the invitations and the
  // plain opening below.
  if (mLogoMessageViewController && mLogoMessageViewController->mButtonView &&
      !mLogoMessageViewController->mButtonView->isHidden()) {
    // Exactly as if the bubble's button had been tapped.
    std::shared_ptr<KORVA_LogoMessageViewController> keep = mLogoMessageViewController;
    // Called through a local copy, because closeLogoMessage clears the member and the controller
    // must outlive its own method.
    keep->button1Pressed();
    return;
  }
  // With invitations waiting, the logo leads straight to them; otherwise the overlay opens as
  // usual.
  if (KORVA_DataManager::getSharedInstance().fetchNewsInvitesBadgeCount() < 1) {
    closeLogoMessage();
    showKORVAUI();
  } else {
    landOnKORVAScreen(std::string("qzhalvex://feeds/invites"));
  }
}

void KORVAUIMainViewController::setShowHalvexUIFirstTimeOrientation(long orientation) {
  showHalvexUIFirstTimeCalled = true;
  showHalvexUIFirstTimeOrientation = int(orientation);
  // The orientation is remembered either way, but the logo is turned just while the overlay is
  // closed.
  if (!isKORVAUIShowing()) changeLogoOrientation(orientation, true);
}

void KORVAUIMainViewController::changeLogoOrientation(long o, bool onlyLogo) {
  if (!mKORVALogoIcon) return;
  const double pi = std::numbers::pi;
  // Anything outside 1 to 4 is treated as 1, which also keeps the tables below within bounds.
  const long c = (o >= 1 && o <= 4) ? o : 1;
  int t = 0;
  double a = 0;
  // t counts quarter turns and a is the same turn in radians. Modes 2 and 3 follow all four
  // orientations, mode 1 stays in the two landscape ones, and the rest stay in the two portrait
  // ones. Orientation 4 thus gives 3 and -pi/2 in modes 1 to 3, while orientation 1 gives no turn
  // in mode 2 but a quarter turn in mode 1.
  if (mKORVAUIMode == 2 || mKORVAUIMode == 3) {
    static const int turns[5] = {0, 0, 2, 1, 3};
    static const double angles[5] = {0, 0, pi, pi / 2, -pi / 2};
    t = turns[c], a = angles[c];
  } else if (mKORVAUIMode == 1) {
    t = c == 4 ? 3 : 1;
    a = c == 4 ? -pi / 2 : pi / 2;
  } else {
    t = c == 2 ? 2 : 0;
    a = c == 2 ? pi : 0;
  }
  resetLogoFrame(t, a, onlyLogo);
  // Placed after the logo, because the bubble's anchor is read from the logo's new frame.
  if (mLogoMessageViewController) placeLogoMessage(o, isKORVAUIShowing());
}

void KORVAUIMainViewController::resetLogoFrame(int t, double a, bool) {
  if (!mKORVALogoIcon) return;
  mKORVALogoIcon->setRotation(a);
  const double w = logoOriginalFrame.width, h = logoOriginalFrame.height;
  // An odd number of quarter turns lays the button on its side, so width and height change places.
  const double w2 = (t % 2) ? h : w, h2 = (t % 2) ? w : h;
  const Rect screen = host::uikit::mainScreenBounds();
  const double W = screen.width, H = screen.height, X = mLogoOffsetX, Y = mLogoOffsetY;
  // A custom position is turned as if it were the top left corner, with its offsets as the
  // distances.
  const int p = originalLogoPos == 4 ? 0 : originalLogoPos;
  Point o{logoOriginalFrame.x, logoOriginalFrame.y};
  if (t < 0 || t > 3 || p < 0 || p > 3) {
    if (p < 0 || p > 3)
      ZLOG_WARN("Halvex logo: position %d is not one of 0-4; the logo keeps its frame", originalLogoPos);
    if (p < 0 || p > 3) return;
  } else {
    // Rows are quarter turns, columns are corners as the user sees them. One turn at the top left
    // corner on a 320 by 480 screen, with a 60 by 40 logo and offsets 10 and 1, gives w2 = 40 and
    // h2 = 60, so the origin is (320 - 40 - 1, 10) = (279, 10). An invalid turn uses the original
    // frame's origin instead.
    const Point table[4][4] = {
        {{X, Y}, {W - w2 - X, Y}, {W - w2 - X, H - h2 - Y}, {X, H - h2 - Y}},
        {{W - w2 - Y, X}, {W - w2 - Y, H - h2 - X}, {Y, H - h2 - X}, {Y, X}},
        {{W - w2 - X, H - h2 - Y}, {X, H - h2 - Y}, {X, Y}, {W - w2 - X, Y}},
        {{Y, H - h2 - X}, {Y, X}, {W - w2 - Y, X}, {W - w2 - Y, H - h2 - X}},
    };
    o = table[t][p];
  }
  mKORVALogoIcon->setFrameInSuperview({o.x, o.y, w2, h2});
}

// ---- Logo messages ------------------------------------------------------------------

void KORVAUIMainViewController::triggerGlobalLogoMessage() {
  host::NotificationCenter::defaultCenter().addNotificationObserver(
      this, "DM_GET_LOGO_MESSAGE", [this](const host::Notification& n) { handleLogoMessageRetrieved(n); });
  KORVA_DataManager::getSharedInstance().fetchLogoMessage(std::nullopt, nullptr);
}

void KORVAUIMainViewController::triggerLogoMessage(const std::string& type, const nlohmann::json& overrideValues) {
  KORVA_DataManager& dm = KORVA_DataManager::getSharedInstance();
  // Ordinary types are fetched, and handleLogoMessageRetrieved shows the answer and ends the
  // observation. The welcome type is built locally and takes the other path.
  if (type != kWelcomeBackType) {
    host::NotificationCenter::defaultCenter().addNotificationObserver(
        this, "DM_GET_LOGO_MESSAGE", [this](const host::Notification& n) { handleLogoMessageRetrieved(n); });
    dm.fetchLogoMessage(type, overrideValues);
    return;
  }
  // No welcome while a local bubble is up, when none is due, or after the user cancelled the
  // automatic sign-in.
  if ((mLogoMessageViewController && mLocalLogoMessage) || !mNeedsToShowWelcome || mAutoLoggingCancelled) return;
  dm.setUser(GetCurrentSocialUserForUI());
  host::NotificationCenter& nc = host::NotificationCenter::defaultCenter();
  // The avatar notification is borrowed for the welcome: its usual observer is removed so that the
  // answer doesn't refresh the screen as well. closeLogoMessage puts handleAvatarsLoaded back once
  // the local bubble goes.
  nc.removeObserver(this, "DM_LOAD_AVATARS");
  nc.addNotificationObserver(this, "DM_LOAD_AVATARS",
                             [this](const host::Notification& n) { handleSetSocialUserForWelcomeBackMessage(n); });
  dm.notifyAvatarsLoaded();
}

void KORVAUIMainViewController::handleLogoMessageRetrieved(const host::Notification& notification) {
  // The data layer hands the record over in its coded form.
  const std::string key = "fetchLogoMessage:overrideValues:";
  // Accepts a ready record as well as a coded one. Anything else clears the current message, and
  // showLogoMessage then tells the game that none will appear.
  if (const LogoMessage* m = notification.objectFor<LogoMessage>(key))
    currLogoMessage = *m;
  else if (const nlohmann::json* coded = notification.objectFor<nlohmann::json>(key); coded && coded->is_object())
    currLogoMessage = LogoMessage::decode(*coded);
  else
    currLogoMessage.reset();
  showLogoMessage();
  host::NotificationCenter::defaultCenter().removeObserver(this, "DM_GET_LOGO_MESSAGE");
}

void KORVAUIMainViewController::handleSetSocialUserForWelcomeBackMessage(const host::Notification&) {
  const SocialUser user = GetCurrentSocialUserForUI();
  // Without a picture address the greeting is shown at once, with no image, instead of waiting for
  // a download.
  if (user.avatar && user.avatar->imageUrl && !user.avatar->imageUrl->empty())
    getLogoMessageWelcomeBackIcon(*user.avatar->imageUrl);
  else
    showLogoMessageWelcomeBack(nullptr);
}

void KORVAUIMainViewController::getLogoMessageWelcomeBackIcon(const std::string& url) {
  // The cache queues its answer on the main loop: it reaches the root only while it lives.
  CancelPictureImageFetchForUI(this);
  std::weak_ptr<int> alive = alive_;
  FetchPictureImageForUI(url, this, [this, alive](const PictureInfo& info) {
    if (!alive.expired()) logoMessageWelcomBackIconUrlDoneLoading(info.image);
  });
}

void KORVAUIMainViewController::logoMessageWelcomBackIconUrlDoneLoading(const std::shared_ptr<host::cg::Image>& image) {
  // The flag is tested again because the picture takes time, and the welcome may have been shown
  // meanwhile.
  if (mNeedsToShowWelcome) showLogoMessageWelcomeBack(image);
}

int KORVAUIMainViewController::logoArrowStyleInside() const {
  if (mKORVAUIMode == 1 || mKORVAUIMode == 2) return 1;
  if (mKORVAUIMode == 3) return uu::isLandscape() ? 1 : 2;
  return 2;
}

void KORVAUIMainViewController::showLogoMessage() {
  if (IsHalvexLogoDisabled()) {
    PostDelayedGameEvent(Event_HalvexMessageWillNotAppear, -1, typeData(currLogoMessage));
    return;
  }
  // A missing message, a negative id or a bubble already in view ends here. The game still gets an
  // event, so it isn't left waiting for an answer.
  if (!currLogoMessage || currLogoMessage->m_messageId < 0 ||
      (mLogoMessageViewController && mLogoMessageViewController->view() &&
       !mLogoMessageViewController->view()->isHidden())) {
    PostDelayedGameEvent(Event_HalvexMessageWillNotAppear, -1, typeData(currLogoMessage));
    return;
  }
  auto params = std::make_shared<KORVA_LogoMessageParams>();
  params->mArrowStyle = 2;
  params->mButtonTitle = currLogoMessage->m_buttonTitle;
  params->mTitle = currLogoMessage->m_title;
  params->mMessage = currLogoMessage->m_body;
  params->mImageLinkUrl = currLogoMessage->m_imageURL;
  params->mDelegate = selfAsLogoDelegate();
  params->mParentView = loadViewIfNeeded();
  const bool overlay = isKORVAUIShowing();
  // A pop-up on display stays readable: the bubble goes in under it.
  if (overlay)
    if (KORVA_PopupErrorMessageViewController* popup = KORVA_PopupMessageManager::getSharedInstance().current())
      params->mBelowSubView = popup->view();
  // Inside the overlay the bubble hangs on the root view. Over the game it goes into the game
  // window, and the parent view is cleared so that just one parent is given.
  if (overlay) {
    params->mArrowStyle = logoArrowStyleInside();
  } else if (isLogoButtonShowing()) {
    params->mArrowStyle = (mKORVAUIMode == 1 || (mKORVAUIMode == 3 && uu::isLandscape())) ? 1 : 2;
    params->mParentView.reset();
    params->mParentWindow = mGameWindow;
  }
  if (overlay || isLogoButtonShowing()) {
    mLogoMessageViewController = KORVA_LogoMessageViewController::createLogoMessageViewController(params);
    // Marks a bubble from the server, so the timers of an earlier welcome or password bubble leave
    // it open.
    mLocalLogoMessage = false;
  }
  mCurrLogoMessageParams = params;
  placeLogoMessage(statusBarOrientation(), overlay);
  UpdateLastGlobalLogoMessageIdForUI();
  PostDelayedGameEvent(Event_HalvexMessageWillAppear, -1, typeData(currLogoMessage));
}

void KORVAUIMainViewController::placeLogoMessage(long orientation, bool insideOverlay) {
  // Does nothing without a bubble, so callers needn't check whether one was created.
  if (!mLogoMessageViewController) return;
  mLogoMessageViewController->placeLogoMessageAtAnchorPoint(getLogoMessageAnchorPoint(), 20,
                                                             convertToPortraitLogoMessagePosition(), int(orientation),
                                                             insideOverlay);
}

void KORVAUIMainViewController::showLogoMessageWelcomeBack(const std::shared_ptr<host::cg::Image>& image) {
  if (IsHalvexLogoDisabled()) return;
  closeLogoMessage();
  if ((mLogoMessageViewController && mLocalLogoMessage) || !mNeedsToShowWelcome) return;
  // The record carries just the type, so the event sent on closing names the welcome and not the
  // previous message.
  LogoMessage record;
  record.m_messageType = std::string(kWelcomeBackType);
  currLogoMessage = record;
  auto params = std::make_shared<KORVA_LogoMessageParams>();
  const SocialUser user = GetCurrentSocialUserForUI();
  params->mMessage = KORVA_StringManager::getSharedInstance().getStringWithKeyAndData(
      KorvaText::KORVA_STRING_WELCOME_BACK_USER_STR, "%USERNAME%", user.displayname().value_or(std::string()));
  params->mDelegate = selfAsLogoDelegate();
  params->mParentView = loadViewIfNeeded();
  params->mImage = image;
  const bool overlay = isKORVAUIShowing();
  params->mArrowStyle = 2;
  if (overlay) {
    params->mArrowStyle = logoArrowStyleInside();
  } else if (isLogoButtonShowing()) {
    params->mArrowStyle = (mKORVAUIMode == 1 || (mKORVAUIMode == 3 && uu::isLandscape())) ? 1 : 2;
    params->mParentView.reset();
    params->mParentWindow = mGameWindow;
  }
  if (overlay || isLogoButtonShowing())
    mLogoMessageViewController = KORVA_LogoMessageViewController::createLogoMessageViewController(params);
  // Lets closeWelcomeBack close the bubble and tells closeLogoMessage to restore the avatar
  // observer.
  mLocalLogoMessage = true;
  // The greeting is given once; handleUserLoggedOut makes it due again.
  mNeedsToShowWelcome = false;
  // The welcome is due again after a logout.
  host::NotificationCenter& nc = host::NotificationCenter::defaultCenter();
  nc.removeObserver(this, "DM_USER_LOGOUT");
  nc.addNotificationObserver(this, "DM_USER_LOGOUT",
                             [this](const host::Notification& n) { handleUserLoggedOut(n); });
  mCurrLogoMessageParams = params;
  placeLogoMessage(statusBarOrientation(), overlay);
  scheduleOneShot(welcomeTimer_, 5.0, &KORVAUIMainViewController::closeWelcomeBack);
}

void KORVAUIMainViewController::showLogoMessageEnterPassword() {
  if (IsHalvexLogoDisabled()) return;
  closeLogoMessage();
  if (mLogoMessageViewController && mLocalLogoMessage) return;
  auto params = std::make_shared<KORVA_LogoMessageParams>();
  params->mMessage = KORVA_Text(KorvaText::KORVA_LOGO_MESSAGE_QZ_PASSWORD_REMINDER_STR);
  params->mDelegate = selfAsLogoDelegate();
  params->mParentView = loadViewIfNeeded();
  // This reminder belongs to the overlay, so it hangs on the root and is placed as inside it
  // without looking at the logo button.
  params->mArrowStyle = logoArrowStyleInside();
  mLogoMessageViewController = KORVA_LogoMessageViewController::createLogoMessageViewController(params);
  mCurrLogoMessageParams = params;
  placeLogoMessage(statusBarOrientation(), true);
  // Needed by the ten second timer set next: closeEnterPasswordLogoMessage leaves a bubble without
  // this mark open.
  mLocalLogoMessage = true;
  scheduleOneShot(passwordTimer_, 10.0, &KORVAUIMainViewController::closeEnterPasswordLogoMessage);
}

void KORVAUIMainViewController::closeLogoMessage() {
  if (!mLogoMessageViewController) return;
  if (mLogoMessageViewController->view()) mLogoMessageViewController->view()->removeFromSuperview();
  // The member is cleared before the event goes out, so a game that reacts to it finds no bubble
  // on display.
  mLogoMessageViewController.reset();
  if (mLocalLogoMessage) {
    mLocalLogoMessage = false;
    host::NotificationCenter& nc = host::NotificationCenter::defaultCenter();
    nc.removeObserver(this, "DM_LOAD_AVATARS");
    nc.addNotificationObserver(this, "DM_LOAD_AVATARS", [this](const host::Notification& n) { handleAvatarsLoaded(n); });
  }
  SendEventToGameListener(Event_HalvexMessageWillDisappear, -1, typeData(currLogoMessage));
}

void KORVAUIMainViewController::closeWelcomeBack() {
  // By the time the timer fires, a server message may have replaced the greeting; that one isn't
  // marked local and stays.
  if (mLogoMessageViewController && mLocalLogoMessage) closeLogoMessage();
}

void KORVAUIMainViewController::closeEnterPasswordLogoMessage() {
  if (mLogoMessageViewController && mLocalLogoMessage) closeLogoMessage();
}

// 0 stands for no message in the log.
int KORVAUIMainViewController::logoMessageId() const { return currLogoMessage ? currLogoMessage->m_messageId : 0; }

void KORVAUIMainViewController::logoMessageDismissed() {
  LogServer(80052, 23, std::to_string(logoMessageId()), 0, nullptr, host::nowWallMs());
  closeLogoMessage();
}

void KORVAUIMainViewController::logoMessageButtonPressed() {
  mKORVASource = "Logo Message";
  LogServer(80051, 23, std::to_string(logoMessageId()), 0, nullptr, host::nowWallMs());
  LogServer(80041, 15, "Logo Message", 0, nullptr, host::nowWallMs());
  // The link is copied before closing, since the event sent from closeLogoMessage reaches game
  // code that might change the current message. A message without a link lands on adding friends.
  const std::optional<std::string> link = currLogoMessage ? currLogoMessage->m_actionLink : std::nullopt;
  closeLogoMessage();
  landOnKORVAScreen(link);
}

Point KORVAUIMainViewController::getLogoMessageAnchorPoint() const {
  // Points at the middle of the first logo available: the floating button, then the navigation
  // bar's logo in portrait layouts, then the category bar's.
  if (mKORVALogoIcon && !mKORVALogoIcon->isHidden()) {
    const Rect f = mKORVALogoIcon->frameInSuperview();
    return {f.x + f.width / 2, f.y + f.height / 2};
  }
  if ((mKORVAUIMode == 0 || (mKORVAUIMode == 3 && !uu::isLandscape())) && mNavBar && mNavBar->mLogoImgView) {
    const Rect f = mNavBar->mLogoImgView->frame();
    const Rect bar = mNavBar->view() ? mNavBar->view()->frame() : Rect{};
    // The image's frame is relative to the bar, so the bar's origin is added. A bar at (0, 20)
    // with an image at (10, 5) sized 40 by 30 gives (30, 40).
    return {bar.x + f.x + f.width / 2, bar.y + f.y + f.height / 2};
  }
  return {mCatLogoFrame.x + mCatLogoFrame.width / 2, mCatLogoFrame.y + mCatLogoFrame.height / 2};
}

int KORVAUIMainViewController::convertToPortraitLogoMessagePosition() const {
  if (isKORVAUIShowing()) return mRightNavBar ? 1 : 0;
  if (mLogoPosition == 4) {
    // A custom place is reduced to the nearest corner by screen halves. On a 320 by 480 screen,
    // offsets 300 and 10 give 600 against 320, so right, and 20 against 480, so top, which makes
    // position 1.
    const bool left = 2 * mLogoOffsetX < getScreenWidth(), top = 2 * mLogoOffsetY < getScreenHeight();
    if (left && top) return 0;
    if (left) return 3;
    if (top) return 1;
    return 2;
  }
  return mLogoPosition;
}

void KORVAUIMainViewController::handleUserLoggedOut(const host::Notification&) {
  mNeedsToShowWelcome = true;
  // One logout is enough to make the welcome due; the next greeting registers the observer again.
  host::NotificationCenter::defaultCenter().removeObserver(this, "DM_USER_LOGOUT");
}
