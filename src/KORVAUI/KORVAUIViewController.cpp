/*
 * Loads the overlay screens' views from named factories and hosts the game's controller beside the
 * overlay's. A screen's loadView goes through KORVA_LoadNib, which registers the factories before
 * it looks one up, so no caller has to register first. The container takes its two controllers,
 * puts their views into its own when it appears, and passes rotation calls on to both. Either
 * controller may be null, and the game's answer settles whether and how the screen may turn.
 */
#include "KORVAUI/KORVAUIViewController.h"

#include <mutex>

void KORVA_RegisterWidgetNibs();
void KORVA_RegisterCellNibs();
void KORVA_RegisterBarNibs();
void KORVA_RegisterLogoMessageNibs();
void KORVA_RegisterGmailNibs();
void KORVA_RegisterSelectionNibs();
void KORVA_RegisterFeedNibs();
void KORVA_RegisterTabsNibs();
void KORVA_RegisterSharedCellNibs();
void KORVA_RegisterNewsFeedNibs();
void KORVA_RegisterSettingsNibs();
void KORVA_RegisterProfileNibs();

void KORVA_RegisterNibs() {
  // One place calls every class's registration: self-registering statics in a static
  // library would be dropped by the linker when nothing else names their file.
  static std::once_flag once;
  // A second thread arriving during the first registration waits here until it has finished, so no
  // caller looks up a name in a half-filled registry.
  std::call_once(once, [] {
    KORVA_RegisterWidgetNibs();
    KORVA_RegisterCellNibs();
    KORVA_RegisterBarNibs();
    KORVA_RegisterLogoMessageNibs();
    KORVA_RegisterGmailNibs();
    KORVA_RegisterSelectionNibs();
    KORVA_RegisterFeedNibs();
    KORVA_RegisterTabsNibs();
    KORVA_RegisterSharedCellNibs();
    KORVA_RegisterNewsFeedNibs();
    KORVA_RegisterSettingsNibs();
    KORVA_RegisterProfileNibs();
  });
}

host::uikit::NibViews KORVA_LoadNib(const std::string& name, host::uikit::ViewController* owner) {
  KORVA_RegisterNibs();
  return host::uikit::loadNibNamed(name, owner);
}

void KORVAUIViewController::loadView() {
  if (nibName_.empty()) {
    setView(std::make_shared<host::uikit::View>());
    return;
  }
  // Passing this as the owner lets the factory call setView and fill the controller's outlets
  // while it builds, which is why view() is tested only afterwards.
  host::uikit::NibViews views = KORVA_LoadNib(nibName_, this);
  // The nib binds the controller's view itself; a nib that did not gets its first view.
  if (!view()) setView(views.empty() ? std::make_shared<host::uikit::View>() : views.front());
}

void KORVAUIViewController::closingView() {
  if (view()) view()->removeFromSuperview();
}

KORVAUIContainerViewController::~KORVAUIContainerViewController() {
  // Members would be destroyed in reverse order of declaration, the overlay's controller first;
  // the explicit resets let go of the game's first.
  game_.reset();
  korva_.reset();
}

void KORVAUIContainerViewController::setViewControllersWithGame(std::shared_ptr<host::uikit::ViewController> game,
                                                                std::shared_ptr<host::uikit::ViewController> korva) {
  game_ = std::move(game);
  korva_ = std::move(korva);
}

void KORVAUIContainerViewController::viewWillAppear(bool) {
  // Loading on demand means the container's own view, and each child's, exists before it is used
  // as a parent or subview.
  const std::shared_ptr<host::uikit::View>& own = loadViewIfNeeded();
  if (game_) own->addSubview(game_->loadViewIfNeeded());
  if (korva_) {
    own->addSubview(korva_->loadViewIfNeeded());
    own->bringSubviewToFront(korva_->view().get());
  }
}

void KORVAUIContainerViewController::resetViewControllers() {
  // The views come off while the controllers can still be reached, since dropping the last
  // reference first would lose the way to them. Testing view() avoids loading a view merely to
  // remove it.
  if (game_ && game_->view()) game_->view()->removeFromSuperview();
  if (korva_ && korva_->view()) korva_->view()->removeFromSuperview();
  korva_.reset();
  game_.reset();
}

bool KORVAUIContainerViewController::shouldAutorotate() const { return game_ ? game_->shouldAutorotate() : true; }

uint32_t KORVAUIContainerViewController::supportedInterfaceOrientations() const {
  return game_ ? game_->supportedInterfaceOrientations() : 0;
}

bool KORVAUIContainerViewController::shouldAutorotateToInterfaceOrientation(long orientation) {
  // Without a game the answer is false. The overlay is asked only once the game has accepted, and
  // its own result is dropped.
  const bool game = game_ && game_->shouldAutorotateToInterfaceOrientation(orientation);
  // The overlay lays itself out for the orientation when asked; the game's answer stands.
  if (game && korva_) korva_->shouldAutorotateToInterfaceOrientation(orientation);
  return game;
}

void KORVAUIContainerViewController::willRotateToInterfaceOrientation(long orientation, double duration) {
  if (game_) game_->willRotateToInterfaceOrientation(orientation, duration);
  if (korva_) korva_->willRotateToInterfaceOrientation(orientation, duration);
}

void KORVAUIContainerViewController::willAnimateRotationToInterfaceOrientation(long orientation, double duration) {
  if (game_) {
    // The orientation is stored before the animation hook runs, so layout code in the hook that
    // reads it gets the new one.
    game_->setInterfaceOrientation(orientation);
    game_->willAnimateRotationToInterfaceOrientation(orientation, duration);
  }
  if (korva_) {
    korva_->setInterfaceOrientation(orientation);
    korva_->willAnimateRotationToInterfaceOrientation(orientation, duration);
  }
}

void KORVAUIContainerViewController::didRotateFromInterfaceOrientation(long from) {
  if (game_) game_->didRotateFromInterfaceOrientation(from);
  if (korva_) korva_->didRotateFromInterfaceOrientation(from);
}
