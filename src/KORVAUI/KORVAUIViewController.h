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
  const std::shared_ptr<host::uikit::View>& getView();
  bool isViewLoaded() const { return view() != nullptr; }
  const std::string& nibName() const { return nibName_; }

  virtual void viewDidLoad() {}
  virtual void viewDidUnload() {}
  virtual void didReceiveMemoryWarning() {}

  virtual std::string getNavTitle() { return {}; }
  void setRootControllerDelegate(KORVAUIMainViewController* root) { mRootControllerDelegate = root; }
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
