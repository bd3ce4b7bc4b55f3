#pragma once
// The abstract screen of the game. One scene is current at a time, owned and driven by the
// engine: it is started with a parameter, gets the queued pointer events, one key event
// and one update per frame, is painted every frame, follows the application's pause and
// resume, and is ended and released when another scene is requested.
//
// The base holds what both scenes share: 29 buttons, 14 list widgets, a text-list panel
// and a dialog panel plus the subclass's widgets; event delivery to the widgets painted as
// interactive in the last frame and to a modal widget; the gesture recogniser; the tap
// feedback; data-driven layouts; the shared options, help and about pages with their
// dialogs; and the loading screen.
#include <cstdint>
#include <functional>
#include <vector>

#include "game/assets/GameInterface.h"
#include "platform/engine/ConstantsAggregate.h"
#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/array.h"

namespace midp {
class Graphics;
class String;
class TextManager;
}  // namespace midp

class AppEngine;
class Button;
class DialogPanel;
class ListWidget;
class TextListPanel;
class UiRenderer;
class Widget;
class ZibState;
class ZibWorld;

class Scene : public midp::Runnable, public ConstantsAggregate, public midp::GameInterface {
 public:
  // Event types of handleEvent.
  static constexpr int32_t EVENT_POINTER_PRESSED = 0;
  static constexpr int32_t EVENT_POINTER_DRAGGED = 1;
  static constexpr int32_t EVENT_POINTER_RELEASED = 2;
  static constexpr int32_t EVENT_TAP = 3;
  static constexpr int32_t EVENT_DRAG_START = 4;
  static constexpr int32_t EVENT_DRAG_MOVE = 5;
  static constexpr int32_t EVENT_DRAG_END = 6;
  static constexpr int32_t EVENT_TWO_FINGER_TAP = 7;
  static constexpr int32_t EVENT_TWO_FINGER_DRAG_START = 8;
  static constexpr int32_t EVENT_TWO_FINGER_DRAG_MOVE = 9;
  static constexpr int32_t EVENT_TWO_FINGER_DRAG_END = 10;
  static constexpr int32_t EVENT_KEY = 11;
  static constexpr int32_t KEY_LIST_SELECTION = static_cast<int32_t>(0x80000000u);

  static constexpr int32_t kButtonCount = 29;
  static constexpr int32_t kListCount = 14;
  static constexpr int32_t kStringSlots = 11;
  static constexpr int32_t kHoldMs = 500;
  static constexpr int32_t kMoveSquared = 121;
  static constexpr int32_t kNoText = 2048;
  static constexpr const char* kVersion = "1.3.156";

  explicit Scene(AppEngine* app);
  ~Scene() override;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The body of the scene's loading thread.
  void run() override {}
  // The program ends without ending the scene: a loading thread still running is told to
  // stop and joined (it finishes the step it is in), so nothing of it outlives main.
  virtual void stopLoaderForExit() {}
  virtual int32_t getSceneId() = 0;
  // param -1 asks for the default.
  virtual void start(int32_t param) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // The next scene's id and parameter (-1 when the application stops).
  virtual void end(int32_t nextSceneId, int32_t param) = 0;
  virtual void paint(midp::Graphics* g) = 0;
  // Base part: subclasses call it first.
  virtual void handleEvent(int32_t type, const midp::array<int32_t>& data);
  // Base part: subclasses call it first.
  virtual void update(int32_t elapsedMs);
  // Maps a pointer position in place.
  virtual void transformPointer(int32_t& x, int32_t& y) = 0;

  AppEngine* getApp() const { return app; }
  ZibState* getZibState() const { return zibState; }
  ZibWorld* getZibWorld() const { return zibWorld; }
  UiRenderer* getUiRenderer() const;
  midp::TextManager* getTextManager() const;

  // ---- widgets
  void addWidget(Widget* widget);
  bool removeWidget(Widget* widget);
  int32_t getWidgetCount() const { return static_cast<int32_t>(widgets.size()); }
  void setModalWidget(Widget* widget);
  void clearModalWidget(Widget* widget);
  Widget* getModalWidget() const { return modalWidget; }
  void deactivateWidgets();
  void dropInactiveModal();
  Button* getButton(int32_t idBit) const;
  static int32_t bitIndex(int32_t bit);
  ListWidget* getList(int32_t kind) const;
  int32_t listItemAt(int32_t kind, int32_t x, int32_t y);
  TextListPanel* getTextListPanel() const { return textListPanel.get(); }
  DialogPanel* getDialogPanel() const { return dialogPanel.get(); }

  // ---- events
  static bool isKeyEvent(int32_t type, const midp::array<int32_t>& data, int32_t mask);
  void onButtonClicked(int32_t bit);
  void onListItemSelected(int32_t item);
  // Forgets the touch-gesture state and drops the pointer events still queued.
  void resetTouch();
  int32_t getGestureState() const { return gestureState; }
  int32_t getTimeInState() const { return timeInState; }

  // ---- frame and effects
  void startTapEffect(int32_t x, int32_t y);
  void startTapEffectAt(int32_t x, int32_t y, int32_t z);
  void paintTapEffect(midp::Graphics* g);
  int32_t getTapPhase() const { return tapPhase; }
  // Virtual so that tests can listen.
  virtual void playSound(int32_t sound);
  static int32_t approach(int32_t value, int32_t target, int32_t rate, int32_t shift);
  int32_t getHalfWidth() const;
  int32_t getHalfHeight() const;
  int32_t getCanvasWidth() const;
  int32_t getCanvasHeight() const;

  // ---- data-driven layouts
  void drawLayout(midp::Graphics* g, int32_t layoutId, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t measureLayoutHeight(int32_t layoutId, int32_t width, int32_t stretchDefault);
  void layoutUi(midp::Graphics* g, const midp::array<int16_t>& layout, const midp::array<int32_t>& bounds);
  void drawUiElement(midp::Graphics* g, int32_t kind, const midp::array<int32_t>& bounds);
  int32_t getElementStretch(int32_t kind, int32_t value);
  int32_t getLayoutStretch(const midp::array<int16_t>& layout);
  void setStringSlot(int32_t slot, int32_t textId);
  int32_t getStringSlot(int32_t stringId) const;
  midp::String* resolveString(int32_t stringId);
  void drawListElement(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height, int32_t kind);
  const midp::array<int32_t>& getLayoutBounds() const { return layoutBounds; }
  int32_t getLineHeight() const { return lineHeight; }
  int32_t getLineFeed() const { return lineFeed; }
  void setLayoutMetrics(int32_t height) {
    lineHeight = height;
    lineFeed = height + 2;
  }

  // ---- shared menus and dialogs
  void initSharedMenus();
  int32_t getSharedMenuPage() const { return sharedPage; }
  int32_t getBackPage() const { return backPage; }
  void openSharedMenuPage(int32_t page);
  void onSharedMenuItem(int32_t item);
  void handleSharedMenuEvent(int32_t type, const midp::array<int32_t>& data);
  void paintSharedMenu(midp::Graphics* g);
  void updateSharedMenu(int32_t /*elapsedMs*/) {}
  const midp::array<int32_t>& getPageList(int32_t page) const;
  const midp::array<int32_t>& getCurrentList() const { return currentList; }
  int32_t getPendingLink() const { return pendingLink; }
  void showConfirm(int32_t body, int32_t title);
  void showMessage(int32_t body, int32_t title);
  void showInfo(int32_t body, int32_t title) { showMessage(body, title); }
  void showMessageCentered(int32_t body, int32_t title);
  void showConfirmCentered(int32_t body, int32_t title);
  void showLargeDialog(int32_t body, int32_t title);
  void showListDialog();
  void paintDialog(midp::Graphics* g);
  void paintDialogWithLayout(midp::Graphics* g, int32_t layoutId);
  // The dialogs of list kinds 2 to 5 show the UI data's layout 2 + kind in place of their
  // text (listDialogLayout: that id, or -1 when the kind has none or the data lacks it).
  static constexpr int32_t kFirstListDialogKind = 2, kLastListDialogKind = 5;
  int32_t listDialogLayout(int32_t listKind) const;
  void paintDialogWithList(midp::Graphics* g, int32_t listKind);
  void paintDreamProgressDialog(midp::Graphics* g);

  // ---- loading screen
  void updateLoadingScreen(int32_t elapsedMs, int32_t targetPercent);
  // On a virtual clock (a scripted run) the bar must not catch up with a loader that a busy
  // machine slows down, or the frame loading ends on, and every picture after it, would
  // depend on the machine: the main thread waits until `target` is ahead of the bar's next
  // step, while `loaderRunning` holds (at most two minutes). Elsewhere it returns at once.
  void waitForLoaderOnVirtualClock(int32_t elapsedMs, const std::function<int32_t()>& target,
                                   const std::function<bool()>& loaderRunning) const;
  // Between loading frames the main thread leaves the CPU to the loader for 50 ms. A
  // scripted run's frame waits for the loader itself (above): it spends no real time here.
  void pauseForLoader() const;
  void paintLoadingScreen(midp::Graphics* g);
  bool isLoadingBarFull() const { return shownProgress >= 100.0f; }
  int32_t getLogoSprite();
  // The logo of the language whose text 2050 starts with the letter.
  static int32_t logoSpriteFor(char16_t first);
  float getShownProgress() const { return shownProgress; }
  float getTargetProgress() const { return targetProgress; }
  int32_t getTipTextId() const { return tipTextId; }
  int32_t getTipX() const { return tipX; }
  int32_t getSpinnerFrame(int32_t i) const { return spinnerFrames[i & 1]; }
  int32_t getSpinnerTimer(int32_t i) const { return spinnerTimers[i & 1]; }
  // The knob's alpha for a fill (0 below 10 px of fill, where the formula goes negative).
  static float loadingKnobAlpha(float knobX, float left, float barWidth, float fill, float knobWidth);
  // The right end of the loading screen's tip plate on a canvas of the width; the tip
  // enters there and is clipped to the plate, which on wide screens ends short of the
  // margins the tip is otherwise clipped to.
  static int32_t loadingTipPlateRight(int32_t canvasWidth);
  // Shows the tip of the text id entering at the plate's right end, as the loading
  // screen's update starts each of its tips.
  void startLoadingTip(int32_t textId);
  // An error text shown on the loading screen in place of the tips (empty: none).
  void setLoadingError(const char* utf8);
  bool hasLoadingError() const { return loadingError.get() != nullptr; }

 protected:
  // Paint bracket of the subclasses: widgets inactive first; at the end the modal widget
  // that was not painted is dropped and the tap effect drawn.
  void beginPaint() { deactivateWidgets(); }
  void endPaint(midp::Graphics* g) {
    dropInactiveModal();
    paintTapEffect(g);
  }

  AppEngine* app;
  ZibState* zibState;
  ZibWorld* zibWorld;

 private:
  // Gesture recogniser.
  void recognise(int32_t type, int32_t pointer, int32_t x, int32_t y);
  void changeGesture(int32_t state);
  void sendGesture(int32_t type, int32_t count, const int32_t* values);
  void sendFirst(int32_t type);
  void sendBoth(int32_t type);
  bool moved(int32_t which) const;
  void restartBoth();

  midp::array<int32_t> projection;
  Widget* modalWidget = nullptr;
  std::vector<midp::ReferenceCountedPointer<Widget>> widgets;
  Button* buttons[kButtonCount] = {};
  ListWidget* lists[kListCount] = {};

  int32_t gestureState = 0;
  int32_t previousGestureState = 0;
  int32_t timeInState = 0;
  // The last update's frame time: a drag's move that comes with its release is sent as one
  // more move of a frame.
  int32_t lastStepMs = 16;
  int32_t firstId = -1;
  int32_t secondId = -1;
  int32_t firstStartX = 0, firstStartY = 0, firstX = 0, firstY = 0;
  int32_t secondStartX = 0, secondStartY = 0, secondX = 0, secondY = 0;
  midp::array<int32_t> gestureArgs;
  midp::array<int32_t> keyArgs;

  int32_t lineHeight = 0;
  int32_t lineFeed = 2;
  midp::array<int32_t> layoutBounds;
  midp::array<int32_t> stringSlots;

  int32_t sharedPage = 0;
  midp::array<int32_t> pageLists[4];
  midp::array<int32_t> currentList;
  midp::array<int32_t> emptyList;
  int32_t backPage = -1;
  midp::ReferenceCountedPointer<TextListPanel> textListPanel;
  midp::ReferenceCountedPointer<DialogPanel> dialogPanel;
  int32_t pendingLink = -1;

  int32_t tapX = 0, tapY = 0, tapZ = 0;
  int32_t tapPhase = 0;
  bool tapWorld = false;

  int32_t tipTextId = -1;
  int32_t tipX = 0;
  int32_t tipWidth = 0;
  int32_t spinnerFrames[2] = {1, 0};
  int32_t spinnerTimers[2] = {0, 750};
  float targetProgress = 0.0f;
  float shownProgress = 0.0f;
  midp::ReferenceCountedPointer<midp::String> loadingError;
};
