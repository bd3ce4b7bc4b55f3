/*
 * Checks what the module's parser makes of server replies: which event number it raises and what
 * data the event carries. Most tests hand a reply straight to parseResponse through parse and read
 * the one event it raises. The last test sends real requests to the fake server, so the same
 * parser is reached through the core, and waits for the event. Both ways collect events in parsed,
 * which is why captureParser has to run before a reply is parsed and why the list is cleared
 * between replies. One test skips events and calls ParseAvatarElement on a small document of its
 * own.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "IdentityTestSupport.h"
#include "online/social/IdentityRecords.h"

namespace {
using identitytest::IdentityTest;
using identitytest::ReplyFixture;
using identitytest::XmlReply;
using nlohmann::json;

class IdentityReplies : public IdentityTest {
 protected:
  // The parser's one event for a reply given to the module directly.
  identitytest::SeenEvent parse(int state, const json& reply) {
    // An event left over from an earlier call would spoil the count below. Nothing is awaited
    // here, so the event has to be raised before parseResponse returns.
    parsed.clear();
    IdentityModuleGetModule()->parseResponse(9, state, reply);
    EXPECT_EQ(parsed.size(), 1u) << state;
    return parsed.empty() ? identitytest::SeenEvent{-1, -1, nullptr} : parsed.front();
  }
  // Wraps text as the parser gets a body that was not read as JSON: the text and its length in
  // bytes, so "" gives a "dataSize" of 0.
  static json data(const std::string& text) { return {{"data", text}, {"dataSize", text.size()}}; }
};

// JSON replies: done for 0 or no code, 111 from -1 to -9999, the error event below that or
// with a non-zero "error". Several states name their error event first.
TEST_F(IdentityReplies, JsonResultCodeBandsChooseTheEvent) {
  captureParser();
  struct Row {
    int state, done, error;
  };
  // The two numbers can't be derived from each other: state 0 has its error event one above the
  // done event, state 1 one below. States 0, 7, 52 and 99 share 190 and 191, so a state with no
  // pair of its own, such as 99, is expected to fall back to them.
  const Row rows[] = {{0, 190, 191},   {1, 169, 168},   {2, 296, 297},   {3, 270, 271},   {4, 114, 115},
                      {5, 193, 192},   {6, 196, 197},   {7, 190, 191},   {8, 171, 170},   {9, 200, 201},
                      {10, 259, 258},  {11, 195, 194},  {12, 261, 260},  {15, 207, 206},  {17, 257, 256},
                      {18, 278, 279},  {20, 263, 262},  {21, 203, 202},  {22, 205, 204},  {33, 222, 223},
                      {35, 226, 227},  {39, 246, 247},  {41, 234, 235},  {42, 236, 237},  {43, 238, 239},
                      {44, 248, 249},  {48, 198, 199},  {52, 190, 191},  {99, 190, 191}};
  // The replies are used by position, so the order in the fixture matters: 0 must give the done
  // event, 1 and 4 the event 111, 2 and 3 the state's error event.
  const json bands = json::parse(ReplyFixture("json-bands.json"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    EXPECT_EQ(parse(row.state, bands[0]).event, row.done);
    EXPECT_EQ(parse(row.state, bands[1]).event, 111);
    // Kept in a variable because two things are checked: the error event, and that the refused
    // reply is passed on unchanged as its data.
    const auto refused = parse(row.state, bands[2]);
    EXPECT_EQ(refused.event, row.error);
    EXPECT_EQ(refused.data, bands[2]);
    EXPECT_EQ(parse(row.state, bands[3]).event, row.error);
    // A reply with neither "resultCode" nor "data" says nothing: a server failure.
    EXPECT_EQ(parse(row.state, bands[4]).event, 111);
    // The two sides of the boundary: -9999 is the last code that gives 111 and -10000 the first
    // that gives the state's own error event.
    EXPECT_EQ(parse(row.state, json::object({{"resultCode", -9999}})).event, 111);
    EXPECT_EQ(parse(row.state, json::object({{"resultCode", -10000}})).event, row.error);
    // Neither JSON nor XML: a server failure whatever the server meant.
    EXPECT_EQ(parse(row.state, data("<html>ok</html>")).event, 111);
  }
  EXPECT_EQ(parse(8, nullptr).event, 111);  // no "resultCode", no "data"
  // Empty text still counts as "data" being there, so this is done (171), while the null reply
  // above has neither key and gives 111.
  EXPECT_EQ(parse(8, data("")).event, 171);
  EXPECT_EQ(parse(8, {{"data", 5}}).event, 171);  // "data" that is no text is ignored
}

// States whose replies don't follow the plain code bands, or whose data the parser builds itself
// instead of passing the reply on.
TEST_F(IdentityReplies, SpecialReplies) {
  captureParser();
  // By the bands, -20020 would be an error. State 34 takes it as an answer, raises 224 and
  // replaces the data: the code becomes the text "0", not a number. The neighbouring -20021 is
  // still an error, 225.
  auto optIn = parse(34, {{"resultCode", -20020}});
  EXPECT_EQ(optIn.event, 224);
  EXPECT_EQ(optIn.data, json({{"facebookOptin", "NOT_FETCHED"}, {"resultCode", "0"}}));
  EXPECT_EQ(parse(34, {{"resultCode", -20021}}).event, 225);

  // State 40 folds the two settings into one record under "status". "EVERYONE" decodes to
  // visibility 4 and "FRIENDS" to 1, while discoverable becomes a flag that is false for "NO_ONE".
  auto status = parse(40, {{"resultCode", 0}, {"showEmail", "EVERYONE"}, {"discoverableEmail", "NO_ONE"}});
  EXPECT_EQ(status.event, 178);
  const auto record = IdentityEmailOptInStatus::decode(status.data["status"]);
  EXPECT_EQ(record.visibility, 4);
  EXPECT_FALSE(record.discoverableByEmail);
  EXPECT_EQ(status.data["resultCode"], 0);
  // A failing code changes the event to 179, but the settings in the reply are still decoded into
  // "status".
  status = parse(40, {{"resultCode", -20001}, {"showEmail", "FRIENDS"}, {"discoverableEmail", "EVERYONE"}});
  EXPECT_EQ(status.event, 179);
  EXPECT_EQ(IdentityEmailOptInStatus::decode(status.data["status"]).visibility, 1);
  EXPECT_TRUE(IdentityEmailOptInStatus::decode(status.data["status"]).discoverableByEmail);

  // XML: an error code picks the error event; an upper-case prolog is still XML.
  auto failed = parse(23, data(ReplyFixture("state23-error.xml")));
  EXPECT_EQ(failed.event, 213);
  EXPECT_EQ(failed.data, json({{"error", 404}}));
  EXPECT_EQ(parse(23, data("<?xml version=\"1.0\"?><ok/>")).data, json({{"error", 0}}));
  EXPECT_EQ(parse(23, data("<?xml version=\"1.0\"?><ok/>")).event, 212);
  // Malformed XML reads as no document: only "error" 0, the done event.
  for (int state : {24, 27, 37, 49}) {
    // The text breaks off inside the closing tag of userId, after user 1 could be seen. The exact
    // comparison proves that no half-read list comes out, though states 27, 37 and 49 do add a
    // list for a whole document.
    auto broken = parse(state, data("<?xml version=\"1.0\"?><users><user><userId>1</use"));
    EXPECT_EQ(broken.data, json({{"error", 0}})) << state;
  }
  // State 47 uses a different key for each outcome: a failure carries "error", a success carries
  // "resultCode" 0 where state 23 has "error" 0.
  EXPECT_EQ(parse(47, data(ReplyFixture("state47.xml"))).data, json({{"error", 409}}));
  EXPECT_EQ(parse(47, data(ReplyFixture("state47.xml"))).event, 267);
  EXPECT_EQ(parse(47, data("<?xml version=\"1.0\"?><ok/>")).data, json({{"resultCode", 0}}));
  EXPECT_EQ(parse(47, data("<?xml version=\"1.0\"?><ok/>")).event, 266);
  // State 51 always has both lists.
  EXPECT_EQ(parse(51, data("<?xml version=\"1.0\"?><none/>")).data,
            json({{"error", 0}, {"users", json::array()}, {"userInfos", json::array()}}));
}

// Entities stay references and nothing outside the reply is read; oversized documents are
// refused unread.
TEST_F(IdentityReplies, XmlRepliesReadNothingOutsideThemselves) {
  captureParser();
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<r><visibility><result>&x;</result></visibility></r>";
  auto r = parse(46, data(external));
  EXPECT_EQ(r.event, 184);
  // The default value covers a missing "privacySetting", so the check holds whether the entity
  // leaves the field out or empty. The word "root" would be there if the password file had been
  // read in.
  EXPECT_EQ(r.data.value("privacySetting", std::string()).find("root"), std::string::npos);
  // Expanded in full, &c; is 8 * 8 * 10 = 640 characters, far above the bound of 100 checked
  // below.
  const std::string bomb =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r><result>&c;</result></r>";
  r = parse(46, data(bomb));
  EXPECT_LT(r.data.value("privacySetting", std::string()).size(), 100u);
  std::string huge = "<?xml version=\"1.0\"?><r>";
  // The padding alone fills the limit, so the tags push the document over it. The error code sits
  // at the very end: had the document been parsed, state 23 would have raised 213, not 111.
  huge += std::string(QZMTX_KORVAModule::kMaxXmlReplyBytes, ' ') + "<error code=\"5\"/></r>";
  r = parse(23, data(huge));
  EXPECT_EQ(r.event, 111);
}

TEST_F(IdentityReplies, ParseAvatarElementSplitsTheLink) {
  struct Row {
    const char* link;
    // An empty optional means the part was missing from the link, which differs from a part that
    // is there but empty.
    std::optional<std::string> small, medium, large;
  };
  // The link is cut at ";" into small, medium and large in that order, and a fourth part is
  // dropped. An empty link still sets the small one, to an empty string.
  const Row rows[] = {{"s", "s", std::nullopt, std::nullopt},
                      {"s;m", "s", "m", std::nullopt},
                      {"s;m;l", "s", "m", "l"},
                      {"s;m;l;x", "s", "m", "l"},
                      {"", "", std::nullopt, std::nullopt}};
  for (const Row& row : rows) {
    const std::string xml = std::string("<avatar><avatarId>4</avatarId><isRecent>Y</isRecent><link>") + row.link +
                            "</link></avatar>";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    const IdentityAvatar a = ParseAvatarElement(xmlDocGetRootElement(doc));
    // The tree is freed before the checks, so the record must hold its own copies and not point
    // into the document.
    xmlFreeDoc(doc);
    EXPECT_EQ(a.avatarId, 4);
    EXPECT_TRUE(a.isRecent);
    EXPECT_EQ(a.imageUrl, row.small) << row.link;
    EXPECT_EQ(a.imageUrlMedium, row.medium) << row.link;
    EXPECT_EQ(a.imageUrlLarge, row.large) << row.link;
    EXPECT_FALSE(a.typeName.has_value());
  }
  // xmlDocGetRootElement returns null for a document without a root, so a null element has to give
  // a default record, not a crash.
  EXPECT_EQ(ParseAvatarElement(nullptr).avatarId, 0);
}

// Each XML state's fixture, served by the fake server, through the core to the parser.
TEST_F(IdentityReplies, XmlRepliesFromTheServerBecomeRecords) {
  // The account id 1001 appears in several of the paths below, so signing in comes first.
  signIn(1001, "tok");
  captureParser();
  struct Row {
    int state;
    const char* path;
    std::function<int()> send;
    int event;
    std::function<void(const json&)> check;
  };
  // States 29 and 32 are queued by hand with their parameters, while the other rows go through the
  // module's public calls.
  const std::vector<Row> rows = {
      {27, "/friends/retrieveInvitation", [] { return IdentityModuleGetReceivedInvites(); }, 176,
       [](const json& r) {
         EXPECT_EQ(r["invitations"], json::parse(R"([{"userId":"5001","comment":"play with me"},
                                                    {"userId":"5002","comment":""}])"));
       }},
      {28, "/friends/user/1001/pendingfriends", [] { return IdentityModuleGetSentInvites(); }, 174,
       [](const json& r) { EXPECT_EQ(r["invitations"], json({"18446744073709551615", "6002"})); }},
      {29, "/friends/user/1001/friendscount",
       [] { return QueueModuleRequest(IdentityModuleGetModule()->moduleId, 29, {{"velmarId", 1001}}, -1); }, 214,
       [](const json& r) { EXPECT_EQ(r["totalFriendCount"], 17); }},
      {32, "/friends/user/1001/blockedfriendIds",
       [] { return QueueModuleRequest(IdentityModuleGetModule()->moduleId, 32, {{"velmarId", 1001}}, -1); }, 220,
       [](const json& r) { EXPECT_EQ(r["userIdsList"], json({"7001", "7002"})); }},
      {36, "/avatar/galleries/frontend", [] { return IdentityModuleGetFrontendGalleries("en"); }, 230,
       [](const json& r) {
         // ASSERT leaves just this lambda, but that is enough to keep the indexing below inside
         // the list.
         ASSERT_EQ(r["galleryList"].size(), 6u);
         const auto g = IdentityAvatarGallery::decode(r["galleryList"][0]);
         EXPECT_EQ(g.galleryId, 3);
         EXPECT_EQ(g.galleryName, "Animals");
         EXPECT_EQ(g.galleryText, "Furry");
         EXPECT_EQ(g.statusName, "ACTIVE");
         EXPECT_EQ(g.statusId, 1);
         EXPECT_EQ(g.lastUpdateTime, 1772546709.0);  // 2026-03-03 14:05:09 UTC
         const auto bare = IdentityAvatarGallery::decode(r["galleryList"][1]);
         EXPECT_FALSE(bare.galleryText.has_value());
         EXPECT_FALSE(bare.lastUpdateTime.has_value());
         // Zone names are read as the offsets they stand for; an unknown one leaves no date.
         const std::optional<double> zoned[] = {1772546709.0 + 8 * 3600, 1772546709.0 - 2 * 3600,
                                                1772546709.0 - 90 * 60, std::nullopt};
         // Entries 0 and 1 were checked above, so the zones start at entry 2. A clock time in a
         // zone eight hours behind UTC is 8 * 3600 seconds later in UTC, hence the plus; zones
         // ahead of UTC are subtracted.
         for (size_t i = 0; i < std::size(zoned); ++i)
           EXPECT_EQ(IdentityAvatarGallery::decode(r["galleryList"][i + 2]).lastUpdateTime, zoned[i]) << i;
       }},
      {37, "/avatar/gallery/3/avatars", [] { return IdentityModuleGetAvatarsByGalleryId(3, std::nullopt, std::nullopt); },
       232,
       [](const json& r) {
         ASSERT_EQ(r["avatarList"].size(), 2u);
         const auto a = IdentityAvatar::decode(r["avatarList"][0]);
         EXPECT_EQ(a.avatarId, 11);
         EXPECT_EQ(a.order, 2);
         EXPECT_TRUE(a.isRecent);
         EXPECT_EQ(a.typeName, "STOCK");
         EXPECT_EQ(a.typeId, 3);
         EXPECT_EQ(a.galleryId, 3);
         EXPECT_EQ(a.imageUrlLarge, "http://127.0.0.1/l.png");
         const auto b = IdentityAvatar::decode(r["avatarList"][1]);
         EXPECT_EQ(b.imageUrlMedium, "http://127.0.0.1/m2.png");
         EXPECT_FALSE(b.imageUrlLarge.has_value());
       }},
      {38, "/avatar/user/1001;1002/avatars",
       [] { return IdentityModuleGetAvatarsByUserIds(std::vector<std::string>{"1001", "1002"}); }, 109,
       [](const json& r) {
         // Users without an avatar keep their place: the second entry has just its id and the
         // third is an empty object.
         ASSERT_EQ(r["userAvatars"].size(), 3u);
         EXPECT_EQ(r["userAvatars"][0]["velmarId"], "1001");
         EXPECT_EQ(IdentityAvatar::decode(r["userAvatars"][0]["avatar"]).avatarId, 11);
         EXPECT_EQ(r["userAvatars"][1], json({{"velmarId", "1002"}}));
         EXPECT_EQ(r["userAvatars"][2], json::object());
       }},
      {45, "/friends/user/1001/visibility/friend/9", [] { return IdentityModuleCheckProfileVisibility("9"); }, 264,
       [](const json& r) { EXPECT_EQ(r["profileVisible"], 1); }},
      {46, "/friends/user/1001/visibility", [] { return IdentityModuleGetProfilePrivacy(); }, 184,
       [](const json& r) { EXPECT_EQ(r["privacySetting"], "FriendsOnly"); }},
      {49, "/friends/user/1001/globalgroup/friendIds", [] { return IdentityModuleGetKorvaFriendIds(); }, 281,
       [](const json& r) {
         // Here ids are numbers, where states 28 and 32 give text. The first is the largest
         // unsigned 64-bit value, which a signed integer or a double could not hold.
         EXPECT_EQ(r["users"], json::parse(R"([{"userId":18446744073709551615},{"userId":42},{"userId":0}])"));
       }},
      {50, "/friends/user/1001/mutedStateWith/9999", [] { return IdentityModuleGetBlockedStatus("1001", "9999", "t"); },
       302,
       [](const json& r) {
         EXPECT_EQ(r["blocksOther"], 1);
         EXPECT_EQ(r["blockedByOther"], 0);
         EXPECT_FALSE(r.contains("otherUser"));  // not cached
       }},
      {51, "/friends/getFriendsList", [] { return IdentityModuleGetKorvaFriendListWithHalvexInfo(); }, 304,
       [](const json& r) {
         EXPECT_EQ(r["users"], json({"31", "32"}));
         // The second info is an empty object instead of being left out, so both lists have the
         // same length.
         EXPECT_EQ(r["userInfos"], json::parse(R"([{"username":"Ann","velmarId":"31"},{}])"));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    // The reply must be in place before the request goes out. Row 27, for example, serves
    // state27.xml.
    server.reply(row.path, XmlReply(ReplyFixture("state" + std::to_string(row.state) + ".xml")));
    // Without this the wait below would end at once on the previous row's event.
    parsed.clear();
    const int id = row.send();
    ASSERT_GE(id, 0);
    ASSERT_TRUE(await([&] { return !parsed.empty(); }));
    EXPECT_EQ(parsed[0].event, row.event);
    EXPECT_EQ(parsed[0].requestId, id);
    EXPECT_EQ(parsed[0].data["error"], 0);
    row.check(parsed[0].data);
  }
}

}  // namespace
