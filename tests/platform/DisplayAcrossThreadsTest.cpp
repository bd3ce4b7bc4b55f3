// The screen's state as the game's frame thread reads it while the main thread turns the
// display and feeds accelerometer samples (the model whose loop has a thread of its own).
// Run under ThreadSanitizer, a plain field here is reported as a race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/AccelerometerIPhone.h"
#include "platform/view/DisplayIPhone.h"
#include "runtime/Canvas.h"

namespace {

class BlankCanvas : public midp::Canvas {
 public:
  void paint(midp::Graphics*) override {}
};

// Activations turn the display to landscape while the frame thread lays out by its sizes,
// the display's orientation and the status bar's.
TEST(DisplayAcrossThreads, TheFrameThreadSeesWholeTurnsWhileActivationsTurnTheDisplay) {
  midp::ReferenceCountedPointer<DisplayIPhone> display(new DisplayIPhone(480, 320, nullptr));
  midp::ReferenceCountedPointer<BlankCanvas> canvas(new BlankCanvas());
  display->setCurrent(canvas.get());
  std::atomic<bool> done{false};
  std::atomic<int> oddReadings{0};
  std::thread frame([&] {
    while (!done.load()) {
      const int32_t width = canvas->getWidth();
      const int32_t orientation = display->getOrientation();
      const int32_t bar = DisplayIPhone::statusBarOrientation();
      if ((width != 480 && width != 320) || (orientation != 0 && orientation != 2) || (bar != 1 && bar != 3))
        oddReadings.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    display->setOrientation(0);
    display->showNotify();
    display->hideNotify();
  }
  done.store(true);
  frame.join();
  EXPECT_EQ(oddReadings.load(), 0);
  EXPECT_EQ(display->getOrientation(), 2);
  EXPECT_EQ(canvas->getWidth(), 320) << "turned a quarter: the sizes are swapped";
  EXPECT_EQ(DisplayIPhone::statusBarOrientation(), 3);
  display->setCurrent(nullptr);
}

// A reader on another thread gets the three axes of one sample, raw and filtered.
TEST(DisplayAcrossThreads, AccelerometerReadersSeeOneSampleAtATime) {
  AccelerometerIPhone accelerometer;
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread frame([&] {
    float x, y, z;
    while (!done.load()) {
      accelerometer.getAcceleration(x, y, z);
      if (x != y || y != z) mixed.fetch_add(1);
      accelerometer.getFilteredAcceleration(x, y, z);
      if (x != y || y != z) mixed.fetch_add(1);
    }
  });
  for (int i = 1; i <= 20000; ++i) {
    const float v = static_cast<float>(i % 97);
    accelerometer.onAcceleration(v, v, v);
  }
  done.store(true);
  frame.join();
  EXPECT_EQ(mixed.load(), 0) << "a reading mixed the axes of two samples";
  float x, y, z;
  accelerometer.getAcceleration(x, y, z);
  EXPECT_EQ(x, static_cast<float>(20000 % 97));
}

}  // namespace
