/*
 * Runs argument lists through parseOptions and reads the ParseResult it returns: the ok flag, the
 * error text and the options it filled in. Accepted lines are compared field by field, refused
 * ones must clear ok and carry a message, and usageText is searched for the names a user can type.
 * The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "main/Options.h"

namespace {

// Mixes both spellings, a value as the next argument and a value after an equals sign. --device
// adds to a list in command-line order, and only its first equals sign ends the flag:
// --device=systemVersion=3.1 gives systemVersion=3.1.
TEST(Options, ParsesEveryFlag) {
  zibs::ParseResult r = zibs::parseOptions({"--bundle", "/b", "--home=/h", "--headless", "--frames", "120",
                                            "--script", "in.txt", "--screenshot", "out.png", "--gles", "1",
                                            "--seed", "42", "--device", "machine=iPhone1,2", "--device=systemVersion=3.1", "--print-digest"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.options.bundle, "/b");
  EXPECT_EQ(r.options.home, "/h");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(r.options.frames, 120);
  EXPECT_EQ(r.options.script, "in.txt");
  EXPECT_EQ(r.options.screenshot, "out.png");
  EXPECT_EQ(r.options.gles, 1);
  EXPECT_EQ(r.options.seed, 42);
  EXPECT_EQ(r.options.deviceOverrides, (std::vector<std::string>{"machine=iPhone1,2", "systemVersion=3.1"}));
  EXPECT_TRUE(r.options.printDigest);
  EXPECT_FALSE(r.options.help);

  // With no arguments gles reads 0, a value the parser refuses when typed, so 0 can only mean that
  // the flag was absent.
  zibs::ParseResult none = zibs::parseOptions(std::vector<std::string>{});
  ASSERT_TRUE(none.ok);
  EXPECT_FALSE(none.options.frames.has_value());
  EXPECT_EQ(none.options.gles, 0);
  EXPECT_FALSE(none.options.seed.has_value());
  EXPECT_FALSE(none.options.printDigest);
  EXPECT_TRUE(zibs::parseOptions({"--help"}).options.help);
  // An explicit zero is a set value, unlike the empty optional above.
  EXPECT_EQ(zibs::parseOptions({"--frames", "0"}).options.frames, 0);
}

TEST(Options, RejectsBadCommandLines) {
  // 99999999999 does not fit in 32 bits; --headless=yes gives a value to a plain switch, and
  // --home= gives an empty one.
  const std::vector<std::vector<std::string>> bad = {
      {"--nope"},
      {"-x"},
      {"stray"},
      {"--bundle"},
      {"--frames"},
      {"--frames", "-1"},
      {"--frames", "ten"},
      {"--frames", "99999999999"},
      {"--gles", "3"},
      {"--gles", "0"},
      {"--seed"},
      {"--seed", "-3"},
      {"--seed", "0x10"},
      {"--device", "noequals"},
      {"--device", "=v"},
      {"--headless=yes"},
      {"--home="},
      {"--print-digest=1"},
  };
  for (const auto& args : bad) {
    zibs::ParseResult r = zibs::parseOptions(args);
    EXPECT_FALSE(r.ok) << testing::PrintToString(args);
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_NE(zibs::parseOptions({"--nope"}).error.find("--nope"), std::string::npos);
}

TEST(Options, UsageNamesEveryFlag) {
  const std::string usage = zibs::usageText();
  for (const char* flag : {"--bundle", "--home", "--headless", "--frames", "--script", "--screenshot",
                           "--gles", "--seed", "--print-digest", "--device", "--help", "ZIBS_BUNDLE", "ZIBS_HOME", "ZIBS_LOG"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace
