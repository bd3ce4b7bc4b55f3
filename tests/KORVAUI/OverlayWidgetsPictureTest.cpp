// The overlay's widgets drawn by the screen layer into overlay-widgets.png (in the test's
// build folder): the back button's normal and pressed faces from the bundle's caps with
// the centred title, and an underlined label whose line lies 3 points above its bottom.
#include <gtest/gtest.h>

#include <filesystem>

#include "KORVAUI/KORVA_Utilities.h"
#include "KORVAUI/UnderlinedLabel.h"
#include "OverlayPictureSupport.h"
#include "ScreenGolden.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "host/uikit/ScreenLayer.h"
#include "support/TestSupport.h"

namespace {

using host::uikit::Rect;

struct Rgb {
  int r, g, b;
};

Rgb at(const host::gl::FrameImage& image, int x, int y) {
  const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
  return {p[0], p[1], p[2]};
}

bool near(Rgb c, uint32_t rgb, int tolerance = 12) {
  return std::abs(c.r - int((rgb >> 16) & 0xFF)) <= tolerance &&
         std::abs(c.g - int((rgb >> 8) & 0xFF)) <= tolerance && std::abs(c.b - int(rgb & 0xFF)) <= tolerance;
}

bool white(Rgb c) { return c.r > 245 && c.g > 245 && c.b > 245; }

class OverlayWidgetsPicture : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
  }
  void TearDown() override {
    host::setDirectoryRoots(previous);
    VirtualLoopTest::TearDown();
  }
  host::DirectoryRoots previous;
};

TEST_F(OverlayWidgetsPicture, BackButtonFacesAndTheUnderline) {
  auto root = std::make_shared<host::uikit::View>(Rect{0, 0, 200, 140});
  root->setBackgroundColor(0xFFFFFFFF);
  KORVA_Utilities& utilities = KORVA_Utilities::sharedInstance();
  auto normal = utilities.getBackButton(std::string("Back"), {0, 0, 80, 30}, false);
  normal->setFrame({10, 10, 80, 30});
  auto pressed = utilities.getBackButton(std::string("Back"), {0, 0, 80, 30}, true);
  pressed->setFrame({10, 50, 80, 30});
  auto link = std::make_shared<UnderlinedLabel>(Rect{10, 90, 120, 40}, "Terms of use");
  link->setFontSize(12);
  link->setTextAlignment(host::cg::TextAlignment::Center);
  link->setTextColor(0xFF000000);
  root->addSubview(normal);
  root->addSubview(pressed);
  root->addSubview(link);

  host::uikit::ScreenLayer layer({0, 0, 200, 140}, 200, 140);
  layer.setRoot(root);
  ASSERT_TRUE(layer.update());
  const host::gl::FrameImage picture = screentest::pictureOverWhite(layer);
  const std::string path = std::string(ZIBS_KORVA_OUTPUT) + "/overlay-widgets.png";
  ASSERT_TRUE(host::gl::writePng(picture, path));
  // The same views composited by GL on both versions match their golden.
  overlaypicture::drawAndCompare("overlay-widgets-gl", root);

  // The faces: the band's colour in the stretched middle, darker when pressed.
  for (int y : {16, 33}) {
    EXPECT_TRUE(near(at(picture, 30, y), 0xF28C1E)) << "normal band at y " << y;
    EXPECT_TRUE(near(at(picture, 30, y + 40), 0xB8600C)) << "pressed band at y " << y + 40;
  }
  // The left cap is pointed: coloured at its tip's middle, white above the tip; the right
  // cap is rounded: its outer corner stays white.
  EXPECT_FALSE(white(at(picture, 10, 25)));
  EXPECT_TRUE(white(at(picture, 10, 15)));
  EXPECT_TRUE(white(at(picture, 89, 13)));
  EXPECT_FALSE(white(at(picture, 86, 25)));

  // The title is white and centred in the label that starts 7 points in.
  int sum = 0, count = 0;
  for (int y = 16; y < 34; ++y)
    for (int x = 24; x < 84; ++x)
      if (at(picture, x, y).b > 120) {  // the white title over the orange band
        sum += x;
        ++count;
      }
  ASSERT_GT(count, 20);
  EXPECT_NEAR(double(sum) / count, 10 + 7 + (80 - 7) / 2.0, 3.0);

  // The underline: 3 points above the label's bottom (y 127), as wide as the text,
  // centred; the rows around it are clear.
  auto inked = [&](int x, int y) { return !white(at(picture, x, y)); };
  int lineRow = -1;
  for (int y = 125; y <= 128; ++y)
    if (inked(70, y) && inked(60, y) && inked(80, y)) lineRow = y;
  EXPECT_TRUE(lineRow == 126 || lineRow == 127) << lineRow;
  EXPECT_FALSE(inked(70, 129));
  EXPECT_FALSE(inked(70, 123));
  int left = -1, right = -1;
  for (int x = 10; x < 130; ++x)
    if (inked(x, 127) || inked(x, 126)) {
      if (left < 0) left = x;
      right = x;
    }
  EXPECT_NEAR((left + right) / 2.0, 70, 2.0);
  EXPECT_GT(right - left, 40);
  EXPECT_LT(right - left, 110);
}

}  // namespace
