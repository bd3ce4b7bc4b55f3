/*
 * Checks property lookup, the millisecond clock and debug printing against fixed host settings.
 * The fixture installs a small Info.plist before each property test and reloads it afterwards, and
 * the clock test swaps in a virtual clock. These settings outlast a single call, so each test must
 * put back what it replaced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/InfoPlist.h"
#include "runtime/String.h"
#include "runtime/System.h"

using namespace midp;

class SystemProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setInfoPlistForTesting(
        {{"UIRemoteNotificationType", "7"}, {"CFBundleVersion", "1.2"}, {"Number", 3}});
  }
  void TearDown() override { host::reloadInfoPlist(); }

  host::DeviceConfig device(std::vector<std::string> languages, std::string locale) {
    // Starts from the current configuration so that fields other than language and locale keep
    // their values.
    host::DeviceConfig c = host::deviceConfig();
    c.preferredLanguages = std::move(languages);
    c.localeIdentifier = std::move(locale);
    return c;
  }
};

TEST_F(SystemProperties, LocaleComesFromLanguagesThenLocaleAndIsNeverNull) {
  struct Case {
    std::vector<std::string> languages;
    std::string locale;
    const char* expected;
  } cases[] = {{{"zh-Hans", "en"}, "fr_FR", "zh-Hans"}, {{}, "fr_FR", "fr"}, {{}, "", ""}};
  for (const Case& c : cases) {
    // Needs a name: an unnamed temporary would be destroyed before getProperty runs.
    host::ScopedDeviceConfig scoped(device(c.languages, c.locale));
    ReferenceCountedPointer<String> value(System::getProperty(new String("microedition.locale")));
    ASSERT_NE(nullptr, value.get());
    EXPECT_TRUE(value->equals(c.expected)) << value->toUtf8();
  }
}

TEST_F(SystemProperties, OtherKeysComeFromInfoPlist) {
  ReferenceCountedPointer<String> type(System::getProperty(new String("UIRemoteNotificationType")));
  ASSERT_NE(nullptr, type.get());
  EXPECT_TRUE(type->equals("7"));
  EXPECT_EQ(nullptr, System::getProperty(new String("Missing")));
  // The key exists but holds the integer 3, so it is reported like a missing one.
  EXPECT_EQ(nullptr, System::getProperty(new String("Number")));  // not a string
  EXPECT_EQ(nullptr, System::getProperty(nullptr));
}

TEST(System, CurrentTimeMillisTruncatesMicroseconds) {
  auto clock = std::make_shared<host::VirtualClock>(5000);
  auto previous = host::setClock(clock);
  clock->advance(std::chrono::microseconds(999999));
  // 5000 ms plus 999.999 ms is 5999.999, which rounding would turn into 6000. EXPECT lets the test
  // go on after a failure, so the previous clock is still restored.
  EXPECT_EQ(5999, System::currentTimeMillis());
  host::setClock(previous);
}

TEST(System, DebugPrintWritesLines) {
  testing::internal::CaptureStdout();
  DebugPrint("~Runtime");
  EXPECT_EQ("~Runtime\n", testing::internal::GetCapturedStdout());
  // DebugPrintf goes to stderr while DebugPrint goes to stdout, hence the separate captures; both
  // add the newline themselves.
  testing::internal::CaptureStderr();
  DebugPrintf("pack %d of %s", 3, "dlc");
  EXPECT_EQ("pack 3 of dlc\n", testing::internal::GetCapturedStderr());
}
