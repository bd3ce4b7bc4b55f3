#pragma once
// The scene's message and confirmation box: a framed window centred on the screen with a
// title, a word-wrapped body (or an embedded UI layout) that scrolls when it is taller than
// the window allows, and one or two scene buttons. It pops in with a short bounce.
#include <cstdint>

#include "game/ui/ScrollPanel.h"
#include "game/ui/Tween.h"

namespace midp {
class Graphics;
}

class DialogPanel : public ScrollPanel {
 public:
  static constexpr int32_t MODE_MESSAGE = 1;
  static constexpr int32_t MODE_CONFIRM = 2;
  static constexpr int32_t MODE_LARGE = 3;
  static constexpr int32_t MODE_BARE = 4;
  static constexpr int32_t kAboutText = 2112;

  DialogPanel() = default;
  void showConfirm(int32_t textId, int32_t titleId, int32_t leftButton, int32_t rightButton);
  void showMessage(int32_t textId, int32_t titleId, int32_t button);
  void show(int32_t textId, int32_t titleId, int32_t singleButton, int32_t leftButton, int32_t rightButton,
            int32_t mode);
  void setText(int32_t textId, bool scrollable);
  void setState(int32_t s);
  void paint(midp::Graphics* g);
  void paintWithLayout(midp::Graphics* g, int32_t layoutId);

  void handleEvent(int32_t type, const midp::array<int32_t>& data) override;
  void update(int32_t elapsedMs) override;

  int32_t getState() const { return dialogState; }
  int32_t getMode() const { return mode; }
  int32_t getTextId() const { return textId; }
  int32_t getTitleId() const { return titleId; }
  int32_t getLayoutId() const { return layoutId; }
  int32_t getBoxWidth() const { return boxWidth; }
  int32_t getTextWidth() const { return textWidth; }
  int32_t getContentHeight() const { return contentHeight; }
  int32_t getVisibleHeight() const { return visibleHeight; }
  const Tween& getTween() const { return tween; }
  static int32_t topPad(int32_t mode);
  static int32_t bottomPad(int32_t mode);

 private:
  void setGeometry();
  int32_t dialogState = 1;
  int32_t mode = 0;
  Tween tween;
  int32_t textId = -1;
  int32_t titleId = -1;
  int32_t layoutId = -1;
  int32_t singleButton = -1;
  int32_t leftButton = -1;
  int32_t rightButton = -1;
  int32_t boxWidth = 0;
  int32_t textWidth = 0;
  int32_t contentHeight = 0;
  int32_t visibleHeight = 0;
};
