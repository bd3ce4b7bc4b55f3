// The music picker's bridge: shown over the game and finished back to it, and the share
// of the audio suspension its finish lifts.
#include <gtest/gtest.h>

#include "bridges/MediaPicker.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/Display.h"
#include "support/TestSupport.h"

namespace {

class PlainDisplay : public midp::Display {
 public:
  PlainDisplay() : Display(480, 320) {}
  void serviceRepaints() override {}
  void repaint(int32_t, int32_t, int32_t, int32_t) override {}
};

class MediaPickerTest : public testsupport::VirtualLoopTest {};

}  // namespace

TEST_F(MediaPickerTest, ShowAndFinishRestoreTheGameAndFinishAloneDoesNothing) {
  midp::RuntimeIPhone::getInstance();
  midp::ReferenceCountedPointer<PlainDisplay> display(new PlainDisplay());
  midp::ReferenceCountedPointer<midp::Displayable> game(new midp::Displayable());
  display->setCurrent(game.get());
  display->showNotify();
  auto picker = std::make_unique<MediaPicker>();

  midp::SetAudioSuspendBit(32);  // the platform's picker took the audio
  picker->finish();
  EXPECT_NE(midp::GetAudioSuspendMask() & 32u, 0u) << "no media event without a show";
  EXPECT_FALSE(picker->isPlaying());

  picker->show(display.get());
  EXPECT_TRUE(picker->isPlaying());
  EXPECT_EQ(display->getCurrent(), picker.get());
  EXPECT_EQ(picker->companionForTesting().shows, 1);
  picker->finish();
  EXPECT_FALSE(picker->isPlaying());
  EXPECT_EQ(display->getCurrent(), game.get());
  EXPECT_EQ(picker->companionForTesting().hides, 1);
  EXPECT_EQ(midp::GetAudioSuspendMask() & 32u, 0u);
  picker->finish();
  EXPECT_EQ(picker->companionForTesting().hides, 1);
  display->setCurrent(nullptr);
}
