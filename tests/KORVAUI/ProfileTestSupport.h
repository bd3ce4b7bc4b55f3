#pragma once
// The profile screens' tests: the data layer on a started core, the bundle's overlay files
// in English, a signed-in user, and the profile batch answered through the data manager's
// completion entry as the server would answer it.
#include <any>
#include <memory>
#include <vector>

#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KorvaTestSupport.h"
#include "host/foundation/Directories.h"
#include "online/social/PictureImageCache.h"

namespace korvatest {

class ProfileDataTest : public DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
    KORVA_StringManager::getSharedInstance().setLanguage(2);
    ResetLoggedServerEventsForTesting();
    self = signIn();
  }
  void TearDown() override {
    SetExternalURLCanOpen({});
    SetExternalURLOpener(nullptr);
    PictureImageCache::destroyInstance();
    host::setDirectoryRoots(previous);
    DataLayerTest::TearDown();
  }
  // The profile as the server gives it: the user with these fields set.
  static std::shared_ptr<KORVA_MyProfile> serverProfile(const SocialUser& user) {
    auto p = std::make_shared<KORVA_MyProfile>(user);
    p->username = user.username;
    p->gender = user.gender;
    p->email = user.email;
    p->mobileNumber = user.mobileNumber;
    p->lastLogin = user.lastLogin;
    p->is_friend = user.is_friend;
    return p;
  }
  // The profile batch's answers: the profile and owned games, the rest empty.
  void profileArrives(const SocialUser& user, const std::vector<GameInfo>& games) {
    dm().handleDataLayerCallCompleted("DL_USER_PROFILE_RETRIEVED", serverProfile(user));
    dm().handleDataLayerCallCompleted("DL_OWNED_GAMES_RETRIEVED", games);
    for (const char* name : {"DL_AVATAR_GALLERY_RETRIEVED", "DL_PROFILE_PRIVACY_RETRIEVED",
                             "DL_EMAIL_DISCOVERABLE_RETRIEVED", "DL_FACEBOOK_DISCOVERABLE_RETRIEVED",
                             "DL_NEWS_AUTOPOST_RETRIEVED"})
      dm().handleDataLayerCallCompleted(name, std::any());
  }

  host::DirectoryRoots previous;
  SocialUser self;
};

}  // namespace korvatest
