#pragma once
// The spinning activity indicator: twelve spokes whose brightest one steps round while it
// animates, one step per twelfth of a second on the main run loop.
#include <cstdint>

#include "host/foundation/RunLoop.h"
#include "host/uikit/View.h"

namespace host::uikit {

class ActivityIndicator : public View {
 public:
  // 20 x 20 points (the platform's white or gray style), or 37 x 37 for the large one.
  explicit ActivityIndicator(Point center = {}, bool large = false);
  ~ActivityIndicator() override;

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_ != nullptr; }
  bool hidesWhenStopped = true;
  void setColor(uint32_t argb);
  int phase() const { return phase_; }

  void draw(cg::Canvas& canvas) override;

 private:
  TimerRef timer_;
  int phase_ = 0;
  uint32_t color_ = 0xFF8E8E93;
};

}  // namespace host::uikit
