/*
 * Checks what RuntimeIPhone gives out and hands on: one shared instance, the device identifier as
 * text, and links for the outside. The link tests replace the external opener with one that
 * records into a vector, so each can compare what was passed on with what was logged. The opener
 * and the Info.plist values are set through free functions, so the fixture's tear-down clears them
 * itself before the base class finishes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App/CoreMain.h"
#include "App/HandleLaunchURL.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/String.h"
#include "support/TestSupport.h"

using namespace midp;

// Starts the online layer in temporary folders on a virtual loop, and watches the links
// it sends outside.
class RuntimeIPhoneLinks : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    ResetOnlineCoreForTesting();
    SetConfigurationChecksFatal(false);
    host::setDirectoryRoots({bundle.path().string(), home.path().string()});
    host::setInfoPlistForTesting({{"CFBundleVersion", "1.2.3"}, {"ServerEnvironment", "stage"}});
    SetExternalURLOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // The opener's lambda captures this fixture, so it has to be gone before the fixture and its
    // vector are destroyed.
    SetExternalURLOpener(nullptr);
    ResetOnlineCoreForTesting();
    host::reloadInfoPlist();
    VirtualLoopTest::TearDown();
  }
  testsupport::TempDir bundle, home;
  std::vector<std::string> opened;
};

TEST(RuntimeIPhone, IsOneInstanceForTheRun) {
  RuntimeIPhone* a = RuntimeIPhone::getInstance();
  EXPECT_EQ(a, RuntimeIPhone::getInstance());
  EXPECT_GE(a->getRefCount(), 1);
}

TEST(RuntimeIPhone, VendorIdentifierIsUpperCaseUuidText) {
  host::DeviceConfig config = host::deviceConfig();
  config.vendorId = "0a1b2c3d-4e5f-6789-abcd-ef0123456789";
  host::ScopedDeviceConfig scoped(config);
  ReferenceCountedPointer<String> id(RuntimeIPhone::getVendorIdentifier());
  // 32 hex digits and 4 hyphens make 36 characters.
  EXPECT_EQ(36, id->length());
  EXPECT_EQ("0A1B2C3D-4E5F-6789-ABCD-EF0123456789", id->toUtf8());
}

TEST_F(RuntimeIPhoneLinks, LinkTextIsHandedOnAsDataOnly) {
  // Shell syntax in a link from web content must reach the opener untouched and run nothing.
  testsupport::TempDir dir;
  std::string marker = (dir / "ran").string();
  // The same command follows a semicolon, sits in $( ) and sits in backticks; if a shell ran one
  // of them, the marker file would exist.
  std::string link =
      "https://example.com/a?b=1;touch " + marker + " $(touch " + marker + ")`touch " + marker + "`";
  testsupport::LogCapture log;
  RuntimeIPhone::openURL(link.c_str());
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(link, opened[0]);
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The log shows the address with its query values masked.
  EXPECT_TRUE(log.contains("openURL: https://example.com/a?b=***"));
  EXPECT_FALSE(log.contains("b=1;touch"));
}

TEST_F(RuntimeIPhoneLinks, ControlCharactersAreEscapedInTheLogAndBadTextDropped) {
  testsupport::LogCapture log;
  RuntimeIPhone::openURL("https://x.test/\nforged line");
  EXPECT_TRUE(log.contains("openURL: https://x.test/\\x0Aforged line"));
  ASSERT_EQ(1u, opened.size());
  RuntimeIPhone::openURL(nullptr);
  // The bytes C0 80 are an overlong form of U+0000, which UTF-8 forbids. The count stays at 1, so
  // neither this text nor the null pointer reached the opener.
  RuntimeIPhone::openURL("https://x.test/\xc0\x80");
  EXPECT_EQ(1u, opened.size());
  EXPECT_TRUE(log.contains("not UTF-8"));
}
