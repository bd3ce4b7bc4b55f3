// The account screens' free functions: the e-mail pattern, full names and opt-in countries.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "online/account/RegistrationController.h"

namespace {

bool isAsciiAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool isLowerAlnumOrHyphen(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool isAlnumOrHyphen(char c) { return isAsciiAlnum(c) || c == '-'; }
bool isAtomChar(char c) {
  return isAsciiAlnum(c) || std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// A label: a letter or digit, optionally a run of `middle` characters and a final letter or
// digit.
template <class Middle>
bool isLabel(std::string_view label, Middle middle) {
  if (label.empty() || !isAsciiAlnum(label.front()) || !isAsciiAlnum(label.back())) return false;
  for (size_t i = 1; i + 1 < label.size(); ++i)
    if (!middle(label[i])) return false;
  return true;
}

// Calls `part` on each piece of the text between dots; false as soon as one is refused.
template <class Part>
bool eachDotPart(std::string_view text, Part part) {
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    if (!part(piece, dot == std::string_view::npos)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

// The pattern of the account screens, matched in one pass over the text: a local part of
// atoms joined by single dots, "@", one or more domain labels each followed by a dot
// (upper case only at a label's ends), then the last label.
bool IsValidEmailAddress(const std::string& email) {
  // No address is longer; checked before anything looks at the characters.
  if (email.size() > 254) return false;
  const size_t at = email.find('@');
  if (at == std::string::npos) return false;
  const std::string_view local = std::string_view(email).substr(0, at);
  const std::string_view domain = std::string_view(email).substr(at + 1);
  const bool localOk = eachDotPart(local, [](std::string_view atom, bool) {
    return !atom.empty() && std::all_of(atom.begin(), atom.end(), isAtomChar);
  });
  if (!localOk || domain.find('.') == std::string_view::npos) return false;
  return eachDotPart(domain, [](std::string_view label, bool last) {
    return last ? isLabel(label, isAlnumOrHyphen) : isLabel(label, isLowerAlnumOrHyphen);
  });
}

bool SplitFullName(const std::string& fullName, std::string& firstName, std::string& lastName) {
  constexpr const char* kSpace = " \t\n\r\v\f";
  const size_t begin = fullName.find_first_not_of(kSpace);
  if (begin == std::string::npos) return false;
  const size_t end = fullName.find_last_not_of(kSpace);
  const std::string name = fullName.substr(begin, end - begin + 1);
  const size_t blank = name.find(' ');
  if (blank == std::string::npos) {
    firstName = name;
    lastName.clear();
  } else {
    firstName = name.substr(0, blank);
    lastName = name.substr(blank + 1);
  }
  return true;
}

bool isDefaultOptInCountry(const std::string& countryCode) {
  static constexpr std::array<std::string_view, 31> kCountries = {
      "US", "MX", "CA", "PR", "AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI", "FR", "GR", "HU", "IE",
      "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", "UK", "GB"};
  std::string upper = countryCode;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return std::find(kCountries.begin(), kCountries.end(), upper) != kCountries.end();
}
