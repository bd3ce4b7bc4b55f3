// The registration form's rules that need no screen: the terms line's markup, document
// versions and link markers, the birth date in the local zone and the refusal codes' meanings.
#include <gtest/gtest.h>

#include "KORVAUI/KorvaTextKeys.h"
#include "host/foundation/DateFormat.h"
#include "online/account/RegistrationRules.h"
#include "online/account/RegistrationViewController.h"

namespace {

// Each case runs a string through ConvertTermsMarkup, where the first "@" of a pair becomes "<"
// and the second ">". In the bold case the first four of the five signs make two tags and the
// fifth, in "me@home", is left as text. "@@" shows that an empty pair still turns into "<>".
TEST(RegistrationRules, TermsMarkupTurnsAtPairsIntoTags) {
  const struct {
    const char* text;
    const char* html;
  } cases[] = {
      {"I agree to the @a href=\"http://tos/\"@terms@/a@", "I agree to the <a href=\"http://tos/\">terms</a>"},
      {"no markup", "no markup"},
      {"@@", "<>"},
      {"", ""},
      // A last "@" without its partner stays: no tag is opened that would hide the rest.
      {"@b@bold@/b@ mail me@home", "<b>bold</b> mail me@home"},
      {"@", "@"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertTermsMarkup(c.text), c.html) << c.text;
}

// SplitTermsVersion cuts at "/" and keeps the first three parts, so "webterms/FR/fr/extra" drops
// "extra". The parts are not checked: "webprivacy/3" yields the country "3". The document follows
// from the kind, and a kind that is neither a terms nor a privacy one, the empty one included,
// counts as License.
TEST(RegistrationRules, VersionPartsAndDocumentsAndLinks) {
  const struct {
    const char* version;
    const char *kind, *country, *language;
    LegalDocument document;
  } versions[] = {
      {"termsandconditions/US/en", "termsandconditions", "US", "en", LegalDocument::Terms},
      {"webterms/FR/fr/extra", "webterms", "FR", "fr", LegalDocument::Terms},
      // Fewer than three parts: the missing ones are empty, never read past the end.
      {"webterms/GB", "webterms", "GB", "", LegalDocument::Terms},
      {"termsandconditions", "termsandconditions", "", "", LegalDocument::Terms},
      {"webprivacy/3", "webprivacy", "3", "", LegalDocument::Privacy},
      {"eula/US/en", "eula", "US", "en", LegalDocument::License},
      {"", "", "", "", LegalDocument::License},
      {"//", "", "", "", LegalDocument::License},
  };
  for (const auto& v : versions) {
    const TermsVersionParts parts = SplitTermsVersion(v.version);
    EXPECT_EQ(parts.kind, v.kind) << v.version;
    EXPECT_EQ(parts.country, v.country) << v.version;
    EXPECT_EQ(parts.language, v.language) << v.version;
    // This takes the whole version string, not the kind split off above, so both functions have to
    // agree on where the kind ends.
    EXPECT_EQ(LegalDocumentOfVersion(v.version), v.document) << v.version;
  }

  EXPECT_EQ(LegalDocumentOfLink("http://tos/"), LegalDocument::Terms);
  EXPECT_EQ(LegalDocumentOfLink("http://eula/"), LegalDocument::License);
  // Privacy is looked for first.
  EXPECT_EQ(LegalDocumentOfLink("http://tos/?next=http://privacy/"), LegalDocument::Privacy);
  // The word "tos" in a path is not enough. Without one of the marker addresses there is no
  // document, which lets the caller treat the link as an ordinary one.
  EXPECT_EQ(LegalDocumentOfLink("https://example.test/tos"), std::nullopt);
  EXPECT_EQ(LegalDocumentOfLink("about:blank"), std::nullopt);
  // These words are what a document request carries, and they differ from the version kinds and
  // partly from the link markers: License is asked for as "license" though its link says "eula".
  EXPECT_STREQ(LegalDocumentRequestWord(LegalDocument::Terms), "tos");
  EXPECT_STREQ(LegalDocumentRequestWord(LegalDocument::Privacy), "privacy");
  EXPECT_STREQ(LegalDocumentRequestWord(LegalDocument::License), "license");
}

// The time zone belongs to the whole process, so the fixture remembers the one it found and puts
// it back after each test. Otherwise later tests would compute their dates in New York.
class BirthDate : public ::testing::Test {
 protected:
  void TearDown() override { host::setProcessTimeZone(previous); }
  // The initialiser both switches to the empty zone and keeps the value TearDown hands back, so
  // the switch is done before a test body runs.
  std::string previous = host::setProcessTimeZone("");
};

TEST_F(BirthDate, FollowsTheLocalDate) {
  // The same instant is used twice and only the zone changes. In New York it falls on 2025-12-31;
  // 13 years back is 2012-12-31, and one more day gives 2012-12-30.
  host::setProcessTimeZone("America/New_York");
  // 02:00 UTC on 1 January is still 31 December in New York.
  EXPECT_EQ(RegistrationBirthDateForAge(13, 1767232800000LL), "2012-12-30");
  host::setProcessTimeZone("");
  // Here the date is already 2026-01-01, so 13 years and a day back is 2012-12-31.
  EXPECT_EQ(RegistrationBirthDateForAge(13, 1767232800000LL), "2012-12-31");
}

// Text and label are looked up independently: -20086 has a text but no label, and -20048 pairs a
// password text with the user name label. -20057 lies between known codes and still has neither,
// so a range test could not replace the single codes.
TEST(RegistrationRules, RefusalCodesGiveTheirTextAndLabel) {
  using namespace KorvaText;
  const struct {
    int code;
    // Empty when the code has no text of its own.
    std::optional<int> key;
    const char* label;
  } cases[] = {
      {-20090, KORVA_ERROR_TOO_MANY_ATTEMPTS, "Too many attempts"},
      {-20086, KORVA_ERROR_REAL_NAME_TOO_LONG, ""},
      {-20069, KORVA_ERROR_TOS_TOO_LONG_STR, "TOS not accepted"},
      {-20068, KORVA_ERROR_MUST_AGREE_TOS_AND_PP_STR, "TOS not accepted"},
      {-20067, KORVA_ERROR_YOU_DO_NOT_MEET_AGE_REQ_STR, "Invalid DOB"},
      {-20066, KORVA_ERROR_YOU_DO_NOT_MEET_AGE_REQ_STR, "Invalid DOB"},
      {-20065, KORVA_ERROR_DATE_OF_BIRTH_INVALID_STR, "Invalid DOB"},
      {-20064, KORVA_ERROR_DATE_OF_BIRTH_REQUIRED_STR, "Invalid DOB"},
      {-20063, KORVA_ERROR_DUPLICATE_PASSWORDS_AND_COMBOS_STR, "Invalid Password"},
      {-20062, KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR, "Invalid Password"},
      {-20061, KORVA_ERROR_PASSWORD_INVALID_STR, "Invalid Password"},
      {-20060, KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, "Invalid Password"},
      {-20059, KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, "Invalid Password"},
      {-20058, KORVA_ERROR_PASSWORD_REQUIRED_STR, "Invalid Password"},
      {-20056, KORVA_ERROR_EMAIL_ALREADY_EXISTS_STR, ""},
      {-20055, KORVA_ERROR_EMAIL_REQUIRED_STR, "Invalid User ID"},
      {-20054, KORVA_ERROR_DOMAIN_INVALID_STR, "Invalid User ID"},
      {-20053, KORVA_ERROR_ENTER_VALID_EMAIL_STR, "Invalid User ID"},
      {-20052, KORVA_ERROR_USERNAME_NOT_ALLOWED_STR, "Invalid User ID"},
      {-20051, KORVA_ERROR_USERNAME_RESTRICTIONS_STR, "Invalid User ID"},
      {-20050, KORVA_ERROR_USERNAME_RESTRICTIONS_STR, "Invalid User ID"},
      {-20049, KORVA_ERROR_USERNAME_NOT_AVAILABLE_STR, "Invalid User ID"},
      {-20048, KORVA_ERROR_PASSWORD_REQUIRED_STR, "Invalid User ID"},
      {-20045, KORVA_ERROR_EMAIL_FORMAT_INVALID_STR, "Invalid User ID"},
      {-20043, KORVA_ERROR_DATE_OF_BIRTH_INVALID_STR, "Invalid User ID"},
      {-20057, std::nullopt, ""},
      {-1, std::nullopt, ""},
      {0, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const RegistrationRefusal refusal = RegistrationRefusalOfCode(c.code);
    EXPECT_EQ(refusal.textKey, c.key) << c.code;
    EXPECT_EQ(refusal.label, c.label) << c.code;
  }
}

}  // namespace
