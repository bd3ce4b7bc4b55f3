#pragma once
// The base of the overlay's screens and bars: a view controller whose view comes from a
// named view factory (loaded on first use, then `viewDidLoad`), the root that shows it,
// and the hooks through which that root drives the screen (each nothing here).
#include <memory>
#include <string>

#include "host/uikit/Nib.h"
#include "host/uikit/View.h"

class KORVAUIMainViewController;

// Registers every view factory of the overlay once (each class's own beside it).
void KORVA_RegisterNibs();
// The named factory's top-level views, the overlay's factories registered first.
host::uikit::NibViews KORVA_LoadNib(const std::string& name, host::uikit::ViewController* owner);

class KORVAUIViewController : public host::uikit::ViewController {
 public:
  explicit KORVAUIViewController(std::string nibName = {}) : nibName_(std::move(nibName)) {}
  ~KORVAUIViewController() override = default;

  // The view, loaded from the nib (and `viewDidLoad` run) the first time it is asked for.
  const std::shared_ptr<host::uikit::View>& getView() { return loadViewIfNeeded(); }
  const std::string& nibName() const { return nibName_; }

  // The nib's view (its first top-level view when the nib binds none); a plain view
  // without a nib name.
  void loadView() override;
  void viewDidLoad() override {}
  virtual void viewDidUnload() {}
  virtual void didReceiveMemoryWarning() {}

  virtual std::string getNavTitle() { return {}; }
  void setRootControllerDelegate(KORVAUIMainViewController* root) { mRootControllerDelegate = root; }
  KORVAUIMainViewController* rootControllerDelegate() const { return mRootControllerDelegate; }
  virtual void openingView() {}
  // Takes the screen's view off its superview.
  virtual void closingView();
  virtual void pausingView() {}
  virtual void resumingView() {}
  virtual void updateView() {}
  virtual void reloadData() {}
  virtual void orientationChanged() {}
  virtual void setButtonInteractionState(bool /*enabled*/) {}

 protected:
  KORVAUIMainViewController* mRootControllerDelegate = nullptr;  // not owned

 private:
  std::string nibName_;
};

// While the overlay shows, the game window's root: the game's view controller and the
// overlay's root side by side, the overlay in front, each hearing the rotation questions
// and notices (the game decides).
class KORVAUIContainerViewController : public host::uikit::ViewController {
 public:
  KORVAUIContainerViewController() = default;
  ~KORVAUIContainerViewController() override;

  void setViewControllersWithGame(std::shared_ptr<host::uikit::ViewController> game,
                                  std::shared_ptr<host::uikit::ViewController> korva);
  // Puts both views in its own, the overlay's in front.
  void viewWillAppear(bool animated) override;
  // Takes both views off and forgets both controllers.
  void resetViewControllers();

  bool shouldAutorotate() const override;
  uint32_t supportedInterfaceOrientations() const override;
  bool shouldAutorotateToInterfaceOrientation(long orientation) override;
  void willRotateToInterfaceOrientation(long orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(long orientation, double duration) override;
  void didRotateFromInterfaceOrientation(long from) override;

  const std::shared_ptr<host::uikit::ViewController>& mGameViewController() const { return game_; }
  void setMGameViewController(std::shared_ptr<host::uikit::ViewController> game) { game_ = std::move(game); }
  const std::shared_ptr<host::uikit::ViewController>& mKorvaViewController() const { return korva_; }
  void setMKorvaViewController(std::shared_ptr<host::uikit::ViewController> korva) { korva_ = std::move(korva); }

 private:
  std::shared_ptr<host::uikit::ViewController> game_, korva_;
};
