// The e-mail entry and sign-in screens drawn inside the flow's view and composited by GL on
// both versions, each compared with its golden (ZIBS_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <filesystem>

#include "AccountFlowSupport.h"
#include "App/ServiceRecords.h"
#include "OverlayPictureSupport.h"
#include "online/account/EnterEmailViewController.h"
#include "online/account/SignInViewController.h"

using nlohmann::json;

namespace {

class SignInPictures : public accounttest::AccountFlowTest {
 protected:
  // The base set-up comes first because the pictures go into the test's own bundle, and copy_file
  // throws when bundle/res is not there. Files are overwritten, so a picture left in the bundle
  // does not stop the copy.
  void SetUp() override {
    AccountFlowTest::SetUp();
    namespace fs = std::filesystem;
    // The bundle's pictures (back-button caps, pop-up signs) in the test's own bundle; the
    // first screen's view has none.
    for (const auto& e : fs::directory_iterator(fs::path(ZIBS_KORVA_BUNDLE) / "res"))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), bundle / "res" / e.path().filename(), fs::copy_options::overwrite_existing);
  }
};

TEST_F(SignInPictures, TheEmailEntryWithTheServersWelcomeMessage) {
  RegistrationMessage welcome;
  welcome.m_messageId = 4;
  welcome.m_type = 10;
  welcome.m_message =
      "<html><body style=\"font-size: 13px; color: #2B3440\"><b>Welcome to the player network!</b> "
      "Sign in or create an account to play with your friends.</body></html>";
  // The message is handed to the flow as the service's answer would be, in its encoded form inside
  // an array, so decoding it is part of what the picture shows.
  RegistrationEventCallback(Event_GetRegistrationMessagesDone, 1,
                            json{{"registrationMessagesData", json::array({welcome.encode()})}});
  auto* screen = shown<EnterEmailViewController>();
  ASSERT_NE(screen, nullptr);
  screen->m_txfEmail->setText("ann@example.com");
  advanceMs(100);
  ASSERT_FALSE(overlaypicture::drawAndCompare("account-email", flow->view()).empty());
}

TEST_F(SignInPictures, TheSignInWithItsPasswordMasked) {
  // Screen 3 is entered directly with the two parameters a successful address lookup passes on, so
  // no lookup has to run first.
  flow->gotoScreen(3, json{{"email", "ann@example.com"}, {"velmarId", "4242"}});
  auto* screen = shown<SignInViewController>();
  ASSERT_NE(screen, nullptr);
  screen->m_txfPassword->setText("hunter22");
  advanceMs(100);
  ASSERT_FALSE(overlaypicture::drawAndCompare("account-signin", flow->view()).empty());
}

TEST_F(SignInPictures, TheWrongPasswordView) {
  flow->gotoScreen(3, json{{"email", "ann@example.com"}, {"velmarId", "4242"}});
  auto* screen = shown<SignInViewController>();
  ASSERT_NE(screen, nullptr);
  // The password has to pass the screen's local checks, or actionContinue would send nothing and
  // no request would be waiting for the error below.
  screen->m_txfPassword->setText("hunter22");
  screen->actionContinue();
  // The refusal is fed in by hand under the id the flow waits for since actionContinue.
  RegistrationEventCallback(Event_AuthenticateManualError, flow->m_WaitingRequestId, json{{"errorCode", -20017}});
  ASSERT_TRUE(screen->showsBadPasswordView());
  advanceMs(100);
  ASSERT_FALSE(overlaypicture::drawAndCompare("account-signin-badpassword", flow->view()).empty());
}

}  // namespace
