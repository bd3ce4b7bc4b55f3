// Texts the account screens take from the player and the service: the e-mail pattern, the
// full-name split, the character checks of user names, real names, passwords and ages,
// phone trimming and formatting, the terms line's "@" markup, document versions and link
// markers. Whatever the bytes: no crash, no address over 254 characters passes, a split
// name's parts are trimmed and the first holds no blank, the markup keeps the text's
// length and leaves at most one "@", a formatted phone number has the "(ddd) ddd-dddd"
// form, a trimmed one only digits and "-_()+".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KORVAUI/KORVA_Utilities.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationRules.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void checkPhone(const std::string& text) {
  const std::string trimmed = KORVA_Utilities::trimPhoneNumber(text);
  for (char c : trimmed)
    if (!isDigit(c) && std::string("-_()+").find(c) == std::string::npos) std::abort();
  (void)KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada(text);
  if (const auto formatted = KORVA_Utilities::formatPhoneNumber(text)) {
    if (formatted->size() != 14 || (*formatted)[0] != '(' || (*formatted)[4] != ')' || (*formatted)[5] != ' ' ||
        (*formatted)[9] != '-')
      std::abort();
  }
}

void checkEmailAndName(const std::string& text) {
  if (IsValidEmailAddress(text) && (text.size() > 254 || text.find('@') == std::string::npos)) std::abort();
  std::string first = "unset", last = "unset";
  if (SplitFullName(text, first, last)) {
    if (first.empty() || first.find(' ') != std::string::npos) std::abort();
    const std::string blanks = " \t\n\r\v\f";
    if (blanks.find(first.front()) != std::string::npos) std::abort();
    if (!last.empty() && blanks.find(last.back()) != std::string::npos) std::abort();
    if (text.find(first) == std::string::npos || text.find(last) == std::string::npos) std::abort();
  } else if (first != "unset" || last != "unset") {
    std::abort();
  }
}

void checkTerms(const std::string& text) {
  const std::string html = ConvertTermsMarkup(text);
  if (html.size() != text.size()) std::abort();
  if (std::count(html.begin(), html.end(), '@') > 1) std::abort();
  const TermsVersionParts parts = SplitTermsVersion(text);
  if (text.rfind(parts.kind, 0) != 0) std::abort();
  if (parts.kind.find('/') != std::string::npos || parts.country.find('/') != std::string::npos) std::abort();
  (void)LegalDocumentOfVersion(text);
  (void)LegalDocumentOfLink(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)KORVA_Utilities::isValidUsernameCharacters(text);
  (void)KORVA_Utilities::isValidRealnameCharacters(text);
  (void)KORVA_Utilities::isValidPasswordCharacters(text);
  (void)KORVA_Utilities::isValidAgeCharacters(text);
  checkEmailAndName(text);
  checkPhone(text);
  checkTerms(text);
  return 0;
}
