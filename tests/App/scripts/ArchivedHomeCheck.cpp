// Checks the online layer's files a zibs run left in a home folder:
//   archived_home_check HOME SESSIONS
// "mtxprods" holds exactly four entries (the fourth: granted, unfinished transactions), the user record keeps the end of SESSIONS
// distinct sessions (event 20000) and nothing named like a password; both switch files
// are archives of one switch entry or of none. Failures go to stderr; status 1.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "App/CoreUserInfo.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"

namespace {

int failures = 0;

void fail(const std::string& what) {
  std::fprintf(stderr, "archived_home_check: %s\n", what.c_str());
  ++failures;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void checkSwitchFile(const std::string& path) {
  auto bytes = host::readWholeFile(path);
  if (!bytes) return fail(path + " is missing");
  auto archived = host::unarchiveData(*bytes);
  if (!archived) return fail(path + " is not an archive");
  const auto& root = archived->root;
  if (!root.is_null() && !(root.is_object() && root.contains("data")))
    fail(path + " holds neither a switch entry nor none: " + root.dump());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: archived_home_check HOME SESSIONS\n");
    return 2;
  }
  const std::string home = argv[1];
  const size_t sessions = static_cast<size_t>(std::atoi(argv[2]));

  auto bytes = host::readWholeFile(home + "/Documents/mtxprods");
  if (!bytes) {
    fail("Documents/mtxprods is missing");
  } else if (auto archived = host::unarchiveData(*bytes); !archived) {
    fail("Documents/mtxprods is not an archive");
  } else {
    const auto& root = archived->root;
    if (!root.is_array() || root.size() != 4) fail("mtxprods root is not four entries: " + root.dump().substr(0, 200));
    for (const char* secret : {"passcode", "password"})
      if (lower(*bytes).find(secret) != std::string::npos) fail(std::string("mtxprods names a ") + secret);
    if (root.is_array() && !root.empty()) {
      const auto user = CoreUserInfo::decode(root[0]);
      std::set<std::string> ended;
      for (const auto& item : user->m_TrackingData.items())
        if (item.key().rfind("20000-1-", 0) == 0) ended.insert(item.key().substr(8));
      if (ended.size() != sessions)
        fail("the user record keeps the end of " + std::to_string(ended.size()) + " sessions, not " +
             std::to_string(sessions));
    }
  }
  checkSwitchFile(home + "/Caches/UseUdid");
  checkSwitchFile(home + "/Caches/UseMacAddress");
  return failures == 0 ? 0 : 1;
}
