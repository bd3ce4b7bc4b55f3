// Counts heap allocations while a widget screen is queued and rendered frame after frame
// through the UI renderer on the GL 2.0 renderer: once the pools have grown, a frame
// allocates nothing.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "UiPictureSupport.h"
#include "UiTestSupport.h"
#include "game/ui/Button.h"
#include "game/ui/ScrollPanel.h"

namespace {

// The sprites of an options page with a confirm box over it.
void queueWidgetScreen(uitest::RecordingScene& s, UiRenderer* r, int frame) {
  r->drawNineSlice(71, 40, 35, 360, 250, 1.0f);
  r->drawSprite(80, 63, 68, 1.0f, 1.0f, 1.0f, 0.0f);
  s.getButton(0x2)->paint(r, 58, 63, 1);
  r->drawNineSlice(102, 95, 57, 270, 200, 1.0f);
  for (int row = 0; row < 4; ++row) {
    const float y = 110.0f + 47.0f * row + static_cast<float>(frame % 3);
    r->drawSprite(114, 330, y, 1.0f, 1.0f, 1.0f, 0.0f);
    r->drawSprite(115, 130, y, 1.0f, 1.0f, 1.0f, 0.0f);
    r->drawSpriteRect(126, 110, y + 22, 240, 3, 1.0f, 0.0f);
  }
  ScrollPanel::drawScrollBar(r, frame % 40, 150, 230, 350, 170, 130);
  r->render(nullptr);  // the options page is one pass; the box another
  r->setGlobalAlpha(0.5f + 0.005f * static_cast<float>(frame % 100));
  r->setGroupScale(240, 160, 1.05f, 1.05f);
  r->drawThreeSliceV(96, 97, 98, 240, 160, 220, 1.0f);
  s.getButton(0x40)->paint(r, 188, 232, 1);
  s.getButton(0x20)->paint(r, 284, 232, 1);
  r->drawSpriteRect(113, 97, 61, 278, 34, 1.0f, 0.0f);
  r->drawThreeSlice(431, 432, 433, 240, 250, 80.0f + static_cast<float>(frame), 1.0f);
}

TEST(UiFrameCost, WarmFramesOfAWidgetScreenAllocateNothingInTheRenderer) {
  uipic::UiTarget target(2);
  ASSERT_TRUE(target.ok());
  UiRenderer* r = target.engine->getUiRenderer();
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(target.engine.get()));
  // Warm up: pools, render queue, shader programs and uploads.
  for (int frame = 0; frame < 5; ++frame) {
    queueWidgetScreen(*scene, r, frame);
    r->render(target.graphics.get());
    r->resetEffects();
  }
  alloccount::start();
  for (int frame = 0; frame < 60; ++frame) {
    queueWidgetScreen(*scene, r, frame);
    r->render(target.graphics.get());
  }
  const int allocations = alloccount::stop();
  r->resetEffects();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(r->getPoolSize(114), 4);
}

}  // namespace
