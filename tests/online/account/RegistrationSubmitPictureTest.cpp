// The registration form with the rows the service asks for (full name, phone, gender) and
// a refused password's red message line, drawn on both GL versions against the golden.
#include "../../KORVAUI/OverlayPictureSupport.h"
#include "RegistrationFormSupport.h"
#include "fakeservices/RegistrationSubmitRoutes.h"

using registrationtest::RegistrationFormTest;

TEST_F(RegistrationFormTest, PictureOfTheOptionalRowsAndARedMessageLine) {
  copyBundleImages();
  fakeservices::RegistrationSubmitRoutes submit(server);
  RegistrationViewController& f = open({{"email", "taken@example.org"}});
  auto bars = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 110});
  bars->setBackgroundColor(0xFF2E3A46);
  window->addSubview(bars);
  ASSERT_TRUE(await([&] { return f.hasOptionalFields && f.m_TOSSilentGetRequestId == -1; }));
  ASSERT_TRUE(awaitChecks(1));
  ASSERT_EQ(f.mOptionalFieldsCount, 3);

  f.m_txfRealname->setText("Mary Smith");
  f.genderFemaleClicked(f.m_BtnGenderFemale.get());
  f.m_txfPassword->setText("abc");
  f.actionPasswordEditDidFinish();
  advanceMs(500);
  ASSERT_EQ(f.m_lblPasswordInfo->text(), text(KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR));

  const host::gl::FrameImage shot = overlaypicture::drawAndCompare("account-register", window);
  ASSERT_FALSE(shot.empty());
  // The password's message line is drawn in red under the optional rows.
  const host::uikit::Rect line = f.m_lblPasswordInfo->rectInWindow();
  const host::uikit::Rect gender = f.m_BtnGenderMale->rectInWindow();
  EXPECT_GT(line.y, gender.y);
  bool red = false;
  for (int x = int(line.x); x < int(line.x + line.width) && !red; ++x)
    for (int y = int(line.y); y < int(line.y + line.height) && !red; ++y) {
      const uint32_t p = shot.pixel(x, y);
      red = overlaypicture::red(p) > 180 && overlaypicture::green(p) < 90 && overlaypicture::blue(p) < 90;
    }
  EXPECT_TRUE(red);
}
