/*
 * Ties a set of bars, screens and pop-ups to one shared record of which screen is current.
 * Requests come in through delegate callbacks and the goTo operations and end in gotoScreen, which
 * closes the old screen, updates the numbers and places the new view. The layout mode steers
 * nearly all the geometry, so it is best set before the view loads, and the screens must be
 * created before a switch can show one. Pop-ups, logo, polling and links work on the same object
 * and its public fields.
 */
#pragma once
// The social overlay's root: laid over the running game (the game window's root view
// controller swapped for a container holding both), it holds the navigation and category
// bars, the five screens, the account screens, its pop-ups, the floating logo button with
// its badge, the logo messages, the invitations poll, the overlay's links and the mail and
// message composers. Nothing in the game creates one; a host that does drives it through
// these operations. Its sources: KORVAUIMainViewController.cpp (geometry, view, screens),
// KORVAUIRootAccount.cpp (account screens, pop-ups, server errors), KORVAUIRootOpening.cpp
// (opening, closing, pause, rotation), KORVAUIRootLogo.cpp (logo button and messages),
// KORVAUIRootBadges.cpp (badges, poll), KORVAUIRootLinks.cpp (links, mail and SMS).
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "App/ServiceRecords.h"
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_CatBarViewController.h"
#include "KORVAUI/KORVA_CounterView.h"
#include "KORVAUI/KORVA_LogoMessageViewController.h"
#include "KORVAUI/KORVA_NavBarViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_RootPopups.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/uikit/Button.h"
#include "host/uikit/Composers.h"

// Forward declarations are enough for the pointers and references used below. A source that
// creates one of these objects or calls into it has to include that class's own header.
class KORVA_FriendsViewController;
class KORVA_NewsViewController;
class KORVA_ProfileViewController;
class KORVA_ProfileFriendViewController;
class KORVA_ProfileSettingsViewController;
class KORVA_HalvexDisabledDialog;
class KORVA_PopupRequiredSignInViewController;
class KORVA_PopupRegSuccessViewController;
class KORVA_PopupContactsPermissionViewController;
class KORVA_GmailLoginViewController;
class KORVA_GmailLoginDelegate;
class KORVA_PopupContactsPermissionViewControllerDelegate;
class KORVA_MyProfile;
class RegistrationController;
class SocialUser;

// The screen-switching operation the overlay's screens call on the root.
class MainViewControllerProtocol {
 public:
  virtual ~MainViewControllerProtocol() = default;
  // The interface offers no way to force a switch, so a screen that calls through it cannot reopen
  // the one already current.
  virtual void gotoScreen(int screen, const void* parameters) = 0;
};

// The bars, the screens and the disabled dialog receive this object as a plain pointer. They do
// not keep it alive, so they must not call back once it has been destroyed.
class KORVAUIMainViewController : public host::uikit::ViewController,
                                  public MainViewControllerProtocol,
                                  public KORVA_NAVBarDelagate,
                                  public KORVA_CATBarDelagate,
                                  public KORVA_LogoMessageViewControllerDelegate,
                                  public KORVA_PopupErrorMessageViewControllerDelegate,
                                  public KORVA_PopupResultsLoadingDelegate,
                                  public KORVA_PopupRequiredSignInViewControllerDelegate,
                                  public KORVA_PopupRegSuccessViewControllerDelegate,
                                  public KORVA_HalvexDisabledDialogDelegate,
                                  public host::uikit::MailComposeDelegate,
                                  public host::uikit::MessageComposeDelegate {
 public:
  // Screen numbers; 6 only shows the disabled dialog.
  enum Screen : int { kNone = 0, kNews = 1, kFriends = 2, kProfile = 3, kFriendProfile = 4, kSettings = 5, kDisabled = 6 };

  // Creates no views. It does subscribe to the auto-login notification, so handleAutoLoginDone can
  // run before loadView.
  KORVAUIMainViewController();
  ~KORVAUIMainViewController() override;

  // ---- Geometry and layout modes --------------------------------------------------
  int getKORVAUIMode() const { return mKORVAUIMode; }
  // Mode 3 on a tablet is stored as 2.
  void setKORVAUIMode(int mode);
  // Mode 1, or 3 while the metrics class reports landscape; the portrait layout is 0, or
  // 3 while portrait.
  bool isLandscapeLayout() const;
  bool isPortraitLayout() const;
  host::uikit::Rect getMainRect() const;
  // In mode 2 the width and height follow korvaOrientation and swap between 768 and 1024, while
  // getMainRect keeps its portrait sides.
  float getScreenWidth() const;
  float getScreenHeight() const;
  // Depends on the category bar's width in mode 2, so it is not a constant: it changes once the
  // bar is built and when mRightNavBar flips.
  float getContentXOffset() const;
  float getNavBarHeight() const;
  float getCatBarHeight() const;
  host::uikit::Rect getLoadingPopupRect(host::uikit::Rect rect) const { return getLoadingPopupRect(rect, false); }
  host::uikit::Rect getLoadingPopupRect(host::uikit::Rect rect, bool forceFullScreen) const;
  // Returns the height applied, limited to a range that depends on the orientation, or 0 outside
  // mode 2.
  float resizeBGImage(float height);
  // The number before the first "." of the system version, -1 without one.
  static int getSystemMajorVersion(const std::string& version);
  int getSystemMajorVersion() const;
  static std::shared_ptr<host::cg::Image> imageFromLayer(host::uikit::View& layer);

  // ---- View and screens ------------------------------------------------------------
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void createSubViewControllers();
  // A second name for the same step. Calling both is harmless, because existing screens are kept.
  void prepareViewControllers() { createSubViewControllers(); }
  void destroySubViewControllers();
  // Forwards with force off, so asking for the current screen does nothing. The overload below can
  // override that.
  void gotoScreen(int screen, const void* parameters) override { gotoScreen(screen, parameters, false); }
  void gotoScreen(int screen, const void* parameters, bool force);
  // Meant for putting a screen's view back, not for moving to another: the previous-screen number
  // is left alone.
  void restoreCurrentSubViewControllerToScreen(int screen);
  // The number last requested. It can be set while no controller is current, for instance for
  // kNone or after the screens were destroyed.
  int getCurrentScreen() const { return mECurrentScreen; }
  void goToNewsFeed() override;
  void goToNewsFeedInvites();
  void goToFriends() override;
  // With force set, the cached friend ids are dropped and the list opens even when it is empty.
  // Otherwise an empty list leads to the friend finder.
  void goToFriendsWithForceToMyFriends(bool force);
  void goToAddFriends();
  void goToProfile() override;
  void goToFriendProfile(const SocialUser& user);
  // A null profile stands for the signed-in user's own record in the data manager.
  void goToProfileSettings(const std::shared_ptr<KORVA_MyProfile>& profile);
  void goBackToPreviousScreen();
  void enableCatBar(bool enable);
  void showNavCatBar(bool show);
  void disableButtonsWhileLoading();
  void enableButtonsAfterLoading();
  void dismissKeyboard();
  void showDisabledDialog();
  void hideDisabledDialog();
  // The disabled dialog's button ends here, and hideDisabledDialog decides whether the overlay is
  // hidden or left.
  void backToGamePressed() override { hideDisabledDialog(); }
  void fetchPermissionTemplates();
  void hideCellFriendsBlank();
  // An empty optional means that no colour was chosen. A plain 0 could not say that, since it is
  // itself a valid ARGB value, fully transparent black.
  void setCustomTextColor(std::optional<uint32_t> argb) { mCustomTextColor = argb; }
  std::optional<uint32_t> getCustomTextColor() const { return mCustomTextColor; }
  // Returns a reference into this object: it lasts no longer than the root, and its text follows
  // later changes to the field.
  const std::string& getKorvaSource() const { return mKORVASource; }
  void setNavTitle(const std::string& title);

  // ---- Account screens, pop-ups and server errors ----------------------------------
  void showRegistrationUI();
  void closeRegistrationUI();
  bool isRegUIShowing() const;
  void authenticationDone(bool newAccount);
  void signInButtonPressed() override;
  void popupDismissed() override { closePopupRequiredSignIn(); }
  void exitFromHalvex();
  // The argument is ignored and the answer is a fixed 0, so callers cannot take it as a measured
  // height.
  float resizeView(float) { return 0; }
  KORVAUIMainViewController* getDelegate() { return this; }
  // The account flow records its own funnel; the one-argument form does nothing here.
  void logKORVATrackingFunnelEvent(const std::string&) {}
  void showPopupRequiredSignIn();
  void closePopupRequiredSignIn();
  void showPopupRegSuccess();
  void closePopupRegSuccess();
  void regSuccessPopupDismissed() override { closePopupRegSuccess(); }
  // The delegate is a plain pointer and carries no ownership, so the caller must keep it alive for
  // as long as the pop-up may call it.
  void showContactsPermissionView(KORVA_PopupContactsPermissionViewControllerDelegate* delegate);
  void setContactsPermissionViewTitle(const std::string& title);
  void setContactsPermissionViewMessage(const std::string& message);
  void closeContactsPermissionView();
  void showGmailLoginView(std::shared_ptr<KORVA_GmailLoginDelegate> delegate);
  void closeGmailLoginView();
  void closeAllPopupMessages();
  void closePopupMessage();
  void closePopupErrorMessage();
  void errorPopupClickedButtonAtIndex(int index) override;
  void addSubview(const std::shared_ptr<host::uikit::View>& view);
  void resultsLoadingCancelled() override;
  // Reached through the observer registered in the constructor, so it cannot assume that the view,
  // the bars or the screens exist.
  void handleAutoLoginDone(const host::Notification& notification);
  void handleServerError(const host::Notification& notification);
  void handleCustomServerErrorMessage(const host::Notification& notification);
  // The screen's name in telemetry: "Newsfeed", "Friends", "Profile" (3 and 5), "Friend
  // Profile", else empty.
  static std::string screenName(int screen);

  // ---- Opening, closing, pause and rotation -----------------------------------------
  void setGameWindow(std::shared_ptr<host::uikit::Window> window) { mGameWindow = std::move(window); }
  virtual void setShowUIFullExpand(bool expand);
  virtual void showKORVAUI();
  virtual bool isKORVAUIShowing() const;
  virtual void exitAndGoToGamePlay();
  void logoPressed() override;
  void closeReturnToGamePlayView();
  void gameAboutLinkPressed();
  virtual void pause();
  virtual void resume();
  void mainWindowMakeKeyAndVisible();
  void removeObservers();
  void stretchSelfToSuperViewBounds();
  void showKORVAUI_HandleOrientation();
  void rotateKorvaMainViewToOrientation(long orientation);
  // The answer does not depend on state, so any limit on rotation has to come from the orientation
  // mask or the per-orientation question below.
  bool shouldAutorotate() const override { return true; }
  // In UIKit's convention each orientation n is the bit 1 << n, so orientation 1 is the value 2
  // and orientation 3 the value 8. The result is a mask, not an orientation number.
  uint32_t supportedInterfaceOrientations() const override;
  uint32_t getAllowedAutoRotateOrientationMask() const;
  bool canAutoRotateToOrientation(long orientation) const;
  // UIKit's older way of asking, one orientation at a time. It should agree with the mask above so
  // that both routes allow the same rotations.
  bool shouldAutorotateToInterfaceOrientation(long orientation) override;
  void willRotateToInterfaceOrientation(long orientation, double duration) override;
  // UIKit calls this after willRotateToInterfaceOrientation and inside the rotation's animation,
  // so frame changes made here move along with the turn.
  void willAnimateRotationToInterfaceOrientation(long orientation, double duration) override;
  bool autoRotateToOrientation(long orientation);
  void updateUniversalUI();
  void orientationChanged(long orientation);

  // ---- Floating logo button --------------------------------------------------------
  void setCustomLogoIcon(const std::string& normal, const std::string& highlighted);
  void showLogoButton(int position);
  void setLogoPosition(int position);
  void setLogoOffset(int position, int offsetX, int offsetY);
  void setLogoExpandedPosition(int position);
  static std::string getLogoPositionName(int position);
  int getLogoShadowXOffset() const;
  int getLogoShadowYOffset() const;
  virtual bool isLogoButtonShowing() const;
  virtual void hideKorvaLogo();
  virtual void korvaLogoPressed(const void* sender);
  void setShowHalvexUIFirstTimeOrientation(long orientation);
  void changeLogoOrientation(long orientation, bool onlyLogo);
  void resetLogoFrame(int quarterTurns, double angle, bool onlyLogo);

  // ---- Logo messages ---------------------------------------------------------------
  void triggerGlobalLogoMessage();
  void triggerLogoMessage(const std::string& type, const nlohmann::json& overrideValues);
  void handleLogoMessageRetrieved(const host::Notification& notification);
  void handleSetSocialUserForWelcomeBackMessage(const host::Notification& notification);
  void getLogoMessageWelcomeBackIcon(const std::string& url);
  void logoMessageWelcomBackIconUrlDoneLoading(const std::shared_ptr<host::cg::Image>& image);
  void showLogoMessage();
  void showLogoMessageWelcomeBack(const std::shared_ptr<host::cg::Image>& image);
  void showLogoMessageEnterPassword();
  // An empty body: calling it shows nothing and changes no state.
  void showLogoMessageLoggedIn() {}
  void closeLogoMessage();
  void closeWelcomeBack();
  void closeEnterPasswordLogoMessage();
  // Holding the controller is what counts as showing, so whatever closes a message has to reset
  // that pointer or the message still counts as open.
  bool isLogoMessageShowing() const { return mLogoMessageViewController != nullptr; }
  int logoMessageId() const;
  void logoMessageDismissed() override;
  void logoMessageButtonPressed() override;
  host::uikit::Point getLogoMessageAnchorPoint() const;
  int convertToPortraitLogoMessagePosition() const;
  void handleUserLoggedOut(const host::Notification& notification);

  // ---- Badges and the invitations poll ---------------------------------------------
  void updateNewsBadgeCounter();
  void startUpdateInvitesBadgeCountTimer();
  void stopUpdateInvitesBadgeCountTimer();
  virtual void fetchInvites();
  void handleInvitesRetrieved(const host::Notification& notification);
  void handleAvatarsLoaded(const host::Notification& notification);

  // ---- Links, mail and SMS ---------------------------------------------------------
  virtual void landOnKORVAScreen(const std::optional<std::string>& link);
  void handleLandOnKORVAScreen(const std::string& link);
  void openEmailClient(const std::string& recipient, const std::optional<std::string>& message);
  // A given number, of any length, is the only recipient; none gives a message without one.
  void openSMSClient(const std::optional<std::string>& phoneNumber, const std::optional<std::string>& message);
  // UIKit leaves dismissing a composer to its delegate, so this callback is where a finished or
  // cancelled mail comes back to the overlay.
  void mailComposeControllerDidFinish(host::uikit::MailComposeViewController& controller, int result,
                                      const std::string& error) override;
  void messageComposeViewControllerDidFinish(host::uikit::MessageComposeViewController& controller,
                                             int result) override;
  void closeMailOrSMSViewcontroller();
  // The default invitation body: texts 390 and 356 in a small HTML document.
  static std::string defaultInvitationBody();

  // ---- State (the fields the operations share; public for the host and its tests) ---
  int mECurrentScreen = 0;
  // Set from the current number at each switch. While the overlay is disabled it equals the
  // current number instead.
  int mEPreviousScreen = 0;
  std::shared_ptr<KORVAUIContainerViewController> mContainerViewController;
  // Points into one of the screens below or at mDisabledDialog. Releasing the owner without
  // clearing this would leave it dangling, which is why destroySubViewControllers does both.
  KORVAUIViewController* mCurrentViewController = nullptr;  // not owned
  std::shared_ptr<KORVA_NavBarViewController> mNavBar;
  // Replaced by a new object when an already built portrait view changes to mode 1, so a copy
  // taken earlier may refer to a bar no longer on screen.
  std::shared_ptr<KORVA_CatBarViewController> mCatBar;
  std::shared_ptr<KORVA_FriendsViewController> mFriendsViewController;
  std::shared_ptr<KORVA_NewsViewController> mNewsViewController;
  std::shared_ptr<KORVA_ProfileFriendViewController> mProfileFriendViewController;
  std::shared_ptr<KORVA_ProfileSettingsViewController> mProfileSettingsViewController;
  std::shared_ptr<KORVA_ProfileViewController> mProfileViewController;
  std::shared_ptr<KORVA_PopupRequiredSignInViewController> mPopupRequiredSignViewController;
  std::shared_ptr<KORVA_PopupRegSuccessViewController> mPopupRegSuccessViewController;
  std::shared_ptr<KORVA_GmailLoginViewController> mGmailLoginView;
  std::shared_ptr<KORVA_PopupContactsPermissionViewController> mPopupContactsPermissionViewController;
  std::string mLogoIconNormal = "logo_back_to_game_btn.png";
  std::string mLogoIconHighlighted = "logo_back_to_game_pressed.png";
  std::shared_ptr<host::uikit::Button> mKORVALogoIcon;
  std::shared_ptr<KORVA_CounterView> mKORVALogoCounter;
  std::shared_ptr<RegistrationController> mRegViewController;
  std::shared_ptr<KORVA_LogoMessageViewController> mLogoMessageViewController;
  // The record on display: a server's LogoMessage, or nothing.
  std::optional<::LogoMessage> currLogoMessage;
  std::shared_ptr<KORVA_LogoMessageParams> mCurrLogoMessageParams;
  bool mLocalLogoMessage = false;
  // Set again by loadView as well, so a reloaded view starts with it true.
  bool mNeedsToShowWelcome = true;
  int mLogoPosition = 0;
  int mLogoOffsetX = 10, mLogoOffsetY = 1;
  int mLogoPositionExpanded = 0;
  bool mLogoPositionExpandedAlreadySet = false;
  long gameOrientation = 1;
  // Uses UIKit's numbering, where 1 is upright and 3 and 4 are the two sideways orientations. The
  // mode 2 screen size is taken from it.
  int korvaOrientation = 1;
  long windowOrientation = 1;
  std::shared_ptr<host::uikit::Window> mGameWindow;
  // May stay null in the portrait layouts, which use the full background alone, so users of it
  // have to check.
  std::shared_ptr<host::uikit::ImageView> defaultBGImgView;
  // Values in use: 0 portrait, 1 landscape, 2 tablet, 3 following the device. Writing the field
  // directly skips the tablet conversion that setKORVAUIMode makes.
  int mKORVAUIMode = 0;
  std::optional<uint32_t> mCustomTextColor;
  std::shared_ptr<host::uikit::ViewController> mGameViewController;
  // Starts as the zero matrix, not the identity. Applied before a real transform is stored, it
  // would collapse the view to nothing.
  host::uikit::Transform3D mGamePriorTransform = host::uikit::Transform3D::zero();
  std::shared_ptr<host::uikit::ImageView> mBGImage;
  // Chooses the side for the category bar, and with it the position of the content column in mode
  // 2. The offset follows at once, while the bar itself is moved at the next viewWillAppear.
  bool mRightNavBar = false;
  bool mShowUIFullExpand = false;
  bool mWasLogoButtonShowingBeforeUIExpand = false;
  host::uikit::Rect logoOriginalFrame;
  int originalLogoPos = 0;
  // Sets the upper limit in resizeBGImage, 748 when true and 1000 when false. It is separate from
  // korvaOrientation, so the two need to be updated together.
  bool mOrientationLandscape = false;
  bool composingMailorSMS = false;
  std::string mKORVASource;
  // Held in the root's coordinates, not the bar's, and refreshed on each viewWillAppear that finds
  // the bar and its logo.
  host::uikit::Rect mCatLogoFrame;
  bool mAutoLoggingIn = false, mAutoLoggingDone = false, mAutoLoggingCancelled = false;
  bool korvaExited = false;
  bool serverError = false;
  bool showHalvexUIFirstTimeCalled = false;
  int showHalvexUIFirstTimeOrientation = 0;
  std::optional<std::string> mLandingPageURL;
  host::TimerRef mUpdateInvitesBadgeCountTimer;
  // Filled in by viewDidLoad. Before that, false says nothing about the system version.
  bool mFirmware4OrEarlierVersion = false;
  // Owns the dialog while mCurrentViewController points at it. Being non-null also stops
  // showDisabledDialog from building a second one.
  std::shared_ptr<KORVA_HalvexDisabledDialog> mDisabledDialog;
  // True once a side bar has been built, whichever path built it, so viewWillAppear does not build
  // another.
  bool mIsLandscapeModeCatBarFixChecked = false;

  // The application's status-bar orientation (the root's own record without a running
  // application), and setting it.
  static long statusBarOrientation();
  // Static, so no root is needed, and the fallback record is shared by all callers in the process.
  static void setStatusBarOrientation(long orientation);

 private:
  // A non-owning handle on the root for records that keep their delegate shared.
  std::shared_ptr<KORVA_LogoMessageViewControllerDelegate> selfAsLogoDelegate();
  void placeScreenView(KORVAUIViewController& screen, bool restoring);
  void chooseScreen(int screen, KORVAUIViewController*& chosen, std::string& title, bool& titled);
  bool navigationBlocked() const;
  void recordNavigation(int event, const std::string& value);
  void placeLogoMessage(long orientation, bool insideOverlay);
  int logoArrowStyleInside() const;
  void showGenericErrorPopup();
  // The slot is passed by reference, so each kind of delay keeps its timer in its own field and
  // can be managed separately from the others.
  void scheduleOneShot(host::TimerRef& slot, double seconds, void (KORVAUIMainViewController::*action)());
  void makeLandscapeCatBar();
  void placeRootPopups(bool modeTwo);

  host::TimerRef resumeTimer_, welcomeTimer_, passwordTimer_;
  // The number stored means nothing; the lifetime is the signal. A weak_ptr to it expires when the
  // root is destroyed, provided nobody else holds a shared copy.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers queued for the root check it
  bool sentExit_ = false;
};
