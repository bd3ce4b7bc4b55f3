/*
 * Turns the registration form's raw values into decisions, using nothing but the arguments, so the
 * functions keep no state and can be called in any order. One group prepares the terms line and
 * sorts legal documents, either by the version string a fetched document carries or by the address
 * of a tapped link. Another maps a service error code to an alert text and a funnel label through
 * one table. Input that matches no rule still gets a defined answer: the licence, no document, or
 * a refusal without a text key.
 */
#include "online/account/RegistrationRules.h"

#include "KORVAUI/KorvaTextKeys.h"

std::string ConvertTermsMarkup(const std::string& text) {
  std::string out = text;
  size_t open = out.find('@');
  while (open != std::string::npos) {
    // A pair is replaced only once its closing "@" is found, and the search then resumes after it.
    // "@b@x@/b@" pairs positions 0 and 2, then 4 and 7, giving "<b>x</b>".
    const size_t close = out.find('@', open + 1);
    if (close == std::string::npos) break;
    out[open] = '<';
    out[close] = '>';
    open = out.find('@', close + 1);
  }
  return out;
}

TermsVersionParts SplitTermsVersion(const std::string& version) {
  TermsVersionParts parts;
  std::string* fields[] = {&parts.kind, &parts.country, &parts.language};
  size_t start = 0;
  for (std::string* field : fields) {
    if (start > version.size()) break;
    // For "webterms/US/en" the first slash is at 8, so kind takes 8 characters and country starts
    // at 9. A trailing slash leaves start equal to the size, which substr accepts and answers with
    // an empty part. Text after a third slash is dropped.
    const size_t slash = version.find('/', start);
    *field = version.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

LegalDocument LegalDocumentOfVersion(const std::string& version) {
  const std::string kind = SplitTermsVersion(version).kind;
  if (kind == "termsandconditions" || kind == "webterms") return LegalDocument::Terms;
  if (kind == "webprivacy") return LegalDocument::Privacy;
  return LegalDocument::License;
}

const char* LegalDocumentRequestWord(LegalDocument document) {
  switch (document) {
    case LegalDocument::Terms: return "tos";
    case LegalDocument::Privacy: return "privacy";
    case LegalDocument::License: return "license";
  }
  // Reached only by a value outside the enumeration.
  return "license";
}

std::optional<LegalDocument> LegalDocumentOfLink(const std::string& address) {
  if (address.find("http://privacy/") != std::string::npos) return LegalDocument::Privacy;
  if (address.find("http://tos/") != std::string::npos) return LegalDocument::Terms;
  if (address.find("http://eula/") != std::string::npos) return LegalDocument::License;
  return std::nullopt;
}

RegistrationRefusal RegistrationRefusalOfCode(int errorCode) {
  using namespace RegistrationFunnelLabel;
  using namespace KorvaText;
  struct Entry {
    int code;
    int key;
    const char* label;
  };
  // Codes are matched exactly, so the order of rows doesn't matter while each code appears once.
  // Several codes may share a text. An empty label can also belong to a known code, such as
  // -20056, which still has its own alert text.
  static constexpr Entry kTable[] = {
      {-20090, KORVA_ERROR_TOO_MANY_ATTEMPTS, kTooManyAttempts},
      {-20086, KORVA_ERROR_REAL_NAME_TOO_LONG, ""},
      {-20069, KORVA_ERROR_TOS_TOO_LONG_STR, kTOSNotAccepted},
      {-20068, KORVA_ERROR_MUST_AGREE_TOS_AND_PP_STR, kTOSNotAccepted},
      {-20067, KORVA_ERROR_YOU_DO_NOT_MEET_AGE_REQ_STR, kInvalidDOB},
      {-20066, KORVA_ERROR_YOU_DO_NOT_MEET_AGE_REQ_STR, kInvalidDOB},
      {-20065, KORVA_ERROR_DATE_OF_BIRTH_INVALID_STR, kInvalidDOB},
      {-20064, KORVA_ERROR_DATE_OF_BIRTH_REQUIRED_STR, kInvalidDOB},
      {-20063, KORVA_ERROR_DUPLICATE_PASSWORDS_AND_COMBOS_STR, kInvalidPassword},
      {-20062, KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR, kInvalidPassword},
      {-20061, KORVA_ERROR_PASSWORD_INVALID_STR, kInvalidPassword},
      {-20060, KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, kInvalidPassword},
      {-20059, KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, kInvalidPassword},
      {-20058, KORVA_ERROR_PASSWORD_REQUIRED_STR, kInvalidPassword},
      {-20056, KORVA_ERROR_EMAIL_ALREADY_EXISTS_STR, ""},
      {-20055, KORVA_ERROR_EMAIL_REQUIRED_STR, kInvalidUserID},
      {-20054, KORVA_ERROR_DOMAIN_INVALID_STR, kInvalidUserID},
      {-20053, KORVA_ERROR_ENTER_VALID_EMAIL_STR, kInvalidUserID},
      {-20052, KORVA_ERROR_USERNAME_NOT_ALLOWED_STR, kInvalidUserID},
      {-20051, KORVA_ERROR_USERNAME_RESTRICTIONS_STR, kInvalidUserID},
      {-20050, KORVA_ERROR_USERNAME_RESTRICTIONS_STR, kInvalidUserID},
      {-20049, KORVA_ERROR_USERNAME_NOT_AVAILABLE_STR, kInvalidUserID},
      {-20048, KORVA_ERROR_PASSWORD_REQUIRED_STR, kInvalidUserID},
      {-20045, KORVA_ERROR_EMAIL_FORMAT_INVALID_STR, kInvalidUserID},
      {-20043, KORVA_ERROR_DATE_OF_BIRTH_INVALID_STR, kInvalidUserID},
  };
  for (const Entry& entry : kTable)
    if (entry.code == errorCode) return {entry.key, entry.label};
  // The missing key, rather than a special number, sends the caller to the generic network alert.
  return {std::nullopt, ""};
}
