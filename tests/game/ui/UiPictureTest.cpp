// The widget toolkit's pictures on both GL versions: buttons and sliced bars and frames, the
// text-list panel with switch rows and as a language list, the dialog modes popping in and
// open with a scrolling body, a layout with fillers and separators, and the loading screen
// at 0, 50 and 100 %.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "UiPictureSupport.h"
#include "UiTestSupport.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/TextListPanel.h"
#include "runtime/String.h"

using namespace uipic;

namespace {

using Painter = std::function<void(UiTarget&, uitest::RecordingScene&)>;

// Each entry becomes one test. Its name picks the golden, goes into the names of the written PNG
// files and, with dashes turned into underscores, names the test, so two entries must not share
// one.
struct Picture {
  const char* name;
  Painter paint;
  // Pixels the two GL versions may disagree in: the menu's logo is drawn at 0.4 scale, and
  // the two renderers filter a minified texture a little differently.
  int agreementSlack = 40;
};

// Builds a new target, engine and scene on every call, so nothing a painter changes, such as a
// pressed button, reaches the next picture or the other GL version. When the target can't be set
// up the result is an image without pixels, and the callers' width check then ends their test.
FrameImage renderPicture(int version, const Picture& p) {
  UiTarget target(version);
  EXPECT_TRUE(target.ok());
  if (!target.ok()) return {};
  EXPECT_GT(target.engine->getUiRenderer()->getSpriteCount(), 500) << "the sample atlas";
  // Whatever takes from the engine's random numbers must come out alike in both renders and in
  // every run, or neither the comparison nor the golden would hold.
  target.engine->setRandomSeed(7);
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(target.engine.get()));
  scene->initSharedMenus();
  target.clear(0x203040);
  p.paint(target, *scene);
  // Some painters only queue sprites; the buttons picture, for one, never renders itself. This
  // render puts what is still queued on the target before the error check and the read-back.
  target.engine->getUiRenderer()->render(target.graphics.get());
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << p.name << " on ES " << version;
  return target.present();
}

// A body of some twenty lines, in runtime text slot -5.
int32_t longText(midp::TextManager* tm) {
  // The same text goes in five times, each time followed by a bar, and the result is filed under
  // -5. That number is returned so that a caller can pass it wherever a dialog takes a text id.
  midp::StringBuffer* b = tm->nextBuffer();
  for (int i = 0; i < 5; ++i) {
    tm->appendText(2137);
    tm->appendCString("|");
  }
  tm->setDynamicString(-5, b);
  return -5;
}

// Moves the dialog's clock on by ms in a single step; repeated calls add up. The pictures use 250
// for a frame in the middle of the pop-in and 501 for a dialog that has finished opening.
void openDialog(uitest::RecordingScene& s, int32_t ms) { s.getDialogPanel()->update(ms); }

// The buttons picture must stay first: the test of a changed picture renders entry 0 and compares
// it with the golden named buttons.
const Picture kPictures[] = {
    {"buttons",
     [](UiTarget& t, uitest::RecordingScene& s) {
       UiRenderer* r = t.engine->getUiRenderer();
       s.getButton(0x4)->paint(r, 50, 50, 1);
       s.getButton(0x2)->paint(r, 120, 50, 1);
       s.getButton(0x8)->paint(r, 190, 50, 1);
       s.getButton(0x40)->paint(r, 260, 50, 1);
       // The same button is painted again at the same place after the change of state, so the
       // picture holds the pressed look laid over the idle one.
       s.getButton(0x40)->setState(Button::STATE_PRESSED);
       s.getButton(0x40)->paint(r, 260, 50, 1);
       s.getButton(0x100)->paint(r, 330, 50, 0);  // inactive face
       s.getButton(0x400000)->setState(Button::STATE_PRESSED);
       s.getButton(0x400000)->paint(r, 400, 50, 1);    // the press sprite at full alpha, no face
       s.getButton(0x4000000)->paint(r, 440, 120, 1);  // mirrored
       r->drawThreeSlice(81, 82, 83, 120, 120, 200, 1.0f);
       r->drawThreeSlice(84, 85, 86, 120, 170, 40, 1.0f);  // below its caps: the caps meet
       r->drawThreeSliceMirrored(434, 435, 436, 330, 170, 160, 1.0f);
       r->drawNineSlice(71, 20, 200, 200, 100, 1.0f);
       r->drawNineSlice(87, 240, 200, 120, 100, 1.0f);
       r->drawNineSlice(102, 380, 210, 80, 80, 1.0f);
     }},
    {"options",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.openSharedMenuPage(0);
       s.paintSharedMenu(t.graphics.get());
       // The panel has been painted once before the finger comes down. Clearing the target removes
       // that paint, so that the picture shows the panel as it looks after the press.
       t.clear(0x203040);
       s.press(1, 240, 150);  // highlights the row under the finger
       s.paintSharedMenu(t.graphics.get());
     }},
    {"languages",
     [](UiTarget& t, uitest::RecordingScene& s) {
       midp::array<int32_t> rows(7);
       rows[0] = 2;
       rows[1] = 1;
       midp::array<ReferenceCountedPointer<midp::String>> names(2);
       names[0] = midp::String::fromUtf8("English");
       // The literal is split because a hex escape takes in every hex digit after it. In one
       // piece, the letter a that follows would join the escape and make a value too large for a
       // char.
       names[1] = midp::String::fromUtf8(
           "Fran\xC3\xA7"
           "ais");
       s.getTextListPanel()->fill(rows, names);
       s.getTextListPanel()->paint(t.graphics.get());
     }},
    {"menu",
     [](UiTarget& t, uitest::RecordingScene& s) {
       ReferenceCountedPointer<MenuPanel> menu(new MenuPanel());
       s.addWidget(menu.get());
       midp::array<int32_t> items(8);
       items[0] = 3;
       items[5] = 2089;
       items[6] = 2086;
       items[7] = 2087;
       menu->open(items, true);
       menu->paint(t.graphics.get(), true, true);
       t.clear(0x203040);
       midp::array<int32_t> press(3);
       press[0] = 1;
       // The press is placed from the panel's own hit origin, read after a first paint, and so
       // follows the menu if its place on the screen changes. The three values are the finger's
       // id, x and y, in the order RecordingScene::pointer uses.
       press[1] = menu->getHitX() + 150;
       press[2] = menu->getHitY() + 60;
       s.handleEvent(Scene::EVENT_POINTER_PRESSED, press);  // highlights the second row
       menu->paint(t.graphics.get(), true, true);
     },
     1200},
    {"confirm-popin",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.showConfirm(2109, 2108);
       openDialog(s, 250);
       s.paintDialog(t.graphics.get());
     }},
    {"confirm-open",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.showConfirm(longText(t.engine->getTextManager()), 2108);
       openDialog(s, 501);
       s.paintDialog(t.graphics.get());
     }},
    {"message-popin",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.showMessage(2112, 2088);
       openDialog(s, 250);
       s.paintDialog(t.graphics.get());
     }},
    {"message-scrolled",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.showMessage(longText(t.engine->getTextManager()), 2087);
       openDialog(s, 501);
       // Offsets run from 0 at the top of the body down to the window's height less the body's. At
       // -60 the body stands 60 pixels higher than when the dialog opened, which cuts lines at
       // both edges of the window.
       s.getDialogPanel()->setVerticalOffset(-60);
       s.paintDialog(t.graphics.get());
     }},
    {"large-open",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.showLargeDialog(2133, 2128);
       openDialog(s, 501);
       s.paintDialog(t.graphics.get());
     }},
    {"large-popin",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.showLargeDialog(2133, 2128);
       openDialog(s, 250);
       s.paintDialog(t.graphics.get());
     }},
    {"bare-open",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.getDialogPanel()->show(2139, 2138, -1, -1, -1, DialogPanel::MODE_BARE);
       openDialog(s, 501);
       s.paintDialog(t.graphics.get());
     }},
    {"layout",
     [](UiTarget& t, uitest::RecordingScene& s) {
       // The values are read two by two and the list closes with a pair of zeros. There are 14
       // pairs, so the array built below has 28 entries; its length is taken from this list and
       // follows any change to it.
       const int16_t pairs[] = {14, 8, 3,  2086, 7,  0, 10, 0, 13, 1,    1, 2101, 2, 2102,
                                7,  0, 11, 0,    13, 3, 12, 0, 3,  2087, 7, 0,    0, 0};
       midp::array<int16_t> layout(static_cast<int32_t>(sizeof pairs / sizeof pairs[0]));
       for (int32_t i = 0; i < layout.length; ++i) layout[i] = pairs[i];
       UiRenderer* r = t.engine->getUiRenderer();
       r->drawNineSlice(87, 80, 10, 320, 300, 1.0f);
       // The frame has to be on the target before the layout is painted. Left in the queue, it
       // would be drawn by a later render and could cover the texts.
       r->render(t.graphics.get());
       midp::array<int32_t> bounds(6);
       bounds[0] = 90;
       bounds[1] = 20;
       bounds[2] = 300;
       bounds[3] = 0;
       // Without a graphics object the layout is only measured: the call gets a height of 0 and
       // leaves the height it needs in bounds[3].
       s.layoutUi(nullptr, layout, bounds);
       const int32_t measured = bounds[3];
       bounds[0] = 90;
       bounds[1] = 20;
       bounds[2] = 300;
       // The second pass hands over the height that is left for the fillers to share. Had the
       // first pass measured 180, this would be 280 - 180 = 100. The other bounds are set again
       // because the same array went through the measuring call.
       bounds[3] = 280 - measured;
       s.layoutUi(t.graphics.get(), layout, bounds);
     }},
    {"loading-0",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.updateLoadingScreen(0, 0);
       s.paintLoadingScreen(t.graphics.get());
     }},
    {"loading-50",
     [](UiTarget& t, uitest::RecordingScene& s) {
       s.updateLoadingScreen(0, 100);
       s.updateLoadingScreen(2500, 100);
       s.paintLoadingScreen(t.graphics.get());
     }},
    {"loading-100",
     [](UiTarget& t, uitest::RecordingScene& s) {
       // Six steps of a second give the bar well over twice the 2500 ms of the half-way picture,
       // so it has time to arrive at its end and must stop there.
       for (int i = 0; i < 6; ++i) s.updateLoadingScreen(1000, 100);
       s.paintLoadingScreen(t.graphics.get());
     }},
};

class UiPicture : public ::testing::TestWithParam<Picture> {};

TEST_P(UiPicture, BothGLVersionsDrawTheGoldenPicture) {
  const Picture& p = GetParam();
  const FrameImage es2 = renderPicture(2, p);
  const FrameImage es1 = renderPicture(1, p);
  // Both widths are checked first because a failed setup gives an image without pixels, and the
  // comparisons below need two full frames.
  ASSERT_EQ(es2.width, kFbW);
  ASSERT_EQ(es1.width, kFbW);
  // Both frames are written before anything is compared, so a failing run leaves them to look at.
  // The difference is written for even one differing pixel, also when the count is within the
  // picture's slack.
  writeBeside(es2, std::string("ui-") + p.name + "-gles2.png");
  writeBeside(es1, std::string("ui-") + p.name + "-gles1.png");
  FrameImage diff;
  const int bad = disagreements(es1, es2, &diff);
  if (bad) writeBeside(diff, std::string("ui-") + p.name + "-es1-es2-diff.png");
  EXPECT_LE(bad, p.agreementSlack) << "ES 1.1 and ES 2.0 disagree in " << bad << " pixels";
  // Only the ES 2.0 frame is held against the golden. The ES 1.1 frame is tied to it through the
  // slack above, so one golden serves both versions.
  expectGolden(es2, p.name);
}

// Test names may hold only letters, digits and underscores, so confirm-popin runs as
// confirm_popin. The golden and the PNG files keep the dash.
INSTANTIATE_TEST_SUITE_P(Widgets, UiPicture, ::testing::ValuesIn(kPictures), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

TEST(UiPictureGolden, AChangedPictureFailsWithItsDifferenceWritten) {
  // In this mode goldens are written instead of compared, so the spoiled picture made below must
  // not get as far as expectGolden.
  const char* update = std::getenv("ZIBS_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") GTEST_SKIP() << "goldens are being rewritten";
  FrameImage picture = renderPicture(2, kPictures[0]);
  ASSERT_EQ(picture.width, kFbW);
  // Turns four pixels magenta, at x = 100 in rows 200 to 203, and leaves their alpha alone. A
  // pixel takes four bytes, so the first one starts at byte (200 * kFbW + 100) * 4.
  for (int y = 200; y < 204; ++y) {
    uint8_t* px = &picture.rgba[(size_t(y) * kFbW + 100) * 4];
    px[0] = 255, px[1] = 0, px[2] = 255;
  }
  // A difference left by an earlier run would satisfy the read below even if this run wrote none.
  std::filesystem::remove("buttons-diff.png");
  // This passes only when the comparison reports exactly one non-fatal failure with these words in
  // it, so the expected failure doesn't fail the test itself.
  EXPECT_NONFATAL_FAILURE(expectGolden(picture, "buttons"), "differs from");
  FrameImage diff;
  ASSERT_TRUE(host::gl::readPng(std::filesystem::absolute("buttons-diff.png").string(), diff));
  // A pixel is packed as red, green, blue and alpha from the top byte down. The mask drops alpha,
  // so a colour must show where the picture was changed, while the untouched corner must be zero
  // in all four.
  EXPECT_NE(diff.pixel(100, 201) & 0xFFFFFF00u, 0u);
  EXPECT_EQ(diff.pixel(5, 5), 0u);
}

// A message box pops in from nothing: its first frame draws nothing at all, the frame then
// fades and swings in without its texts, and the title and body come only once it is open.
TEST(UiDialogPicture, AMessageBoxsFirstFrameIsEmptyAndItsTextsComeWhenItOpens) {
  constexpr uint32_t kBackdrop = 0xB0B0B0;
  for (int version : {2, 1}) {
    SCOPED_TRACE(version);
    UiTarget target(version);
    ASSERT_TRUE(target.ok());
    ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(target.engine.get()));
    scene->initSharedMenus();
    scene->showMessage(2131, 2916);
    // Pixels changed from the backdrop anywhere, and dark (text) pixels in the middle of
    // the box, where the body's lines stand.
    const auto frameAfter = [&](int32_t ms, int& changed, int& dark) {
      openDialog(*scene, ms);
      target.clear(kBackdrop);
      scene->paintDialog(target.graphics.get());
      target.engine->getUiRenderer()->render(target.graphics.get());
      const FrameImage p = target.present();
      changed = dark = 0;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          const uint32_t c = p.pixel(x, y);
          // The backdrop is shifted up by a byte to make room for an opaque alpha, giving
          // 0xB0B0B0FF. A tolerance of 2 keeps rounding in the blending from counting as a change.
          changed += !picture::closeColour(c, kBackdrop << 8 | 0xFF, 2);
          const bool middle = std::abs(x - p.width / 2) < 30 && std::abs(y - p.height / 2) < 60;
          // A pixel counts as dark when red, green and blue are all below 90. The backdrop's 176
          // is well above that, so an empty frame gives 0.
          dark += middle && (c >> 24) < 90 && (c >> 16 & 0xFF) < 90 && (c >> 8 & 0xFF) < 90;
        }
    };
    int changed = 0, dark = 0;
    frameAfter(0, changed, dark);
    EXPECT_EQ(changed, 0) << "the pop-in starts fully transparent";
    frameAfter(250, changed, dark);
    EXPECT_GT(changed, 20000) << "half way the frame is there";
    EXPECT_EQ(dark, 0) << "and no text yet";
    frameAfter(251, changed, dark);
    EXPECT_GT(dark, 100) << "open: the body is drawn";
  }
}

// A scene's loading thread attaching and dropping atlas images while the frame thread draws
// the loading screen through the same renderer: the attachments are handed over to the
// renders, which see an image whole or not at all.
TEST(UiThreads, ImagesLoadedOnALoadingThreadAttachAtTheNextRender) {
  UiTarget target(2);
  ASSERT_TRUE(target.ok());
  UiRenderer* r = target.engine->getUiRenderer();
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(target.engine.get()));
  target.engine->unloadResourceGroup(7, -1);
  int32_t loadScreenImage = -1;
  // Finds an image that has no texture after the group was unloaded. The assertion below needs
  // one, so that the loading thread has something to attach.
  for (int32_t j = 0; j < r->getImageCount(); ++j)
    if (r->getImageTexture(j) == nullptr && loadScreenImage < 0) loadScreenImage = j;
  ASSERT_GE(loadScreenImage, 0);

  // Every image of the sample atlas (texture resources).
  const int32_t atlasImages[] = {256, 257, 258, 259, 260, 261, 262, 263, 264, 268,
                                 269, 270, 271, 274, 275, 277, 278, 279, 280, 281};
  // The list above has to name every image of the renderer, or the check that all of them end up
  // with a texture would fail for one the thread never loads.
  ASSERT_EQ(r->getImageCount(), 20);
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int round = 0; round < 40; ++round) {
      for (int32_t res : atlasImages) r->loadImage(res);
      for (int32_t res : atlasImages) r->unloadImage(res);
    }
    // The rounds end on an unload, so everything is loaded once more. That fixes the final state,
    // whatever the frames below happened to pick up on the way.
    for (int32_t res : atlasImages) r->loadImage(res);
    done = true;
  });
  // The frames run while the loader is at work and don't wait for it. Nothing is checked inside
  // the loop, since what is attached at a given frame depends on the timing.
  for (int frame = 0; frame < 200; ++frame) {
    scene->updateLoadingScreen(16, 100);
    target.clear(0);
    scene->paintLoadingScreen(target.graphics.get());
  }
  loader.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR));
  r->render(target.graphics.get());  // takes what the thread handed over
  for (int32_t j = 0; j < r->getImageCount(); ++j) EXPECT_NE(r->getImageTexture(j), nullptr) << "image " << j;

  // Handed over, not attached, until a render on the frame's thread.
  std::thread dropper([&] { r->unloadImage(275); });
  dropper.join();
  // The renderer reports the image as unloaded at once, although its texture stays attached until
  // the next render. The two answers differ on purpose in between.
  EXPECT_FALSE(r->isImageLoaded(275));
  bool anyDetached = false;
  for (int32_t j = 0; j < r->getImageCount(); ++j)
    anyDetached = anyDetached || r->getImageTexture(j) == nullptr;
  EXPECT_FALSE(anyDetached) << "no texture changes between renders";
  r->render(target.graphics.get());
  int32_t untextured = 0;
  for (int32_t j = 0; j < r->getImageCount(); ++j) untextured += r->getImageTexture(j) == nullptr ? 1 : 0;
  EXPECT_EQ(untextured, 1);
}

// ---- texts measured with the sample bundle's fonts

TEST(UiTexts, LoadingTipsStartAt413AndLeaveOnceTheirWidthHasPassed) {
  UiTarget target(2);
  ASSERT_TRUE(target.ok());
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(target.engine.get()));
  scene->updateLoadingScreen(0, 0);
  const int32_t tip = scene->getTipTextId();
  ASSERT_GE(tip, 3036);
  ASSERT_LE(tip, 3071);
  EXPECT_EQ(scene->getTipX(), 413 * 65536) << "480 - trunc(480 x 0.14)";
  const int32_t width = target.engine->getTextManager()->getTextWidth(tip, 3);
  ASSERT_GT(width, 100);
  int32_t elapsed = 0;
  // The limit of 20 seconds ends the loop if the tip never leaves; the check on the elapsed time
  // then fails instead of the test hanging.
  while (scene->getTipTextId() == tip && elapsed < 20000) {
    scene->updateLoadingScreen(10, 0);
    elapsed += 10;
  }
  // 0.1 px per ms from 413 until 67 + width have passed (a 300 px tip: about 6.5 s).
  EXPECT_NEAR(elapsed, (346 + width) * 10, 20) << "tip " << tip << " is " << width << " px wide";
  scene->updateLoadingScreen(10, 0);
  EXPECT_GE(scene->getTipTextId(), 3036) << "the next tip follows";

  // On a tablet's 1024-wide canvas the tip plate ends at 512 + (614 + 100) / 2: the tip
  // enters there, on its plate, not beyond it.
  target.engine->sizeChanged(1024, 768);
  ReferenceCountedPointer<uitest::RecordingScene> wide(new uitest::RecordingScene(target.engine.get()));
  wide->updateLoadingScreen(0, 0);
  EXPECT_EQ(Scene::loadingTipPlateRight(1024), 869);
  EXPECT_EQ(wide->getTipX(), 869 * 65536);
}

TEST(UiTexts, DialogWindowsAndTheAboutText) {
  UiTarget target(2);
  ASSERT_TRUE(target.ok());
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(target.engine.get()));
  midp::TextManager* tm = target.engine->getTextManager();
  DialogPanel* d = scene->getDialogPanel();
  // The expected values are built from the font's own line height. With a line of 20 pixels the 50
  // pixel window would put the text at (50 - 20) >> 1 = 15.
  const int32_t line = tm->getFontHeight(3);
  scene->showMessage(2108, 2088);  // one short line
  EXPECT_EQ(d->getContentHeight(), line);
  EXPECT_EQ(d->getVisibleHeight(), 50);
  EXPECT_EQ(d->getVerticalOffset(), static_cast<float>((50 - line) >> 1)) << "centred in the window";

  const int32_t body = longText(tm);
  scene->showMessage(body, 2087);
  ASSERT_GT(d->getContentHeight(), 200);
  // The window stops growing at 200 pixels and the rest scrolls. A body of 320 pixels would give a
  // lowest offset of 200 - 320 = -120, with 0 as the top where it starts.
  EXPECT_EQ(d->getVisibleHeight(), 200);
  EXPECT_EQ(d->getVerticalMin(), static_cast<float>(200 - d->getContentHeight())) << "scrolls";
  EXPECT_EQ(d->getVerticalOffset(), 0.0f);
  scene->showMessageCentered(body, 2087);
  // For the same 320 pixels the centred form starts at (200 - 320) >> 1 = -60. Its lowest and
  // highest offsets are equal, so it can't be scrolled.
  EXPECT_EQ(d->getVerticalOffset(), static_cast<float>((200 - d->getContentHeight()) >> 1)) << "its middle";
  EXPECT_EQ(d->getVerticalMin(), d->getVerticalMax());

  scene->showInfo(DialogPanel::kAboutText, 2088);
  const std::string about = tm->getString(-11)->toUtf8();
  EXPECT_NE(about.find("Version 1.3.156"), std::string::npos) << about;
}

}  // namespace
