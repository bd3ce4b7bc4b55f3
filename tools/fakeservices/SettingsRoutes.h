#pragma once
// The identity service's answers to the profile settings screen: the default avatar gallery
// (gallery 31, six avatars whose pictures are served as PNG), the saves of the personal
// name, gender and mobile number, of the avatar, the password, the Facebook search and the
// news posting, and the news-posting settings as read. Saves are refused by what they carry
// (see the codes below) so one server answers both outcomes.
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

struct SettingsRoutesOptions {
  std::string accountId = "1001";
  // The Facebook search change answers "already mapped to another user".
  bool facebookAlreadyMapped = false;
};

// A name (first and last together) longer than this is refused as too long.
inline constexpr size_t kSettingsLongestFullName = 80;
inline constexpr int kSettingsNameTooLong = -20086;
inline constexpr int kSettingsFacebookAlreadyMapped = -20020;
// A mobile number beginning "(555) 000" is refused with this code.
inline constexpr int kSettingsMobileRefused = -20031;
// The password the service refuses.
inline constexpr const char* kSettingsRefusedPassword = "refused99";

void addSettingsRoutes(testsupport::FakeServer& server, const SettingsRoutesOptions& options = {});
// The names of the gallery's avatars in order; each picture is "/avatars/<name>.png".
std::vector<std::string> settingsGalleryAvatarNames();

}  // namespace fakeservices
