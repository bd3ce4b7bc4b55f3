#pragma once
// The registration form's rules that need no screen: the terms line's "@" markup, the
// legal documents' versions and link markers, the birth date derived from an age, the
// funnel labels of failed registrations and the service's refusal codes.
#include <optional>
#include <string>

// The terms line writes its HTML tags between "@" characters: the first "@" of each pair
// becomes "<", the second ">". A last "@" without its partner stays as it is, so an odd
// count never opens a tag that swallows the rest of the line.
std::string ConvertTermsMarkup(const std::string& text);

// A document version "kind/country/language"; parts the version lacks are empty.
struct TermsVersionParts {
  std::string kind;
  std::string country;
  std::string language;
};
TermsVersionParts SplitTermsVersion(const std::string& version);

enum class LegalDocument { Terms, Privacy, License };
// The document a version names by its first part: "termsandconditions" or "webterms" the
// terms of service, "webprivacy" the privacy policy, anything else the licence.
LegalDocument LegalDocumentOfVersion(const std::string& version);
// The request word of a document: "tos", "privacy", "license".
const char* LegalDocumentRequestWord(LegalDocument document);
// The document a link of the terms line opens: its address holds "http://privacy/",
// "http://tos/" or "http://eula/" (searched in that order); none for any other address.
std::optional<LegalDocument> LegalDocumentOfLink(const std::string& address);

// The funnel labels of a failed registration.
namespace RegistrationFunnelLabel {
inline constexpr const char* kInvalidDOB = "Invalid DOB";
inline constexpr const char* kInvalidPassword = "Invalid Password";
inline constexpr const char* kTOSNotAccepted = "TOS not accepted";
inline constexpr const char* kInvalidUserID = "Invalid User ID";
inline constexpr const char* kTooManyAttempts = "Too many attempts";
}  // namespace RegistrationFunnelLabel

// The tracking events of the registration funnel.
inline constexpr int kRegistrationFailureEvent = 80036;
inline constexpr int kOptionalFieldFunnelEvent = 80035;

// What a refused registration means: the text key of its alert (none: the generic network
// alert) and its funnel label (empty for codes outside the table).
struct RegistrationRefusal {
  std::optional<int> textKey;
  std::string label;
};
RegistrationRefusal RegistrationRefusalOfCode(int errorCode);
