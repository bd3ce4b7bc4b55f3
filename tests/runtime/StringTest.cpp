/*
 * Pins the exact behaviour of the runtime's String and StringBuffer: hashing, conversion to and
 * from bytes, comparison, searching, cutting and number parsing. Most objects sit in
 * reference-counting pointers, but many arguments are passed as bare new expressions, because the
 * called method frees an argument that arrives with a count of zero. A distinction that runs
 * through the cases is between a String without text and one whose text is empty: both have length
 * 0, and hasText() tells them apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/String.h"

using namespace midp;

namespace {

using SP = ReferenceCountedPointer<String>;

// Copies the bytes without a terminating 0, so "abc" gives an array of length 3. An empty string
// skips memcpy, which must not be given a null pointer even for zero bytes.
array<signed char> bytesOf(const std::string& s) {
  array<signed char> a(static_cast<int32_t>(s.size()));
  if (!s.empty()) std::memcpy(a.getData(), s.data(), s.size());
  return a;
}

// Counts deletions of Strings so tests can see temporaries freed.
class CountedString : public String {
 public:
  CountedString(const char* s, int* deaths) : String(s), deaths_(deaths) {}
  ~CountedString() override { ++*deaths_; }

 private:
  // Not owned: the int must outlive each CountedString that points to it.
  int* deaths_;
};

}  // namespace

// Each step is hash * 31 + unit: "ab" gives 97 * 31 + 98 = 3105, and "abc" gives 3105 * 31 + 99 =
// 96354.
TEST(String, HashMatchesTheJavaRule) {
  struct Case {
    const char* text;
    int64_t hash;
  } cases[] = {{"", 0},
               {"a", 97},
               {"ab", 3105},
               {"abc", 96354},
               {"hello", 99162322},
               // wraps at 32 bits and comes back sign-extended
               {"polygenelubricants", INT32_MIN}};
  for (const Case& c : cases) {
    SP s(new String(c.text));
    EXPECT_EQ(c.hash, s->hashCode()) << c.text;
    EXPECT_EQ(c.hash, s->hashCode()) << "cached value differs";
  }
  SP none(new String());
  EXPECT_EQ(0, none->hashCode());
  SP e9(String::fromUtf8("\xc3\xa9"));
  EXPECT_EQ(0xE9, e9->hashCode());  // units are unsigned
  // The largest unit shows up sign extension: read as a signed 16-bit value it would hash to -1,
  // not 65535.
  SP high(String::fromUtf16(u"\xffff"));
  EXPECT_EQ(0xFFFF, high->hashCode());
}

TEST(String, StrictConversionsGiveNoTextOnFailure) {
  SP nullC(new String(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(nullC->hasText());
  SP high(new String("caf\xc3\xa9"));
  EXPECT_FALSE(high->hasText());  // C strings are ASCII only
  SP asciiBytes(new String(bytesOf("abc")));
  EXPECT_TRUE(asciiBytes->equals("abc"));
  SP nonAscii(new String(bytesOf("caf\xc3\xa9")));
  EXPECT_FALSE(nonAscii->hasText());
  // The same five bytes that failed as ASCII decode here to four units, the last two bytes forming
  // one character.
  SP utf8(new String(bytesOf("caf\xc3\xa9"), "UTF-8"));
  ASSERT_EQ(4, utf8->length());
  EXPECT_EQ(0xE9, utf8->charAt(3));
  SP emoji(new String(bytesOf("\xf0\x9f\x98\x80"), "UTF-8"));
  EXPECT_EQ(2, emoji->length());  // one surrogate pair
  // Invalid UTF-8: overlong (including modified UTF-8's C0 80), surrogates, cut
  // sequences, stray continuation bytes, values above U+10FFFF.
  for (const char* bad :
       {"\xc0\x80", "\xe0\x80\xaf", "\xed\xa0\x80", "\xe2\x82", "\x80", "\xf4\x90\x80\x80", "\xff"}) {
    SP s(new String(bytesOf(bad), "UTF-8"));
    EXPECT_FALSE(s->hasText()) << "accepted invalid bytes";
  }
  // A zero-length array leaves the String without text, yet length() and getBytes() still answer
  // with 0.
  SP empty(new String(array<signed char>(), "UTF-8"));
  EXPECT_FALSE(empty->hasText());
  EXPECT_EQ(0, empty->length());
  EXPECT_EQ(0, empty->getBytes("UTF-8").length);
  // Any other encoding name reads as ASCII.
  SP latin(new String(bytesOf("caf\xc3\xa9"), "ISO-8859-1"));
  EXPECT_FALSE(latin->hasText());
}

TEST(String, GetBytesStopsAtWholeCharactersWithin512) {
  SP ascii600(new String(std::string(600, 'x').c_str()));
  EXPECT_EQ(512, ascii600->getBytes("UTF-8").length);
  // 511 ASCII units then a two-byte character: the boundary falls inside it.
  std::string text(511, 'y');
  text += "\xc3\xa9zz";
  // 511 + 2 bytes would make 513, so the whole two-byte character is dropped and the result ends
  // at 511. The "zz" after it is not pulled forward to fill the gap.
  SP split(new String(bytesOf(text), "UTF-8"));
  array<signed char> b = split->getBytes("UTF-8");
  EXPECT_EQ(511, b.length);
  // ASCII stops before the first unit above 127.
  SP mixed(new String(bytesOf("ab\xc3\xa9"
                              "cd"),
                      "UTF-8"));
  array<signed char> a = mixed->getBytes("ASCII");
  ASSERT_EQ(2, a.length);
  EXPECT_EQ('b', a[1]);
  // The C-string form adds one 0 byte.
  SP abc(new String("abc"));
  array<signed char> c = abc->getBytes();
  ASSERT_EQ(4, c.length);
  EXPECT_EQ(0, c[3]);
  SP none(new String());
  // Without text, the terminator is still there, so the length is 1 and not 0.
  EXPECT_EQ(1, none->getBytes().length);
}

TEST(String, EqualityWithAndWithoutText) {
  SP none(new String());
  SP empty(new String(""));
  // The casts choose the overload. Compared as an Object, missing text differs from empty text,
  // while the call below that passes the smart pointer reports the same pair as equal. Dropping a
  // cast would test another rule.
  EXPECT_FALSE(none->equals(static_cast<Object*>(empty.get())));
  SP none2(new String());
  EXPECT_TRUE(none->equals(static_cast<Object*>(none2.get())));
  EXPECT_TRUE(none->equals(empty));
  EXPECT_TRUE(empty->equals(""));
  EXPECT_FALSE(empty->equals(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(empty->equals("\xc3\xa9"));  // not ASCII: equals nothing
  EXPECT_FALSE(none->equals("\xc3\xa9"));
  SP abc(new String("abc"));
  SP abc2(new String("abc"));
  EXPECT_TRUE(abc->equals(abc2));
  EXPECT_TRUE(abc->equals(static_cast<Object*>(abc2.get())));
  EXPECT_FALSE(abc->equals("abd"));
  EXPECT_FALSE(abc->equals(static_cast<String*>(nullptr)));
  SP copy(new String(*abc));
  EXPECT_EQ(abc->getCFString(), copy->getCFString());  // shared text
}

TEST(String, Searches) {
  SP banana(new String("banana"));
  EXPECT_EQ(5, banana->lastIndexOf(u'a'));
  // The start index is where the backward search begins: from 4 it passes 'n' and finds the 'a' at
  // 3.
  EXPECT_EQ(3, banana->lastIndexOf(u'a', 4));
  EXPECT_EQ(-1, banana->lastIndexOf(u'a', -1));
  EXPECT_EQ(-1, SP(new String(""))->lastIndexOf(u'a'));
  struct {
    int from, expected;
  } an[] = {{0, 1}, {2, 3}, {4, -1}};
  for (auto c : an) EXPECT_EQ(c.expected, banana->indexOf(new String("an"), c.from));
  // An empty needle is not found, unlike in java.lang.String, which would return the start index.
  EXPECT_EQ(-1, banana->indexOf(new String(""), 0));

  SP abc(new String("abc"));
  // This and the offset 3 case below fit one rule: the offset must be less than the length, even
  // for an empty prefix. Here 0 is not less than 0.
  EXPECT_FALSE(SP(new String(""))->startsWith(new String("")));
  EXPECT_TRUE(abc->startsWith(new String("")));
  EXPECT_TRUE(abc->startsWith(new String("bc"), 1));
  EXPECT_FALSE(abc->startsWith(new String("bcd"), 1));
  EXPECT_FALSE(abc->startsWith(new String(""), 3));
  EXPECT_TRUE(abc->endsWith(new String("")));
  EXPECT_TRUE(abc->endsWith(new String("abc")));
  EXPECT_FALSE(abc->endsWith(new String("xabc")));
}

TEST(String, Substring) {
  SP abc(new String("abc"));
  SP mid(abc->substring(2, 2));
  EXPECT_TRUE(mid->hasText());
  EXPECT_EQ(0, mid->length());
  // A range starting at the very end gives a String without text, whereas the empty range inside
  // "abc" above has empty text.
  SP end(abc->substring(3, 3));
  EXPECT_FALSE(end->hasText());
  EXPECT_EQ(0, end->length());
  SP bc(abc->substring(1, 3));
  EXPECT_TRUE(bc->equals("bc"));
}

TEST(String, NumberTexts) {
  // INT32_MIN has no positive counterpart in 32 bits, so formatting by plain negation would fail
  // here.
  SP min(String::valueOf(INT32_MIN));
  EXPECT_TRUE(min->equals("-2147483648"));
  SP zero(String::valueOf(0));
  EXPECT_TRUE(zero->equals("0"));
  struct {
    const char* text;
    int32_t value;
  } cases[] = {{"42", 42},
               {"-17", -17},
               {"  8", 8},
               {"12ab", 12},
               {"abc", 0},
               {"", 0},
               {"99999999999", INT32_MAX},
               {"-99999999999", INT32_MIN}};
  // Leading spaces are skipped, parsing stops at the first non-digit, no digits give 0, and values
  // out of range clamp to the nearest limit.
  for (auto c : cases) EXPECT_EQ(c.value, SP(new String(c.text))->parseInt()) << c.text;
}

TEST(String, ArgumentsWithCountZeroAreFreedOnReturn) {
  // Declared first so that it outlives kept, whose destructor still increments it when the test
  // ends.
  int deaths = 0;
  SP abc(new String("abc"));
  EXPECT_TRUE(abc->startsWith(new CountedString("ab", &deaths)));
  EXPECT_TRUE(abc->endsWith(new CountedString("bc", &deaths)));
  EXPECT_EQ(1, abc->indexOf(new CountedString("b", &deaths), 0));
  EXPECT_TRUE(abc->equals(static_cast<String*>(new CountedString("abc", &deaths))));
  StringBuffer sb;
  sb.append(new CountedString("xyz", &deaths));
  EXPECT_EQ(5, deaths);
  // A caller that keeps its argument holds a reference first.
  SP kept(new CountedString("k", &deaths));
  sb.append(kept.get());
  EXPECT_EQ(5, deaths);
  EXPECT_EQ(1, kept->getRefCount());
}

TEST(StringBuffer, AppendsAndCuts) {
  StringBuffer sb;
  // The lengths add up to 2 + 1 + 1 + 3 + 10 = 17. The last number is above INT32_MAX, so a signed
  // conversion would print -294967296.
  sb.append("ab")->append('c')->append(u'\u00e9')->append(-12)->append(4000000000u);
  SP s(sb.toString());
  ASSERT_EQ(17, s->length());
  EXPECT_EQ(u'\u00e9', s->charAt(3));
  EXPECT_EQ(std::string("abc\xc3\xa9-124000000000"), s->toUtf8());
  sb.append("\xc3\xa9");  // not ASCII: nothing
  sb.append(static_cast<const char*>(nullptr));
  EXPECT_EQ(17, sb.length());
  sb.append(s);  // through the smart pointer
  EXPECT_EQ(34, sb.length());
  EXPECT_EQ(17, s->length());  // a String made earlier does not change
  // A length beyond the current 34 is ignored; the buffer is not padded.
  sb.setLength(40);
  EXPECT_EQ(34, sb.length());
  sb.setLength(1);
  SP a(sb.toString());
  EXPECT_TRUE(a->equals("a"));
  // Cutting to 0 leaves empty text, not missing text, so the result differs from new String() when
  // compared as an Object.
  sb.setLength(0);
  SP empty(sb.toString());
  EXPECT_TRUE(empty->hasText());
  SP none(new String());
  EXPECT_FALSE(empty->equals(static_cast<Object*>(none.get())));
  StringBuffer fromString(new String("start"));
  EXPECT_EQ(5, fromString.length());
}

TEST(StringBuffer, CStringReportsOverflowWithTerminatedBuffer) {
  StringBuffer sb;
  sb.append(std::string(300, 'p').c_str());
  char buf[256];
  // The fill rules out a leftover 0 byte as the reason the check on buf[0] passes.
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_FALSE(sb.getCString(buf, sizeof buf));
  EXPECT_EQ('\0', buf[0]);  // never an unterminated buffer
  // 255 bytes plus the terminator fill the 256-byte buffer exactly.
  sb.setLength(255);
  EXPECT_TRUE(sb.getCString(buf, sizeof buf));
  EXPECT_EQ(255u, std::strlen(buf));
  sb.setLength(254);
  sb.append(u'\u00e9');  // two bytes: 256 + NUL does not fit
  EXPECT_FALSE(sb.getCString(buf, sizeof buf));
  EXPECT_EQ('\0', buf[0]);

  SP path(new String(std::string(256, 'q').c_str()));
  std::memset(buf, 'Z', sizeof buf);
  EXPECT_FALSE(path->getCString(buf, sizeof buf));
  EXPECT_EQ('\0', buf[0]);
  SP lone(String::fromUtf16(std::u16string(1, u'\xd800')));
  EXPECT_FALSE(lone->getCString(buf, sizeof buf));  // cannot be encoded
  SP ok(String::fromUtf8("caf\xc3\xa9"));
  EXPECT_TRUE(ok->getCString(buf, sizeof buf));
  EXPECT_STREQ("caf\xc3\xa9", buf);
}
