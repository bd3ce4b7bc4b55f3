#pragma once
// Least form of the account flow's controller as the overlay root hosts it: a view the
// root adds to its own, started with the overlay's source, answering whether it loads
// and which of its screens shows. The account screens replace it.
#include <string>

#include "KORVAUI/KORVAUIViewController.h"

class KORVAUIMainViewController;

class RegistrationController : public KORVAUIViewController {
 public:
  void loadView() override;
  void start(const std::string& source);
  bool isLoading() const { return mLoading; }
  void cancelLoading() { mLoading = false; }
  void closeErrorViewAndCancelRegistration() { mLoading = false; }
  // 1 the e-mail entry, 2 the registration form.
  int getCurrentScreen() const { return mCurrentScreen; }
  void viewWillAppear(bool animated) override;
  void orientationChanged() override {}
  void pausingView() override {}
  void resumingView() override {}

  KORVAUIMainViewController* mDelegate = nullptr;  // not owned
  std::string mSource;
  bool mStarted = false;
  bool mLoading = false;
  int mCurrentScreen = 0;
  int appearances = 0;
};
