// The registration form as the player sees it while typing the age: the form scrolled so
// that the age field stands above the keyboard, the passwords masked.
#include "../../KORVAUI/OverlayPictureSupport.h"
#include "RegistrationFormSupport.h"
#include "host/uikit/KeyboardView.h"
#include "host/uikit/TextField.h"

using registrationtest::RegistrationFormTest;

TEST_F(RegistrationFormTest, PictureOfTheEditedFieldAboveTheKeyboard) {
  copyBundleImages();
  RegistrationViewController& f = open({{"email", "taken@example.org"}});
  // The overlay's bars above the form.
  auto bars = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 110});
  bars->setBackgroundColor(0xFF2E3A46);
  window->addSubview(bars);
  ASSERT_TRUE(awaitChecks(1));

  f.m_txfPassword->becomeFirstResponder();
  host::uikit::keyboard::typeText("secret1");
  f.m_txfPasswordVerify->becomeFirstResponder();
  host::uikit::keyboard::typeText("secret1");
  f.m_txfDateofBirth->becomeFirstResponder();
  host::uikit::keyboard::typeText("2");
  host::uikit::keyboard::typeText("5");
  advanceMs(1000);
  ASSERT_EQ(f.m_txfDateofBirth->text(), "25");

  const host::gl::FrameImage shot = overlaypicture::drawAndCompare(
      "account-register-keyboard", window, [&](host::uikit::ScreenLayer& layer) {
        layer.update();
        advanceMs(500);
        layer.update();
      });
  ASSERT_FALSE(shot.empty());
  // The keyboard's grey fills the bottom; the age field's white box stands above it.
  const double keyboardTop = 480 - host::uikit::KeyboardView::heightForWidth(320);
  const host::uikit::Rect age = f.m_txfDateofBirth->rectInWindow();
  EXPECT_LE(age.y + age.height, keyboardTop);
  EXPECT_TRUE(overlaypicture::near(shot.pixel(int(age.x + age.width / 2), int(age.y + 3)), 0xFFFFFF, 8));
  EXPECT_FALSE(overlaypicture::near(shot.pixel(2, int(keyboardTop) + 4), 0xFFFFFF, 8));
}
