#pragma once
// An overlay root whose entries the online core calls are noted instead of acted on: the
// core's tests see which of them each entry reaches, in order.
#include <string>
#include <vector>

#include "KORVAUI/KORVAUIMainViewController.h"

class RecordingOverlayRoot : public KORVAUIMainViewController {
 public:
  void exitAndGoToGamePlay() override { calls_.push_back("exitAndGoToGamePlay"); }
  void setShowUIFullExpand(bool expand) override {
    calls_.push_back(expand ? "setShowUIFullExpand:1" : "setShowUIFullExpand:0");
  }
  void korvaLogoPressed(const void*) override { calls_.push_back("korvaLogoPressed"); }
  void landOnKORVAScreen(const std::optional<std::string>& link) override {
    calls_.push_back("landOnKORVAScreen:" + link.value_or(""));
  }
  void hideKorvaLogo() override { calls_.push_back("hideKorvaLogo"); }
  bool isLogoButtonShowing() const override { return logoShowing_; }
  bool isKORVAUIShowing() const override { return overlayShowing_; }
  void fetchInvites() override { calls_.push_back("fetchInvites"); }
  void pause() override { calls_.push_back("pause"); }
  void resume() override { calls_.push_back("resume"); }

  void setShowing(bool logo, bool overlay) {
    logoShowing_ = logo;
    overlayShowing_ = overlay;
  }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::vector<std::string> calls_;
  bool logoShowing_ = false;
  bool overlayShowing_ = false;
};
