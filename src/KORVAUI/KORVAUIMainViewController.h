#pragma once
// The social overlay's root. Nothing in the game creates one yet; until the overlay's
// screens exist, the root keeps the requests it was given, in order, for its owner to
// act on.
#include <string>
#include <vector>

class KORVAUIMainViewController {
 public:
  // Closes the overlay and returns to the game.
  void exitAndGoToGamePlay() { calls_.push_back("exitAndGoToGamePlay"); }
  // The next opening shows the overlay fully expanded.
  void setShowUIFullExpand(bool expand) {
    calls_.push_back(expand ? "setShowUIFullExpand:1" : "setShowUIFullExpand:0");
  }
  // Opens the overlay as the floating logo button does (the sender may be null).
  void korvaLogoPressed(const void* /*sender*/) { calls_.push_back("korvaLogoPressed"); }
  // Opens the overlay on the screen an overlay link names.
  void landOnKORVAScreen(const std::string& link) { calls_.push_back("landOnKORVAScreen:" + link); }
  void hideLogoButton() { calls_.push_back("hideLogoButton"); }
  bool isLogoButtonShowing() const { return logoShowing_; }
  bool isOverlayShowing() const { return overlayShowing_; }
  void setShowing(bool logo, bool overlay) {
    logoShowing_ = logo;
    overlayShowing_ = overlay;
  }
  void fetchInvites() { calls_.push_back("fetchInvites"); }
  // The application goes to the background and comes back while the overlay shows.
  void pause() { calls_.push_back("pause"); }
  void resume() { calls_.push_back("resume"); }

  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
  bool logoShowing_ = false;
  bool overlayShowing_ = false;
};
