// The screen layer: what each view kind looks like (golden pictures at scale 1 and 2),
// what a redraw costs, where touches go, and the text-safety rules of drawn text.
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "ScreenGolden.h"
#include "host/device/Device.h"
#include "host/foundation/Log.h"
#include "host/graphics2d/Canvas.h"
#include "host/graphics2d/Image.h"
#include "host/uikit/ActivityIndicator.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/Button.h"
#include "host/uikit/KeyboardView.h"
#include "host/uikit/Label.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/TextField.h"
#include "support/TestSupport.h"

using namespace host::uikit;
using host::cg::LineBreakMode;
using host::cg::TextAlignment;

namespace {

class ScreenLayerTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    AlertView::resetForTesting();
  }
  void TearDown() override {
    AlertView::resetForTesting();
    if (TextField* f = TextField::firstResponder()) f->resignFirstResponder();
    loop().runPending();
    VirtualLoopTest::TearDown();
  }

  // A text field focused on a device whose first language is `language`, the keyboard it
  // brings up slid into place (the caller restores the device's settings).
  struct FocusedField {
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect{20, 20, 200, 30});
    ScreenLayer layer{{0, 0, 320, 480}, 320, 480};
  };
  std::unique_ptr<FocusedField> focusFieldIn(const char* language, const host::DeviceConfig& device0) {
    host::DeviceConfig device = device0;
    device.preferredLanguages = {language};
    host::setDeviceConfig(device);
    auto f = std::make_unique<FocusedField>();
    f->field->returnKeyType = ReturnKeyType::Done;
    f->window->addSubview(f->field);
    f->layer.setRoot(f->window);
    f->field->becomeFirstResponder();
    f->layer.update();
    advanceMs(300);
    f->layer.update();
    return f;
  }

  // The layer's picture as straight-alpha RGBA over white (what a viewer shows).
  static host::gl::FrameImage picture(const ScreenLayer& layer) { return screentest::pictureOverWhite(layer); }

  // A picture of 32 x 16 pixels: red left half, blue right half, for the content modes.
  static std::shared_ptr<host::cg::Image> twoColourImage() {
    auto image = host::cg::Image::create(32, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) image->row(y)[x] = x < 16 ? 0xFFE53935u : 0xFF1E88E5u;
    image->markDirty();
    return image;
  }
};

// Every view kind on one board: label alignments, line breaks and a shadow, the three
// button states, the image content modes, text fields (placeholder, text, secure, focused)
// and an activity indicator.
std::shared_ptr<View> viewBoard(const std::shared_ptr<host::cg::Image>& image, std::shared_ptr<Button>& pressed) {
  auto board = std::make_shared<View>(Rect{0, 0, 320, 480});
  board->setBackgroundColor(0xFFFFFFFF);
  const TextAlignment aligns[3] = {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right};
  for (int i = 0; i < 3; ++i) {
    auto label = std::make_shared<Label>(Rect{10, 10.0 + 24 * i, 300, 22}, "Aligned text");
    label->setTextAlignment(aligns[i]);
    label->setBackgroundColor(0xFFEEEEEE);
    board->addSubview(label);
  }
  const char* longText = "A label with more words than fit on a single line of this width";
  struct Mode {
    LineBreakMode mode;
    int lines;
  };
  const Mode modes[4] = {{LineBreakMode::WordWrap, 2},
                         {LineBreakMode::TruncateTail, 1},
                         {LineBreakMode::TruncateHead, 1},
                         {LineBreakMode::TruncateMiddle, 1}};
  double y = 84;
  for (const Mode& m : modes) {
    auto label = std::make_shared<Label>(Rect{10, y, 200, m.lines == 2 ? 40.0 : 20.0}, longText);
    label->setFont("DejaVu Sans", 13, false);
    label->setLineBreakMode(m.mode);
    label->setNumberOfLines(m.lines);
    board->addSubview(label);
    y += m.lines == 2 ? 44 : 24;
  }
  auto shadowed = std::make_shared<Label>(Rect{10, y, 200, 24}, "Shadow");
  shadowed->setFont("DejaVu Sans", 17, true);
  shadowed->setTextColor(0xFFFFFFFF);
  shadowed->setShadow(0xFF000000, {1, 1});
  board->addSubview(shadowed);

  const char* titles[3] = {"Normal", "Pressed", "Disabled"};
  for (int i = 0; i < 3; ++i) {
    auto button = std::make_shared<Button>(Rect{10.0 + 100 * i, 250, 90, 36}, titles[i]);
    button->setBorder(1, 0xFF007AFF);
    button->setCornerRadius(6);
    if (i == 1) pressed = button;
    if (i == 2) button->setEnabled(false);
    board->addSubview(button);
  }
  const ContentMode contents[3] = {ContentMode::ScaleToFill, ContentMode::ScaleAspectFit, ContentMode::Center};
  for (int i = 0; i < 3; ++i) {
    auto view = std::make_shared<ImageView>(image, Rect{10.0 + 100 * i, 296, 90, 60});
    view->setContentMode(contents[i]);
    view->setBorder(1, 0xFF000000);
    board->addSubview(view);
  }
  auto placeholder = std::make_shared<TextField>(Rect{10, 366, 145, 30});
  placeholder->borderStyle = BorderStyle::RoundedRect;
  placeholder->setPlaceholder("Your name");
  auto typed = std::make_shared<TextField>(Rect{165, 366, 145, 30});
  typed->borderStyle = BorderStyle::RoundedRect;
  typed->setText("Ann");
  auto secure = std::make_shared<TextField>(Rect{10, 404, 145, 30});
  secure->borderStyle = BorderStyle::RoundedRect;
  secure->secureTextEntry = true;
  secure->setText("secret");
  for (auto& f : {placeholder, typed, secure}) board->addSubview(f);
  auto spinner = std::make_shared<ActivityIndicator>(Point{240, 420}, true);
  board->addSubview(spinner);
  spinner->startAnimating();
  return board;
}

TEST_F(ScreenLayerTest, ViewKindsMatchTheirGoldenPicturesAtScale1And2) {
  auto image = twoColourImage();
  for (int scale : {1, 2}) {
    std::shared_ptr<Button> pressed;
    auto board = viewBoard(image, pressed);
    ScreenLayer layer({0, 0, 320, 480}, 320 * scale, 480 * scale);
    layer.setRoot(board);
    pressed->touchBegan({5, 5});  // highlighted while the finger is down
    advanceMs(83 * 3);            // the indicator steps three times
    ASSERT_TRUE(layer.update());
    EXPECT_TRUE(screentest::matchesGolden("views@" + std::to_string(scale) + "x", picture(layer)));
  }
}

struct Recorder : AlertViewDelegate {
  std::vector<int> clicked;
  void alertViewClickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
};

TEST_F(ScreenLayerTest, AlertsWithOneTwoAndThreeButtonsMatchTheirGoldenPictures) {
  auto game = std::make_shared<View>(Rect{0, 0, 320, 480});
  game->setBackgroundColor(0xFF4CAF50);  // stands for the game's frame
  const std::vector<std::vector<std::string>> others = {{}, {"Retry"}, {"Retry", "Later"}};
  for (int scale : {1, 2}) {
    for (size_t n = 0; n < others.size(); ++n) {
      AlertView::resetForTesting();
      Recorder delegate;
      auto alert = std::make_shared<AlertView>("Connection lost", "The server could not be reached.", &delegate,
                                               "Cancel", others[n]);
      alert->show();
      ScreenLayer layer({0, 0, 320, 480}, 320 * scale, 480 * scale);
      layer.setRoot(game);
      ASSERT_TRUE(layer.update());
      EXPECT_TRUE(screentest::matchesGolden("alert" + std::to_string(n + 1) + "@" + std::to_string(scale) + "x",
                                            picture(layer)));
    }
  }
}

TEST_F(ScreenLayerTest, OnlyChangesRedrawAndAnEmptyLayerHasNoContent) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto glView = std::make_shared<View>(Rect{0, 0, 320, 480});
  glView->setGLSurface(true);
  auto behind = std::make_shared<View>(Rect{0, 0, 320, 480});
  behind->setBackgroundColor(0xFFFF0000);  // the launch image behind the GL view
  window->addSubview(behind);
  window->addSubview(glView);
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);
  ASSERT_TRUE(layer.update());
  EXPECT_FALSE(layer.hasContent()) << "what stands behind the GL view must not cover the game";
  EXPECT_FALSE(layer.update()) << "nothing changed";

  auto label = std::make_shared<Label>(Rect{20, 400, 100, 20}, "12");
  glView->addSubview(label);
  ASSERT_TRUE(layer.update());
  EXPECT_TRUE(layer.hasContent());
  const uint64_t redraws = layer.redraws();
  EXPECT_FALSE(layer.update());
  EXPECT_EQ(layer.redraws(), redraws);
  label->setText("13");
  EXPECT_TRUE(layer.update());
  label->setText("13");  // the same text: nothing to do
  EXPECT_FALSE(layer.update());
  label->setHidden(true);
  ASSERT_TRUE(layer.update());
  EXPECT_FALSE(layer.hasContent());
}

TEST_F(ScreenLayerTest, TouchesGoToTheFrontMostTakerElseToTheGLView) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto glView = std::make_shared<View>(Rect{0, 0, 320, 480});
  glView->setGLSurface(true);
  window->addSubview(glView);
  int taps = 0;
  auto button = std::make_shared<Button>(Rect{100, 100, 100, 40}, "Tap");
  button->setAction([&] { ++taps; });
  glView->addSubview(button);
  auto label = std::make_shared<Label>(Rect{0, 300, 320, 40}, "not a taker");
  glView->addSubview(label);
  ScreenLayer layer({0, 0, 320, 480}, 640, 960);  // events in pixels at scale 2
  layer.setRoot(window);
  std::vector<host::gl::TouchEvent> toGL;
  layer.setGLTouchHandler([&](const std::vector<host::gl::TouchEvent>& t) { toGL.insert(toGL.end(), t.begin(), t.end()); });
  auto tap = [&](float x, float y, int64_t id = 0) {
    layer.handleTouches({{id, host::gl::TouchPhase::Began, x, y, x, y, 1}});
    layer.handleTouches({{id, host::gl::TouchPhase::Ended, x, y, x, y, 1}});
  };

  tap(300, 240);  // the button at (150, 120) points
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(toGL.empty());
  tap(300, 640);  // on the label: labels take no touches
  tap(20, 20);    // nothing there
  EXPECT_EQ(toGL.size(), 4u);
  EXPECT_EQ(taps, 1);

  // Dragged off before lifting: no action.
  layer.handleTouches({{1, host::gl::TouchPhase::Began, 300, 240, 300, 240, 1}});
  EXPECT_TRUE(button->isHighlighted());
  layer.handleTouches({{1, host::gl::TouchPhase::Moved, 10, 10, 300, 240, 1}});
  EXPECT_FALSE(button->isHighlighted());
  layer.handleTouches({{1, host::gl::TouchPhase::Ended, 10, 10, 10, 10, 1}});
  EXPECT_EQ(taps, 1);

  // A modal alert: its button ends it through the delegate; elsewhere nothing is reached.
  Recorder delegate;
  auto alert = std::make_shared<AlertView>("Title", "Message", &delegate, "OK");
  alert->show();
  ASSERT_TRUE(layer.update());
  const size_t glBefore = toGL.size();
  tap(300, 240);  // over the button below the backdrop
  tap(20, 20);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(toGL.size(), glBefore);
  EXPECT_TRUE(delegate.clicked.empty());
  ASSERT_EQ(alert->buttonViews().size(), 1u);
  const Rect ok = alert->buttonViews()[0]->rectInWindow();
  tap(float(2 * (ok.x + ok.width / 2)), float(2 * (ok.y + ok.height / 2)));
  EXPECT_EQ(delegate.clicked, std::vector<int>{0});
  EXPECT_FALSE(alert->isVisible());
  tap(20, 20);
  EXPECT_EQ(toGL.size(), glBefore + 2) << "with the alert gone, the GL view is reached again";
}

struct LaunchOnly : ApplicationDelegate {
  bool didFinishLaunching(Application&, const nlohmann::json*) override { return true; }
};

// The layer draws the application's key window. A window shown over the game's (a gallery,
// a store) that is hidden or goes gives the screen back to the window made key before it
// that is still there, never leaving the key window pointing at a window that went.
TEST_F(ScreenLayerTest, AKeyWindowHiddenOrGoneGivesTheScreenBackToTheOneBefore) {
  Application app(std::make_shared<LaunchOnly>());
  ASSERT_TRUE(app.launch());
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  auto shown = [&]() -> uint32_t {
    layer.update();
    const host::gl::FrameImage picture = screentest::pictureOverWhite(layer);
    const size_t at = (size_t(240) * picture.width + 160) * 4;
    return uint32_t(picture.rgba[at]) << 16 | uint32_t(picture.rgba[at + 1]) << 8 | picture.rgba[at + 2];
  };
  auto windowOf = [](uint32_t argb) {
    auto w = std::make_shared<Window>(Rect{0, 0, 320, 480});
    w->setBackgroundColor(argb);
    return w;
  };
  auto game = windowOf(0xFF00A000);
  game->makeKeyAndVisible();
  EXPECT_EQ(shown(), 0x00A000u);
  {
    auto gallery = windowOf(0xFF0000C0);
    gallery->makeKeyAndVisible();
    EXPECT_EQ(app.keyWindow(), gallery.get());
    EXPECT_EQ(shown(), 0x0000C0u);
    gallery->setHidden(true);
    EXPECT_EQ(app.keyWindow(), game.get());
    EXPECT_FALSE(gallery->isKeyWindow());
    EXPECT_EQ(shown(), 0x00A000u);
    gallery->setHidden(false);
    gallery->makeKeyAndVisible();
    EXPECT_EQ(shown(), 0x0000C0u);
    {
      // A second one over it, going first: the gallery is the key window again.
      auto store = windowOf(0xFFC00000);
      store->makeKeyAndVisible();
      EXPECT_EQ(shown(), 0xC00000u);
    }
    EXPECT_EQ(app.keyWindow(), gallery.get());
    EXPECT_EQ(shown(), 0x0000C0u);
  }
  EXPECT_EQ(app.keyWindow(), game.get());
  EXPECT_TRUE(game->isKeyWindow());
  EXPECT_EQ(shown(), 0x00A000u);
  // A window that is not the key one goes without changing it; the last one leaves none.
  windowOf(0xFFC00000)->setHidden(true);
  EXPECT_EQ(app.keyWindow(), game.get());
  game.reset();
  EXPECT_EQ(app.keyWindow(), nullptr);
  EXPECT_EQ(shown(), 0xFFFFFFu) << "nothing over white";
}

// Shown upright, the picture is turned by the interface orientation: touches taken in it
// reach the GL view in the framebuffer's portrait pixels, and the alert, laid out for the
// interface, is tapped where it shows.
TEST_F(ScreenLayerTest, UprightTouchesAreTurnedBackForTheInterfaceOrientation) {
  Application app(std::make_shared<LaunchOnly>());
  ASSERT_TRUE(app.launch());
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);
  std::vector<host::gl::TouchEvent> toGL;
  layer.setGLTouchHandler(
      [&](const std::vector<host::gl::TouchEvent>& t) { toGL.insert(toGL.end(), t.begin(), t.end()); });
  struct Row {
    int orientation;
    bool upright;
    int turns;
    float x, y;    // where the picture shows the touch
    float gx, gy;  // where the GL view gets it
  } rows[] = {{1, true, 0, 10, 20, 10, 20},
              {3, true, 3, 10, 20, 300, 10},
              {4, true, 1, 10, 20, 20, 470},
              {2, true, 2, 10, 20, 310, 460},
              {3, false, 0, 10, 20, 10, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.orientation);
    app.setStatusBarOrientation(r.orientation, false);
    layer.setShowsUpright(r.upright);
    EXPECT_EQ(layer.shownQuarterTurns(), r.turns);
    toGL.clear();
    layer.handleTouches({{0, host::gl::TouchPhase::Began, r.x, r.y, r.x, r.y, 1}});
    layer.handleTouches({{0, host::gl::TouchPhase::Ended, r.x + 1, r.y, r.x, r.y, 1}});
    ASSERT_EQ(toGL.size(), 2u);
    EXPECT_FLOAT_EQ(toGL[0].x, r.gx);
    EXPECT_FLOAT_EQ(toGL[0].y, r.gy);
    EXPECT_FLOAT_EQ(toGL[1].previousX, r.gx) << "the previous location is turned too";
    EXPECT_FLOAT_EQ(toGL[1].previousY, r.gy);
  }

  // Landscape right: the alert lies across the portrait screen, its OK button along the
  // long side, and a tap on it in the upright picture ends the alert.
  app.setStatusBarOrientation(3, false);
  layer.setShowsUpright(true);
  Recorder delegate;
  auto alert = std::make_shared<AlertView>("Title", "Message", &delegate, "OK");
  alert->show();
  ASSERT_TRUE(layer.update());
  const Rect ok = alert->buttonViews().at(0)->rectInWindow();  // portrait points
  EXPECT_NEAR(ok.height, 270, 0.01);
  EXPECT_NEAR(ok.width, 44, 0.01);
  EXPECT_NEAR(ok.y + ok.height / 2, 240, 0.01) << "centred on the screen";
  // The same place in the upright picture: x' = y, y' = 320 - x.
  const float sx = float(ok.y + ok.height / 2), sy = float(320 - (ok.x + ok.width / 2));
  toGL.clear();
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 5, 5, 5, 5, 1}});
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 5, 5, 5, 5, 1}});
  EXPECT_TRUE(delegate.clicked.empty()) << "the backdrop takes the tap";
  layer.handleTouches({{0, host::gl::TouchPhase::Began, sx, sy, sx, sy, 1}});
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, sx, sy, sx, sy, 1}});
  EXPECT_EQ(delegate.clicked, std::vector<int>{0});
  EXPECT_TRUE(toGL.empty());
  app.setStatusBarOrientation(1, false);
}

TEST_F(ScreenLayerTest, AViewRemovedWhileAFingerIsDownHearsNothingMore) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  int taps = 0;
  auto button = std::make_shared<Button>(Rect{0, 0, 100, 100}, "Go");
  button->setAction([&] { ++taps; });
  window->addSubview(button);
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);
  int glEvents = 0;
  layer.setGLTouchHandler([&](const std::vector<host::gl::TouchEvent>& t) { glEvents += int(t.size()); });
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 50, 50, 50, 50, 1}});
  ASSERT_TRUE(button->isHighlighted());
  button->removeFromSuperview();
  std::weak_ptr<View> gone = button;
  button.reset();  // freed: a later event must not reach it (ASan would say so)
  EXPECT_TRUE(gone.expired());
  layer.handleTouches({{0, host::gl::TouchPhase::Moved, 60, 60, 50, 50, 1}});
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 60, 60, 60, 60, 1}});
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(glEvents, 0) << "the finger stays with the view it began on";
  ASSERT_TRUE(layer.update());
  EXPECT_FALSE(layer.hasContent());

  // Removed but still alive (kept elsewhere): no events either.
  auto kept = std::make_shared<Button>(Rect{0, 0, 100, 100}, "Go");
  kept->setAction([&] { ++taps; });
  window->addSubview(kept);
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 50, 50, 50, 50, 1}});
  kept->removeFromSuperview();
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 50, 50, 50, 50, 1}});
  EXPECT_EQ(taps, 0);
}

TEST(DrawableTextTest, InvalidUtf8IsReplacedAndControlCharactersDropped) {
  struct Case {
    std::string in;
    bool keepLineFeeds;
    std::string out;
  };
  for (const Case& c : {Case{"Ann", false, "Ann"}, Case{"A\xff" "B", false, "A\xEF\xBF\xBD" "B"},
                        Case{"a\tb\x1b[31mc\x7f", false, "ab[31mc"}, Case{"one\ntwo", false, "onetwo"},
                        Case{"one\ntwo", true, "one\ntwo"}, Case{std::string("n\0ul", 4), false, "nul"},
                        Case{"c1\xC2\x85x", false, "c1x"}, Case{"%s%n%x", false, "%s%n%x"}})
    EXPECT_EQ(host::cg::drawableText(c.in, c.keepLineFeeds), c.out) << c.in;
}

TEST_F(ScreenLayerTest, TextFromDataIsDrawnAsTextOnly) {
  // Format directives and markup in data are drawn as they stand: the label with them
  // needs the room of the plain characters, and equals a label of the cleaned text.
  auto board = std::make_shared<View>(Rect{0, 0, 200, 60});
  auto raw = std::make_shared<Label>(Rect{0, 0, 200, 30}, "<b>%s%n</b>\x01\xff");
  auto clean = std::make_shared<Label>(Rect{0, 30, 200, 30}, "<b>%s%n</b>\xEF\xBF\xBD");
  board->addSubview(raw);
  board->addSubview(clean);
  EXPECT_EQ(raw->sizeThatFits(0).width, clean->sizeThatFits(0).width);
  EXPECT_GT(raw->sizeThatFits(0).width, 60);
  ScreenLayer layer({0, 0, 200, 60}, 200, 60);
  layer.setRoot(board);
  ASSERT_TRUE(layer.update());
  const host::gl::FrameImage p = picture(layer);
  size_t same = 0, inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) {
      same += p.pixel(x, y) == p.pixel(x, y + 30);
      inked += p.pixel(x, y) != 0xFFFFFFFFu;
    }
  EXPECT_GT(inked, 100u);
  EXPECT_EQ(same, 200u * 30u);
}

TEST_F(ScreenLayerTest, SecureTextIsDrawnAsBulletsAndNeverLogged) {
  testsupport::LogCapture log;
  auto secureBoard = std::make_shared<View>(Rect{0, 0, 200, 40});
  auto secure = std::make_shared<TextField>(Rect{0, 0, 200, 40});
  secure->secureTextEntry = true;
  secureBoard->addSubview(secure);
  ASSERT_TRUE(secure->becomeFirstResponder());
  keyboard::typeText("hunter2");
  keyboard::typeText("\xC3\xA9");  // one character of two bytes: one bullet
  keyboard::deleteBackward();
  keyboard::typeText("\xC3\xA9");
  EXPECT_EQ(secure->text(), "hunter2\xC3\xA9");
  EXPECT_EQ(secure->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");

  auto plainBoard = std::make_shared<View>(Rect{0, 0, 200, 40});
  auto bullets = std::make_shared<TextField>(Rect{0, 0, 200, 40});
  bullets->setText(secure->displayedText());
  plainBoard->addSubview(bullets);

  secure->resignFirstResponder();  // no caret in either picture
  ScreenLayer a({0, 0, 200, 40}, 200, 40);
  a.setRoot(secureBoard);
  ASSERT_TRUE(a.update());
  const host::gl::FrameImage securePicture = picture(a);
  ScreenLayer b({0, 0, 200, 40}, 200, 40);
  b.setRoot(plainBoard);
  ASSERT_TRUE(b.update());
  EXPECT_EQ(securePicture.rgba, picture(b).rgba) << "the secure field shows exactly its bullets";
  EXPECT_FALSE(log.contains("hunter2"));
}

TEST_F(ScreenLayerTest, TheKeyboardSlidesUpWhileAFieldHasFocusAndStopsTouches) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto field = std::make_shared<TextField>(Rect{20, 20, 200, 30});
  window->addSubview(field);
  ScreenLayer layer({0, 0, 320, 480}, 320, 480);
  layer.setRoot(window);
  int glEvents = 0;
  layer.setGLTouchHandler([&](const std::vector<host::gl::TouchEvent>& t) { glEvents += int(t.size()); });
  layer.update();
  EXPECT_EQ(layer.keyboard(), nullptr);
  // A tap on the field focuses it.
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 40, 30, 40, 30, 1}});
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 40, 30, 40, 30, 1}});
  ASSERT_TRUE(field->isFirstResponder());
  layer.update();
  ASSERT_NE(layer.keyboard(), nullptr);
  advanceMs(300);
  layer.update();
  const Rect k = layer.keyboard()->rectInWindow();
  EXPECT_DOUBLE_EQ(k.y + k.height, 480);
  EXPECT_DOUBLE_EQ(k.height, 216);
  layer.handleTouches({{0, host::gl::TouchPhase::Began, 100, 400, 100, 400, 1}});
  layer.handleTouches({{0, host::gl::TouchPhase::Ended, 100, 400, 100, 400, 1}});
  EXPECT_EQ(glEvents, 0);
  EXPECT_EQ(field->text(), "X") << "the key under the finger, a capital to start the word";

  // Its keys type into the field: small letters within a word, the space bar, delete; a
  // finger lifted off the panel types nothing; return ends the editing.
  auto tapKey = [&](KeyboardView::KeyKind kind, char letter, float slide = 0) {
    for (const KeyboardView::Key& key : layer.keyboard()->keys())
      if (key.kind == kind && key.letter == letter) {
        const float x = static_cast<float>(k.x + key.frame.x + key.frame.width / 2),
                    y = static_cast<float>(k.y + key.frame.y + key.frame.height / 2);
        layer.handleTouches({{0, host::gl::TouchPhase::Began, x, y, x, y, 1}});
        layer.handleTouches({{0, host::gl::TouchPhase::Ended, x, y + slide, x, y, 1}});
        return;
      }
    ADD_FAILURE() << "no key " << letter;
  };
  using Kind = KeyboardView::KeyKind;
  for (char c : std::string("YZ")) tapKey(Kind::Letter, c);
  tapKey(Kind::Delete, 0);
  tapKey(Kind::Space, 0);
  tapKey(Kind::Letter, 'M');
  tapKey(Kind::Letter, 'A');
  tapKey(Kind::Letter, 'Q', -60);  // off the panel's top edge
  EXPECT_EQ(field->text(), "Xy Ma");
  EXPECT_EQ(glEvents, 0);
  tapKey(Kind::Return, 0);
  EXPECT_FALSE(field->isFirstResponder());
  field->resignFirstResponder();
  layer.update();
  advanceMs(300);
  layer.update();
  EXPECT_EQ(layer.keyboard(), nullptr);
}

// The keyboard that comes up is the device language's: its letter rows, the key a finger
// finds at the top left, and the return key's title.
TEST_F(ScreenLayerTest, TheKeyboardHasTheLayoutOfTheDevicesLanguage) {
  struct Case {
    const char* language;
    const char* rows[3];
    const char* done;
  };
  const Case cases[] = {
      {"en-US", {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, "Done"},
      {"fr-FR", {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"}, "OK"},
      {"fr", {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"}, "OK"},
      {"de-DE", {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, "Done"},
  };
  const host::DeviceConfig before = host::deviceConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const std::unique_ptr<FocusedField> focused = focusFieldIn(c.language, before);
    ScreenLayer& layer = focused->layer;
    TextField* field = focused->field.get();
    ASSERT_NE(layer.keyboard(), nullptr);
    // The letters row by row, left to right, as they are laid out (and drawn).
    std::string rows[3];
    double rowY[3] = {-1, -1, -1};
    int row = -1;
    for (const KeyboardView::Key& key : layer.keyboard()->keys()) {
      if (key.kind != KeyboardView::KeyKind::Letter) continue;
      if (row < 0 || key.frame.y != rowY[row]) rowY[++row] = key.frame.y;
      ASSERT_LT(row, 3);
      rows[row] += key.letter;
    }
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rows[r], c.rows[r]) << "row " << r;
    // A tap on the top left key types its letter.
    const Rect k = layer.keyboard()->rectInWindow();
    const Rect first = layer.keyboard()->keys().front().frame;
    const float x = static_cast<float>(k.x + first.x + first.width / 2), y = static_cast<float>(k.y + first.y + first.height / 2);
    layer.handleTouches({{0, host::gl::TouchPhase::Began, x, y, x, y, 1}});
    layer.handleTouches({{0, host::gl::TouchPhase::Ended, x, y, x, y, 1}});
    EXPECT_EQ(field->text(), std::string(1, c.rows[0][0]));
    EXPECT_EQ(layer.keyboard()->returnTitle(true), c.done);
    field->resignFirstResponder();
    layer.update();
    advanceMs(300);
    layer.update();
  }
  host::setDeviceConfig(before);
}

// Every letter key shows the letter a tap on it types, on each language's keyboard: the
// drawn label is read back from the picture by matching it against the 26 capitals drawn
// by labels at the same size.
TEST_F(ScreenLayerTest, EveryKeyShowsTheLetterItTypes) {
  // The dark pixels of a box of the picture, cut to their bounding box.
  struct Ink {
    int width = 0, height = 0;
    std::vector<bool> on;
  };
  auto inkIn = [](const host::gl::FrameImage& image, const Rect& r) {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    auto dark = [&](int x, int y) { return (image.pixel(x, y) >> 24) < 128; };  // red channel
    for (int y = int(r.y) + 2; y < int(r.y + r.height) - 2; ++y)
      for (int x = int(r.x) + 2; x < int(r.x + r.width) - 2; ++x)
        if (dark(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    Ink ink;
    if (x1 < 0) return ink;
    ink.width = x1 - x0 + 1;
    ink.height = y1 - y0 + 1;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ink.on.push_back(dark(x, y));
    return ink;
  };
  auto distance = [](const Ink& a, const Ink& b) {
    const int w = std::max(a.width, b.width), h = std::max(a.height, b.height);
    int d = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool pa = x < a.width && y < a.height && a.on[size_t(y * a.width + x)];
        const bool pb = x < b.width && y < b.height && b.on[size_t(y * b.width + x)];
        d += pa != pb;
      }
    return d;
  };
  const host::DeviceConfig before = host::deviceConfig();
  for (const char* language : {"en-US", "fr-FR"}) {
    SCOPED_TRACE(language);
    const std::unique_ptr<FocusedField> focused = focusFieldIn(language, before);
    ScreenLayer& layer = focused->layer;
    TextField* field = focused->field.get();
    ASSERT_NE(layer.keyboard(), nullptr);
    const host::gl::FrameImage shown = picture(layer);
    const Rect k = layer.keyboard()->rectInWindow();
    const std::vector<KeyboardView::Key> keys = layer.keyboard()->keys();
    // The capitals as labels of the letter keys' size draw them.
    const Rect keySize = keys.front().frame;
    auto board = std::make_shared<View>(Rect{0, 0, 320, 480});
    board->setBackgroundColor(0xFFFFFFFF);
    for (int i = 0; i < 26; ++i) {
      auto label = std::make_shared<Label>(
          Rect{(i % 5) * 60.0 + 2, (i / 5) * 70.0 + 2, keySize.width, keySize.height}, std::string(1, char('A' + i)));
      label->setFont("DejaVu Sans", std::max(8.0, keySize.height * 0.5), false);
      label->setTextAlignment(TextAlignment::Center);
      board->addSubview(label);
    }
    ScreenLayer reference({0, 0, 320, 480}, 320, 480);
    reference.setRoot(board);
    reference.update();
    const host::gl::FrameImage capitals = picture(reference);
    std::vector<Ink> references;
    for (int i = 0; i < 26; ++i)
      references.push_back(inkIn(capitals, {(i % 5) * 60.0 + 2, (i / 5) * 70.0 + 2, keySize.width, keySize.height}));
    int letters = 0;
    for (const KeyboardView::Key& key : keys) {
      if (key.kind != KeyboardView::KeyKind::Letter) continue;
      ++letters;
      const Rect onScreen{k.x + key.frame.x, k.y + key.frame.y, key.frame.width, key.frame.height};
      const Ink drawn = inkIn(shown, onScreen);
      ASSERT_FALSE(drawn.on.empty()) << "key " << key.letter << " has no label";
      int best = 0;
      for (int i = 1; i < 26; ++i)
        if (distance(drawn, references[size_t(i)]) < distance(drawn, references[size_t(best)])) best = i;
      // A tap in the key's middle types...
      field->setText("");
      const float x = static_cast<float>(onScreen.x + onScreen.width / 2), y = static_cast<float>(onScreen.y + onScreen.height / 2);
      layer.handleTouches({{0, host::gl::TouchPhase::Began, x, y, x, y, 1}});
      layer.handleTouches({{0, host::gl::TouchPhase::Ended, x, y, x, y, 1}});
      ASSERT_EQ(field->text().size(), 1u) << "key " << key.letter;
      EXPECT_EQ(char(std::toupper(static_cast<unsigned char>(field->text()[0]))), char('A' + best))
          << "the key drawn as " << char('A' + best) << " types " << field->text();
    }
    EXPECT_EQ(letters, 26);
    field->resignFirstResponder();
    layer.update();
    advanceMs(300);
    layer.update();
  }
  host::setDeviceConfig(before);
}

}  // namespace
