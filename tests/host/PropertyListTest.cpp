/*
 * Checks the XML property list reader and writer, with nlohmann::json as the form in memory. Text
 * passes through parsePropertyList, which returns an optional and fills an error string when it
 * refuses; the writer is judged by feeding its output back to that reader. Binary data has no JSON
 * kind of its own, so it travels as an object whose $data key holds base64, the coding tested
 * separately below. The file helpers work in temporary directories that each test makes for
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/foundation/InfoPlist.h"
#include "host/foundation/PropertyList.h"
#include "support/TestSupport.h"

namespace {

// Wraps a fragment in the declaration, DOCTYPE and plist root, so a case needs to hold only its
// value element. The body goes in unescaped: a case must write &amp; itself, and may leave a tag
// open on purpose.
std::string plistDoc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         body + "</plist>\n";
}

struct ValueCase {
  const char* name;
  const char* body;
  nlohmann::json expected;
};

TEST(PropertyList, ReadsEveryValueKind) {
  // 18446744073709551615 is 2^64 - 1, which needs the unsigned kind of json number. Hex is read
  // too: 0x1F is 16 + 15 = 31. Dates stay strings, and a date without a time gains midnight UTC.
  // Data drops its line breaks and tabs but keeps its base64 form, so SGVs and bG8= join into
  // SGVsbG8=.
  const ValueCase cases[] = {
      {"string", "<string>Zibs &amp; friends</string>", "Zibs & friends"},
      {"empty string", "<string/>", ""},
      {"cdata string", "<string><![CDATA[a<b]]></string>", "a<b"},
      {"utf-8 string", "<string>caf\xC3\xA9</string>", "caf\xC3\xA9"},
      {"integer", "<integer>42</integer>", 42},
      {"negative integer", "<integer> -7 </integer>", -7},
      {"int64 min", "<integer>-9223372036854775808</integer>", INT64_MIN},
      {"above int64", "<integer>18446744073709551615</integer>", UINT64_MAX},
      {"hex integer", "<integer>0x1F</integer>", 31},
      {"real", "<real>2.5</real>", 2.5},
      {"real exponent", "<real>-1e3</real>", -1000.0},
      {"true", "<true/>", true},
      {"false", "<false/>", false},
      {"date", "<date>2011-03-04T05:06:07Z</date>", "2011-03-04T05:06:07Z"},
      {"short date", "<date>2011-03-04</date>", "2011-03-04T00:00:00Z"},
      {"data", "<data>\n\tSGVs\n\tbG8=\n</data>", {{"$data", "SGVsbG8="}}},
      {"empty data", "<data></data>", {{"$data", ""}}},
      {"array", "<array><integer>1</integer><string>two</string><true/></array>",
       nlohmann::json::array({1, "two", true})},
      {"empty array", "<array/>", nlohmann::json::array()},
      {"empty dict", "<dict/>", nlohmann::json::object()},
      {"nested dict",
       "<dict><key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key>"
       "<array><string>qz1</string></array></dict></array>"
       "<key>Size</key><dict><key>w</key><real>320</real></dict></dict>",
       {{"CFBundleURLTypes", {{{"CFBundleURLSchemes", {"qz1"}}}}}, {"Size", {{"w", 320.0}}}}},
      {"repeated key keeps the last",
       "<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>",
       {{"a", 2}}},
  };
  for (const ValueCase& c : cases) {
    std::string error;
    std::optional<nlohmann::json> v = host::parsePropertyList(plistDoc(c.body), &error);
    // Stops the test on failure, because dereferencing an empty optional below would be undefined.
    ASSERT_TRUE(v.has_value()) << c.name << ": " << error;
    EXPECT_EQ(*v, c.expected) << c.name;
  }
}

TEST(PropertyList, IntegersAndRealsKeepTheirKinds) {
  // The json comparison treats 2 and 2.0 as equal, so the table above would not notice a real
  // stored as an integer; asking for the kind does.
  auto v = host::parsePropertyList(plistDoc("<array><integer>2</integer><real>2</real></array>"));
  ASSERT_TRUE(v);
  EXPECT_TRUE((*v)[0].is_number_integer());
  EXPECT_TRUE((*v)[1].is_number_float());
}

TEST(PropertyList, RejectsMalformedInput) {
  // These texts bypass plistDoc so that the root itself can be missing, empty or doubled.
  // 99999999999999999999 is beyond even 2^64 - 1, about 1.8e19, and QQ= is one padding character
  // short of a group of four. An empty integer is refused, although an empty string or empty data
  // is accepted.
  const char* bad[] = {
      "",
      "not xml at all",
      "<plist><dict><key>a</key><string>unterminated</dict></plist>",
      "<plist><dict><key>a</key></dict></plist>",             // key without value
      "<plist><dict><string>x</string></dict></plist>",       // value without key
      "<plist><dict>text<key>a</key><true/></dict></plist>",  // stray text
      "<plist><integer>12abc</integer></plist>",
      "<plist><integer></integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><real>1.5x</real></plist>",
      "<plist><date>yesterday</date></plist>",
      "<plist><date>2011-13-01T00:00:00Z</date></plist>",
      "<plist><data>!!!</data></plist>",
      "<plist><data>QQ=</data></plist>",
      "<plist><unknown/></plist>",
      "<plist/>",
      "<plist><true/><false/></plist>",  // two roots
  };
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(host::parsePropertyList(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(PropertyList, BadEncodingFailsWithoutWritingToStderr) {
  // The byte 0xA0 cannot begin a character in EUC-JP, so decoding fails inside the dict. The
  // escape ends at the i, which is no hex digit.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><plist><dict>\xA0ict</dict></plist>";
  // Capturing spans just the parse: the failure has to reach the caller through the error string,
  // with nothing printed on the side.
  testing::internal::CaptureStderr();
  std::string error;
  std::optional<nlohmann::json> v = host::parsePropertyList(xml, &error);
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(v.has_value());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(written, "");
}

TEST(PropertyList, ExternalEntitiesAreNotLoaded) {
  testsupport::TempDir dir;
  dir.write("secret.txt", "SECRET");
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" +
                    (dir / "secret.txt").string() + "\">]><plist><string>&x;</string></plist>";
  // Two outcomes pass: the document is refused, or it yields a string without the file's text. The
  // file really exists, so an entity that was expanded would show up as SECRET.
  std::optional<nlohmann::json> v = host::parsePropertyList(xml);
  if (v) {
    ASSERT_TRUE(v->is_string());
    EXPECT_EQ(v->get<std::string>().find("SECRET"), std::string::npos);
  }
}

TEST(PropertyList, WriterRoundTrips) {
  // 0.1 has no exact binary form, so it compares equal only if the writer prints enough digits to
  // restore the same double. The blob starts with a NUL, which would end a plain C string at once,
  // hence the explicit length: three escaped bytes, a space and four letters make 8.
  nlohmann::json value = {
      {"name", "a <b> & c"},
      {"count", 3},
      {"big", UINT64_MAX},
      {"negative", -12},
      {"ratio", 0.1},
      {"flags", {true, false}},
      {"blob", host::plistData(std::string("\x00\x01\xFF zibs", 8))},
      {"nested", {{"empty", nlohmann::json::object()}, {"list", nlohmann::json::array()}}},
  };
  std::string error;
  std::optional<nlohmann::json> back = host::parsePropertyList(host::writePropertyList(value), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, value);
  EXPECT_EQ(host::plistDataBytes((*back)["blob"]), std::string("\x00\x01\xFF zibs", 8));
}

TEST(PropertyList, Base64) {
  // Input lengths from 0 to 6 cover each amount of padding. For f, 0x66 is 01100110: the first six
  // bits are 25, Z, and the remaining 10 is filled up to 100000, 32, g, then two padding
  // characters. The last pair reaches the + and / of the alphabet: FB FF splits into 62, 63 and
  // 60.
  const std::pair<std::string, std::string> pairs[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"},
                                                       {std::string("\xFB\xFF", 2), "+/8="}};
  for (const auto& [bytes, text] : pairs) {
    EXPECT_EQ(host::base64Encode(bytes), text);
    EXPECT_EQ(host::base64Decode(text), bytes) << text;
  }
  // Whitespace between characters is skipped, but text after padding, a third padding character
  // and a foreign character are refused. A lone Z is refused too, as it carries six bits, less
  // than one byte.
  EXPECT_EQ(host::base64Decode(" Zm9v\nYmFy "), "foobar");
  EXPECT_FALSE(host::base64Decode("Zm9v=Zm9v"));
  EXPECT_FALSE(host::base64Decode("Zg==="));
  EXPECT_FALSE(host::base64Decode("Z"));
  EXPECT_FALSE(host::base64Decode("Zm9v*"));
}

TEST(PropertyList, MissingOrMalformedFileGivesEmptyDictionaryAndALogLine) {
  testsupport::TempDir dir;
  dir.write("bad.plist", plistDoc("<dict><key>a</key>"));
  dir.write("array.plist", plistDoc("<array/>"));
  dir.write("good.plist", plistDoc("<dict><key>a</key><integer>1</integer></dict>"));
  // array.plist is well formed but its root is no dictionary, so it is treated like a missing or
  // broken file. The caller sees just an empty object, which a valid empty dict would give as
  // well; the log line naming the file tells them apart.
  for (const char* name : {"missing.plist", "bad.plist", "array.plist"}) {
    // Made anew for each name, so a line logged in an earlier round cannot satisfy this one.
    testsupport::LogCapture log;
    nlohmann::json d = host::readPropertyListDictionary((dir / name).string());
    EXPECT_TRUE(d.is_object()) << name;
    EXPECT_TRUE(d.empty()) << name;
    EXPECT_TRUE(log.contains(name)) << name << ": " << log.joined();
  }
  EXPECT_EQ(host::readPropertyListDictionary((dir / "good.plist").string()), (nlohmann::json{{"a", 1}}));
}

TEST(PropertyList, WritesFilesByReplacing) {
  testsupport::TempDir dir;
  std::string path = (dir / "out.plist").string();
  ASSERT_TRUE(host::writePropertyListFile(path, {{"v", 1}}));
  // Writes to a path that already exists: reading back must give 2 alone, with nothing of the
  // first version left.
  ASSERT_TRUE(host::writePropertyListFile(path, {{"v", 2}}));
  EXPECT_EQ(host::readPropertyListDictionary(path), (nlohmann::json{{"v", 2}}));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left behind
}

}  // namespace
