/*
 * Checks how the device description is built up: languages and locale from environment variables,
 * single key and value overrides, then a device.json in the home with start-up flags laid over it.
 * The getters read one configuration installed for the whole process, and the home folder also
 * keeps the vendor identifier between configurations. The fixture therefore gives its tests
 * temporary roots and puts the previous roots and configuration back afterwards. The two plain
 * tests work on local configurations and install nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "support/TestSupport.h"

namespace {

// Upper-case 8-4-4-4-12 hexadecimal, version 4, RFC 4122 variant.
bool isVendorUuid(const std::string& id) {
  // The length is checked first because the fixed indices 14 and 19 are read below.
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 8+1+4 = 13, 18 and 23.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Compares both ways: a missing dash fails, and so does a dash in the middle of a group.
    if (dash != (id[i] == '-')) return false;
    if (!dash && !((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'A' && id[i] <= 'F'))) return false;
  }
  // Index 14 opens the third group and holds the version; index 19 opens the fourth, whose top
  // bits 10 leave 8, 9, A or B.
  return id[14] == '4' && std::string("89AB").find(id[19]) != std::string::npos;
}

// A temporary home installed as the process's home, and the device restored after.
class DeviceTest : public ::testing::Test {
 protected:
  // Saves before installing, or TearDown would put the temporary roots back. The device
  // configuration is left as it was, so a test that depends on its content sets one itself.
  void SetUp() override {
    savedRoots_ = host::directoryRoots();
    savedDevice_ = host::deviceConfig();
    host::setDirectoryRoots({bundle_.path().string(), home_.path().string()});
  }
  void TearDown() override {
    host::setDeviceConfig(savedDevice_);
    host::setDirectoryRoots(savedRoots_);
  }
  // GoogleTest makes a new fixture object for each test, so one test's device.json or stored
  // identifier is not seen by the next.
  testsupport::TempDir bundle_, home_;

 private:
  host::DirectoryRoots savedRoots_;
  host::DeviceConfig savedDevice_;
};

TEST(DeviceLanguages, FromTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> languages;
    std::string locale;
  };
  // LANGUAGE is a colon-separated list with the LANG language added last; empty and repeated
  // entries drop out, so "fr::fr" with LANG "fr" gives just "fr". LC_ALL and LC_MESSAGES win over
  // LANG. Encoding and modifier are cut off, and the underscore turns into a hyphen for languages
  // but stays in the locale. C, POSIX and no variables at all give English.
  const Case cases[] = {
      {{{"LANG", "fr_FR.UTF-8"}}, {"fr-FR"}, "fr_FR"},
      {{{"LANGUAGE", "de:en_GB"}, {"LANG", "de_DE.UTF-8"}}, {"de", "en-GB", "de-DE"}, "de_DE"},
      {{{"LC_ALL", "pt_BR.ISO-8859-1@x"}, {"LANG", "fr_FR.UTF-8"}}, {"pt-BR"}, "pt_BR"},
      {{{"LC_MESSAGES", "it_IT"}, {"LANG", "fr_FR"}}, {"it-IT"}, "it_IT"},
      {{{"LANGUAGE", "fr::fr"}, {"LANG", "fr"}}, {"fr"}, "fr"},
      {{{"LANG", "C.UTF-8"}}, {"en"}, "en_US"},
      {{{"LANG", "POSIX"}}, {"en"}, "en_US"},
      {{}, {"en"}, "en_US"},
  };
  for (const Case& c : cases) {
    host::DeviceConfig config = host::systemDeviceConfig(c.env);
    EXPECT_EQ(config.preferredLanguages, c.languages) << testing::PrintToString(c.env);
    EXPECT_EQ(config.localeIdentifier, c.locale) << testing::PrintToString(c.env);
  }
}

TEST(DeviceOverrides, EachKeyAndItsErrors) {
  host::DeviceConfig c;
  // The defaults are checked before the loop below, which writes its overrides into this same
  // configuration.
  EXPECT_EQ(c.machine, "x86_64");
  EXPECT_EQ(c.systemVersion, "12.0");
  struct Good {
    const char* key;
    const char* value;
  };
  const Good good[] = {{"machine", "iPhone3,1"},
                       {"systemVersion", "8.2.1"},
                       {"screenWidth", "768"},
                       {"screenHeight", "1024"},
                       {"screenScale", "1"},
                       {"idiom", "tablet"},
                       {"preferredLanguages", " zh-Hans , en "},
                       {"locale", "zh_Hans_CN"},
                       {"vendorId", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"},
                       {"freeDiskBytes", "10239"},
                       {"physicalMemory", "536870912"},
                       {"userMemory", "402653184"},
                       {"name", "Pat"}};
  for (const Good& g : good) {
    std::string error;
    EXPECT_TRUE(host::applyDeviceOverride(c, g.key, g.value, &error)) << g.key << ": " << error;
  }
  EXPECT_EQ(c.machine, "iPhone3,1");
  EXPECT_EQ(c.systemVersion, "8.2.1");
  EXPECT_EQ(c.screenWidth, 768);
  EXPECT_EQ(c.screenHeight, 1024);
  EXPECT_EQ(c.screenScale, 1);
  EXPECT_EQ(c.idiom, host::DeviceIdiom::Tablet);
  // The blanks around the list's entries are trimmed.
  EXPECT_EQ(c.preferredLanguages, (std::vector<std::string>{"zh-Hans", "en"}));
  // Given in lower case above, stored in upper case.
  EXPECT_EQ(c.vendorId, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  // Giving a byte count also switches off measuring the real disk; the flag and the number go
  // together.
  EXPECT_FALSE(c.freeDiskFromSystem);
  EXPECT_EQ(c.freeDiskBytes, 10239u);
  EXPECT_EQ(c.physicalMemory, 536870912u);
  EXPECT_EQ(c.userMemory, 402653184u);

  // Covers an unknown key, negative numbers, words and a unit suffix where a number belongs, an
  // unknown idiom, a malformed identifier and an empty number.
  const Good bad[] = {{"nosuchkey", "1"},        {"screenWidth", "-5"},  {"screenScale", "two"},
                      {"idiom", "watch"},        {"vendorId", "1234"},   {"freeDiskBytes", "-1"},
                      {"physicalMemory", "1GB"}, {"systemVersion", "x"}, {"userMemory", ""}};
  for (const Good& b : bad) {
    // A refused override must leave the configuration as it was; two fields are compared as a
    // sample.
    host::DeviceConfig before = c;
    std::string error;
    EXPECT_FALSE(host::applyDeviceOverride(c, b.key, b.value, &error)) << b.key;
    // The message has to name the key, so that a user can tell which setting was refused.
    EXPECT_NE(error.find(b.key), std::string::npos) << error;
    EXPECT_EQ(c.screenWidth, before.screenWidth);
    EXPECT_EQ(c.idiom, before.idiom);
  }
  std::string error;
  EXPECT_FALSE(host::applyDeviceOverrideText(c, "no-equals-sign", &error));
  // An empty value is legal for a list and clears the two languages set above, whereas the empty
  // userMemory was refused.
  EXPECT_TRUE(host::applyDeviceOverrideText(c, "preferredLanguages=", &error));
  EXPECT_TRUE(c.preferredLanguages.empty());
}

TEST_F(DeviceTest, ConfigFileThenFlagsAtStartUp) {
  home_.write("device.json",
              R"({"machine": "iPod2,1", "systemVersion": "4.1", "screenScale": 1,
                  "preferredLanguages": ["fr-FR", "en"], "freeDiskBytes": "unknown", "locale": "fr_FR"})");
  // Flags are applied after the file: version 4.1 from the file becomes 10.3, while the machine,
  // which no flag mentions, stays iPod2,1. The idiom is accepted as a number as well as by name.
  EXPECT_TRUE(host::setupDevice({"systemVersion=10.3", "idiom=1"}));
  EXPECT_EQ(host::machineName(), "iPod2,1");
  EXPECT_EQ(host::systemVersion(), "10.3");  // the flag wins over the file
  EXPECT_EQ(host::systemMajorVersion(), 10);
  EXPECT_EQ(host::screenScale(), 1);
  EXPECT_EQ(host::deviceIdiom(), host::DeviceIdiom::Tablet);
  EXPECT_EQ(host::preferredLanguages(), (std::vector<std::string>{"fr-FR", "en"}));
  EXPECT_EQ(host::localeLanguageCode(), "fr");
  EXPECT_EQ(host::localeCountryCode(), "FR");
  // The word "unknown" in the file makes the free space an empty optional, which callers must tell
  // apart from zero bytes.
  EXPECT_FALSE(host::freeDiskSpace().has_value());
  // The bundle lookup follows the device's languages.
  EXPECT_EQ(host::bundleLanguages(), (std::vector<std::string>{"fr-FR", "en"}));

  testsupport::LogCapture log;
  // A refused flag makes the call return false, yet the file is still applied.
  EXPECT_FALSE(host::setupDevice({"screenScale=0"}));
  EXPECT_EQ(host::screenScale(), 1);  // the file's value stays
  EXPECT_TRUE(log.contains("screenScale"));
}

TEST_F(DeviceTest, BadConfigFileIsIgnoredWithALogLine) {
  home_.write("device.json", "{not json");
  testsupport::LogCapture log;
  // An unreadable file is not a failure: the call returns true and the machine keeps its default.
  EXPECT_TRUE(host::setupDevice());
  EXPECT_EQ(host::machineName(), "x86_64");
  EXPECT_TRUE(log.contains("device.json"));
}

TEST_F(DeviceTest, VendorIdentifierIsMadeOnceAndKeptInTheHome) {
  // Starts from a default configuration, so the identifier is not one that an override has set.
  host::setDeviceConfig(host::DeviceConfig{});
  const std::string id = host::vendorIdentifier();
  EXPECT_TRUE(isVendorUuid(id)) << id;
  EXPECT_EQ(host::vendorIdentifier(), id);
  // A new process with the same home: the stored one comes back.
  host::setDeviceConfig(host::DeviceConfig{});
  // The configuration was replaced just before, so the home folder is what carries the identifier
  // over.
  EXPECT_EQ(host::vendorIdentifier(), id);
  // Another home makes another.
  testsupport::TempDir otherHome;
  host::setDirectoryRoots({bundle_.path().string(), otherHome.path().string()});
  host::setDeviceConfig(host::DeviceConfig{});
  EXPECT_NE(host::vendorIdentifier(), id);
}

TEST_F(DeviceTest, FreeDiskSpaceAndMemory) {
  host::DeviceConfig c = host::systemDeviceConfig();
  EXPECT_GT(c.physicalMemory, 0u);
  EXPECT_GT(c.userMemory, 0u);
  EXPECT_LE(c.userMemory, c.physicalMemory);
  host::setDeviceConfig(c);
  std::optional<uint64_t> free = host::freeDiskSpace();
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);

  // Changes the local copy; the installed configuration still measures the disk until the scope
  // below puts this copy in its place.
  host::applyDeviceOverride(c, "freeDiskBytes", "10239");
  {
    host::ScopedDeviceConfig scoped(c);
    EXPECT_EQ(host::freeDiskSpace(), 10239u);
  }
  EXPECT_EQ(host::deviceConfig().freeDiskFromSystem, true);  // restored
}

}  // namespace
