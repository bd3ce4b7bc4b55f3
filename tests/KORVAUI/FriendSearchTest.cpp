// The friend search: device contacts keyed by their first e-mail address, else their first
// phone number; the address book's access answer from another thread posted on the main
// loop; the user-name or e-mail search; Facebook not connected; Gmail failures; and,
// signed in, one notification after the search, the friend list and the sent invites.
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "KorvaTestSupport.h"
#include "host/addressbook/AddressBook.h"

namespace {

using nlohmann::json;
namespace ab = host::addressbook;

class FriendSearch : public korvatest::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    ab::resetForTesting();
  }
  void TearDown() override {
    ab::resetForTesting();
    DataLayerTest::TearDown();
  }
  static ab::Person person(std::optional<std::string> first, std::optional<std::string> last,
                           std::vector<std::string> emails, std::vector<std::string> phones) {
    return ab::Person{std::move(first), std::move(last), std::move(emails), std::move(phones), {}};
  }
  const KORVA_DataDictionary& searchResult(size_t index = 0) {
    const auto found = posted("DM_FRIENDS_SEARCH_RETRIEVED");
    if (found.size() <= index) throw std::runtime_error("no search notification");
    lastSearch = found[index];
    return result<KORVA_DataDictionary>(lastSearch, "fetchSearchFriendsResult:parameters:");
  }
  static std::vector<std::string> names(const KORVA_DataDictionary& d, const char* key) {
    std::vector<std::string> out;
    for (const auto& r : std::any_cast<const KORVA_SearchResultList&>(d.at(key)))
      out.push_back(r->mDisplayName.value_or("(none)"));
    return out;
  }
  host::Notification lastSearch;
};

TEST_F(FriendSearch, ContactsAreKeyedByTheirFirstAddressElseTheirFirstPhoneNumber) {
  ab::setAuthorizationStatus(ab::kAuthorizationAuthorized);
  ab::setPeople({
      person(std::nullopt, std::string("Moreau"), {}, {"555-0101"}),   // last name only
      person(std::nullopt, std::nullopt, {"noname@example.com"}, {}),  // listed by address
      person(std::nullopt, std::nullopt, {}, {"555-0102"}),            // listed by number
      person(std::string("Ann"), std::string("Lee"), {"ann@example.com", "ann2@example.com"}, {"555-0103"}),
      person(std::string("Bob"), std::nullopt, {""}, {"555-0104"}),    // empty first address
      person(std::string("Cid"), std::nullopt, {}, {"", "555-0105"}),  // empty first number: left out
      person(std::string("Dee"), std::nullopt, {}, {}),                // nothing to key by
  });
  dm().fetchSearchFriendsResult(0, json::object());
  // Addresses were found: their lookup is asked, nothing is reported yet.
  EXPECT_TRUE(posted("DM_FRIENDS_SEARCH_RETRIEVED").empty());
  ASSERT_TRUE(dm().contactsList);
  std::vector<std::string> keys = dm().contactsOrder;
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"555-0101", "555-0102", "555-0104", "ann@example.com",
                                            "noname@example.com"}));
  EXPECT_EQ((*dm().contactsList)["555-0101"]->mDisplayName, " Moreau");
  EXPECT_EQ((*dm().contactsList)["noname@example.com"]->mDisplayName, "noname@example.com");
  EXPECT_EQ((*dm().contactsList)["555-0102"]->mDisplayName, "555-0102");
  EXPECT_EQ((*dm().contactsList)["ann@example.com"]->mDisplayName, "Ann Lee");
  EXPECT_FALSE((*dm().contactsList)["ann@example.com"]->mMobileNo);

  // The lookup answers one registered user: that contact moves to the players, in place.
  SocialUser ann;
  ann.email = "ann@example.com";
  ann.username = "annie";
  ann.velmarId = "3003";
  ann.qzmobileUserId = "U33";
  ann.is_friend = 2;
  ann.avatar = std::make_shared<IdentityAvatar>();
  ann.avatar->imageUrl = "http://127.0.0.1/a.png";
  DataLayerEventCallback(238, requestFor(239), {{"registeredUsersData", json::array({ann.encode()})}});
  const auto& lists = searchResult();
  EXPECT_EQ(names(lists, "resultInKorva"), std::vector<std::string>{"annie"});
  EXPECT_EQ(names(lists, "resultNotInKorva"),
            (std::vector<std::string>{" Moreau", "555-0102", "Bob", "noname@example.com"}));
  const auto& annResult = (*dm().contactsList)["ann@example.com"];
  EXPECT_EQ(annResult->mFriendStatus, KORVA_SocialUserSearchResult::kFriend);
  EXPECT_EQ(annResult->mVelmarId, "3003");
  EXPECT_EQ(annResult->mPictureUrl, "http://127.0.0.1/a.png");
}

TEST_F(FriendSearch, WithoutAnyAddressTheContactsAreReportedAtOnceInTheirOrder) {
  ab::setAuthorizationStatus(ab::kAuthorizationAuthorized);
  ab::setPeople({person(std::string("Zoe"), std::nullopt, {}, {"1"}),
                 person(std::string("Al"), std::nullopt, {}, {"2"})});
  dm().fetchSearchFriendsResult(0, json::object());
  const auto& lists = searchResult();
  EXPECT_EQ(names(lists, "resultNotInKorva"), (std::vector<std::string>{"Al", "Zoe"}));
  EXPECT_TRUE(names(lists, "resultInKorva").empty());
}

TEST_F(FriendSearch, AccessNotYetDeterminedIsAnsweredOnAnotherThreadAndPostedOnTheMainLoop) {
  for (bool grant : {true, false}) {
    SCOPED_TRACE(grant ? "granted" : "refused");
    ab::resetForTesting();
    notifications.clear();
    ab::setAccessAnswer(grant);
    ab::setPeople({person(std::string("Ann"), std::nullopt, {}, {"555"})});
    dm().fetchSearchFriendsResult(0, json::object());
    ab::waitForAccessAnswers();
    // The answer is on the main loop's queue, not handled on the answering thread.
    EXPECT_TRUE(posted("DM_FRIENDS_SEARCH_RETRIEVED").empty());
    advanceMs(1);
    const auto& lists = searchResult();
    EXPECT_EQ(names(lists, "resultNotInKorva").size(), grant ? 1u : 0u);
  }
}

TEST_F(FriendSearch, AnAddressBookThatCannotBeCreatedReportsTwoEmptyLists) {
  ab::setCreationFails(true);
  dm().fetchSearchFriendsResult(0, json::object());
  const auto& lists = searchResult();
  EXPECT_TRUE(names(lists, "resultInKorva").empty());
  EXPECT_TRUE(names(lists, "resultNotInKorva").empty());
  EXPECT_TRUE(dm().mCalls.empty());  // the search is not left pending
}

TEST_F(FriendSearch, TheOwnNetworkIsSearchedByAddressOrByName) {
  struct Case {
    json parameters;
    int errorEvent;
  } cases[] = {
      {{{"username", "ann@example.com"}}, 239}, {{{"username", "annie"}}, 201}, {json::object(), 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.dump());
    dm().requestIdCallbacks.clear();
    dm().fetchSearchFriendsResult(1, c.parameters);
    ASSERT_EQ(dm().requestIdCallbacks.size(), 1u);
    EXPECT_EQ(dm().requestIdCallbacks.begin()->second, std::to_string(c.errorEvent));
  }
  // The current user found by the search is marked as such; results come sorted.
  dm().cancelAllPendingNetworkRequests();
  const SocialUser me = signIn();
  notifications.clear();
  dm().fetchSearchFriendsResult(1, {{"username", "a"}});
  SocialUser self = me, other;
  self.username = "zed";
  self.is_friend = 1;
  other.username = "Amy";
  other.velmarId = "4004";
  other.is_friend = 1;
  DataLayerEventCallback(200, requestFor(201), {{"userInfo", json::array({self.encode(), other.encode()})}});
  DataLayerEventCallback(104, requestFor(103), {{"friendsList", json::array()}});
  EXPECT_TRUE(posted("DM_FRIENDS_SEARCH_RETRIEVED").empty());  // the sent invites are still out
  DataLayerEventCallback(174, requestFor(175), {{"invitations", json::array()}});
  const auto& lists = searchResult();
  const auto& in = std::any_cast<const KORVA_SearchResultList&>(lists.at("resultInKorva"));
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0]->mDisplayName, "Amy");
  EXPECT_EQ(in[0]->mFriendStatus, KORVA_SocialUserSearchResult::kCanAdd);
  EXPECT_EQ(in[1]->mFriendStatus, KORVA_SocialUserSearchResult::kCurrentUser);
  EXPECT_TRUE(lastSearch.hasObject("fetchMyFriends"));
  EXPECT_TRUE(lastSearch.hasObject("fetchSentInvites"));
}

TEST_F(FriendSearch, FacebookNotConnectedStartsTheSignInAndGmailFailuresAreTold) {
  dm().fetchSearchFriendsResult(2, json::object());
  EXPECT_GE(requestFor(69), 0);  // the sign-in, whose answer does not complete the search
  DataLayerEventCallback(69, requestFor(69), nullptr);
  EXPECT_TRUE(posted("DM_FRIENDS_SEARCH_RETRIEVED").empty());

  dm().cancelAllPendingNetworkRequests();
  dm().fetchSearchFriendsResult(3, {{"username", "ann"}, {"password", "pw"}});
  const int gmail = requestFor(241);
  ASSERT_GE(gmail, 0);
  DataLayerEventCallback(241, gmail, {{"errorCode", "401"}});
  const auto& lists = searchResult();
  EXPECT_EQ(std::any_cast<std::string>(lists.at("googleContactsError")), "YES");

  // Facebook friends and Gmail contacts: a user record puts them among the players.
  SocialUser friendUser;
  friendUser.is_friend = 2;
  const json friends =
      json::array({{{"full_name", "Fay"}, {"facebookId", "f1"}, {"socialUser", friendUser.encode()}},
                   {{"full_name", "Gus"}, {"facebookId", "f2"}}});
  dm().fetchSearchFriendsResult(2, json::object());
  DataLayerEventCallback(79, 950, {{"friendsList", friends}});
  const auto& fb = searchResult(1);
  const auto& in = std::any_cast<const KORVA_SearchResultList&>(fb.at("resultInKorva"));
  const auto& out = std::any_cast<const KORVA_SearchResultList&>(fb.at("resultNotInKorva"));
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0]->mFriendStatus, KORVA_SocialUserSearchResult::kFriend);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->mFriendStatus, KORVA_SocialUserSearchResult::kCanInvite);
  EXPECT_EQ(out[0]->mFacebookId, "f2");
}

// Every answer a search can get ends it with one notification: Gmail contacts split by
// whether they have an account, named by their title else their address and sorted; the
// lookup failures of each network report neither list; an answer without its dictionary
// reports nothing and leaves the search waiting.
TEST_F(FriendSearch, EachAnswerOrFailureEndsTheSearchWithItsLists) {
  SocialUser player;
  player.username = "amy";
  player.velmarId = "4004";
  player.is_friend = 1;
  const json contacts = json::array(
      {{{"title", ""}, {"email", "zed@example.com"}},
       {{"title", "Bea"}, {"email", "bea@example.com"}, {"mobileNumber", "0612"}, {"profileIcon", "http://127.0.0.1/b.png"}},
       {{"title", "amy"}, {"email", "amy@example.com"}, {"socialUser", player.encode()}}});
  const struct Row {
    const char* name;
    int event;
    json data;
    bool reports;
    std::vector<std::string> in, notIn;  // empty with no list under the key
    bool lists;
  } rows[] = {
      {"Gmail contacts", 240, {{"contactsList", contacts}}, true, {"amy"}, {"Bea", "zed@example.com"}, true},
      {"Gmail contacts, none", 240, {{"contactsList", json::array()}}, true, {}, {}, true},
      {"Facebook friends failed", 80, nullptr, true, {}, {}, false},
      {"name search failed", 201, nullptr, true, {}, {}, false},
      {"address lookup failed", 239, nullptr, true, {}, {}, false},
      {"Gmail contacts without their dictionary", 240, nullptr, false, {}, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dm().cancelAllPendingNetworkRequests();
    dm().mCalls.clear();
    notifications.clear();
    dm().fetchSearchFriendsResult(1, {{"username", "a"}});
    DataLayerEventCallback(row.event, 990, row.data);
    ASSERT_EQ(posted("DM_FRIENDS_SEARCH_RETRIEVED").size(), row.reports ? 1u : 0u);
    EXPECT_EQ(dm().mCalls.empty(), row.reports) << "a search is pending exactly while unanswered";
    if (!row.reports) continue;
    const auto& lists = searchResult();
    EXPECT_EQ(lists.count("resultInKorva"), row.lists ? 1u : 0u);
    EXPECT_EQ(lists.count("resultNotInKorva"), row.lists ? 1u : 0u);
    EXPECT_FALSE(lists.count("googleContactsError"));
    if (!row.lists) continue;
    EXPECT_EQ(names(lists, "resultInKorva"), row.in);
    EXPECT_EQ(names(lists, "resultNotInKorva"), row.notIn);
  }
  // The contact's details travel with it; one without an account can be invited, the
  // player's status follows its record.
  dm().mCalls.clear();
  notifications.clear();
  dm().fetchSearchFriendsResult(1, {{"username", "a"}});
  DataLayerEventCallback(240, 991, {{"contactsList", contacts}});
  const auto& lists = searchResult();
  const auto& notIn = std::any_cast<const KORVA_SearchResultList&>(lists.at("resultNotInKorva"));
  const auto& in = std::any_cast<const KORVA_SearchResultList&>(lists.at("resultInKorva"));
  ASSERT_EQ(notIn.size(), 2u);
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(notIn[0]->mEmail, "bea@example.com");
  EXPECT_EQ(notIn[0]->mMobileNo, "0612");
  EXPECT_EQ(notIn[0]->mPictureUrl, "http://127.0.0.1/b.png");
  EXPECT_EQ(notIn[0]->mFriendStatus, KORVA_SocialUserSearchResult::kCanInvite);
  EXPECT_EQ(in[0]->mEmail, "amy@example.com");
  EXPECT_EQ(in[0]->mVelmarId, "4004");
  EXPECT_EQ(in[0]->mFriendStatus, KORVA_SocialUserSearchResult::kCanAdd);
}

}  // namespace
