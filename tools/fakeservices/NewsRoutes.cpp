/*
 * Answers the news feed, invitations, banner and game information from a NewsServer shared between
 * the handlers and the caller. Each handler takes a snapshot when a request arrives and builds its
 * reply from that, rather than from values fixed at registration. The feed and invitation routes
 * are added first, because that call creates the shared object which the banner and game routes
 * then need. The sample fixture ties the parts together by sell id: challenges, owned games and
 * the game list refer to the same numbers.
 */
#include "fakeservices/NewsRoutes.h"

#include <nlohmann/json.hpp>

#include "fakeservices/JsonReply.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;
using Reply = testsupport::FakeServer::Reply;

// Packs three bytes into 24 bits and writes them as four digits of six bits, with "=" in place of
// digits that have no input byte. "M" (77) gives the indexes 19 and 16, hence "TQ=="; empty input
// gives empty text. The uint8_t casts keep bytes above 127 from being sign-extended and spilling
// over the other bits.
std::string Base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// One feed entry as the feed service sends it; a challenge is sent to the signed-in user
// by its owner field's user.
json FeedJson(const NewsFixture::Entry& e, const std::string& selfUid, bool challenge) {
  // In a challenge the signed-in user is the owner and the entry's owner is the actor; in other
  // entries both are the entry's owner. The date rises by 60 per id, so id 1039 gets 1765062340
  // and higher ids are newer.
  json j = {{"newsFeedId", e.id},
            {"productId", e.productId},
            {"sellId", e.sellId},
            {"owner", challenge ? selfUid : e.owner},
            {"actor", e.owner},
            {"categoryLabel", e.category},
            {"title", e.title},
            {"message", e.message},
            {"challengeable", e.challengeable},
            {"createdDate", 1765000000 + e.id * 60}};
  // The link and the metadata are left out altogether when empty, instead of being sent as empty
  // values.
  if (!e.link.empty()) j["actionLinks"] = json::array({{{"actionId", 1}, {"action", "goto"}, {"link", e.link}}});
  if (!e.metadata.empty()) j["metadata"] = e.metadata;
  return j;
}

}  // namespace

NewsFixture::Entry NewsFixture::update(int id, const std::string& category, const std::string& owner, int sellId,
                                       int productId) {
  Entry e;
  e.id = id;
  e.category = category;
  e.owner = owner;
  e.sellId = sellId;
  e.productId = productId;
  // The title is the category after its first underscore plus the id: "halvex_score" and 5 give
  // "score 5". Without an underscore, npos + 1 wraps to 0 and the whole category is kept.
  e.title = category.substr(category.find('_') + 1) + " " + std::to_string(id);
  e.message = "update " + std::to_string(id);
  return e;
}

NewsFixture NewsFixture::sample() {
  NewsFixture f;
  static const char* kinds[] = {"halvex_score", "halvex_achievement", "halvex_gameplay", "halvex_news",
                                "halvex_promotion", "halvex_info", "halvex_friend"};
  // Page 0 holds ids 1039..1020, page 1 ids 1019..1001: newest first.
  int id = 1039;
  // The id keeps falling across both pages, so no id repeats and the second page continues where
  // the first stopped.
  for (int size : {20, 19}) {
    std::vector<Entry> page;
    for (int i = 0; i < size; ++i, --id) {
      // The remainder picks the kind and the parity picks the owner: 1039 % 7 is 3, a
      // "halvex_news" entry, and being odd it belongs to "101". Adding a kind means changing the 7
      // as well.
      Entry e = update(id, kinds[id % 7], id % 2 ? "101" : "303");
      if (e.category == "halvex_news" || e.category == "halvex_promotion")
        e.link = "http://127.0.0.1/news/" + std::to_string(id);
      page.push_back(e);
    }
    f.pages.push_back(page);
  }
  // Four challenges for four cases: an owned, challengeable game; an owned game that is not
  // challengeable; a game not owned; and one for the same game as the first, but from user "909",
  // who is not in the sample friend list.
  Entry kept = update(2001, "halvex_challenge", "101", 4100, 4200);
  kept.challengeable = true;
  kept.metadata = "challenge=2001";
  Entry ownedPlain = update(2002, "halvex_challenge", "101", 4300, 4400);
  Entry notOwned = update(2003, "halvex_challenge", "303", 4500, 4600);
  Entry stranger = update(2004, "halvex_challenge", "909", 4100, 4200);
  stranger.challengeable = true;
  f.challenges = {kept, ownedPlain, notOwned, stranger};
  f.inviters = {"3003"};
  f.bannerId = 7;
  // Product 4600 is "Meadow", whose sell id 4500 is absent from the owned ids below, so the banner
  // points to a game the user does not own.
  f.bannerUrl = "http://127.0.0.1/store/item?prodId=4600";
  f.ownedSellIds = {1001, 4100, 4300};
  f.games = {{1001, 2002, "Zibs", true}, {4100, 4200, "Skyline", true}, {4300, 4400, "Harbor", false},
             {4500, 4600, "Meadow", false}};
  return f;
}

// The handlers hold shared ownership, so the NewsServer lives on even if the caller drops the
// returned pointer. Keep that pointer to pass to addNewsGameRoutes.
std::shared_ptr<NewsServer> addNewsRoutes(testsupport::FakeServer& server, NewsFixture fixture) {
  auto news = std::make_shared<NewsServer>(std::move(fixture));
  server.route("/m2u/api/core/getUserFeedsForAllGames", [news](const testsupport::FakeServer::Request& r) {
    const NewsFixture f = news->snapshot();
    json entries = json::array();
    // Only this exact value selects the challenges, and the page number is then ignored.
    if (QueryValue(r.target, "categories") == "halvex_challenge") {
      for (const auto& e : f.challenges) entries.push_back(FeedJson(e, f.selfUid, true));
    } else {
      // Text that is not a number becomes page 0. A negative number turns into a huge size_t, so
      // like any page past the end it gives an empty list with a success code.
      const size_t page = size_t(std::atoi(QueryValue(r.target, "page").c_str()));
      if (page < f.pages.size())
        for (const auto& e : f.pages[page]) entries.push_back(FeedJson(e, f.selfUid, false));
    }
    return Json({{"resultCode", 0}, {"newsFeed", entries}});
  });
  server.route("/friends/retrieveInvitation", [news](const testsupport::FakeServer::Request&) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><invitations>";
    for (const auto& inviter : news->snapshot().inviters)
      xml += "<invitation><inviter><userId>" + inviter + "</userId></inviter><comment>hi</comment></invitation>";
    return Json({{"resultCode", "0"}, {"data", xml + "</invitations>"}});
  });
  server.route("/friends/confirmInvitation", [news](const testsupport::FakeServer::Request&) {
    // The flag is read per request. Accepting does not remove the inviter, so the invitation is
    // still listed afterwards.
    if (news->snapshot().refuseAccept) return Json({{"resultCode", "-20001"}, {"errorCode", "-20001"}});
    return Json({{"resultCode", "0"}});
  });
  return news;
}

// Pass the pointer returned by addNewsRoutes, so that banner, ownership and games come from the
// same state as the feed.
void addNewsGameRoutes(testsupport::FakeServer& server, const std::shared_ptr<NewsServer>& news) {
  server.route("/m2u/api/core/getBanner", [news](const testsupport::FakeServer::Request&) {
    const NewsFixture f = news->snapshot();
    // A banner id of 0 stands for no banner and is answered as a refusal.
    if (f.bannerId == 0) return Json({{"resultCode", -1}, {"errorCode", -1}});
    return Json({{"resultCode", 0},
                 {"bannerId", f.bannerId},
                 {"title", "Banner " + std::to_string(f.bannerId)},
                 {"url", f.bannerUrl},
                 {"type", "10"},
                 {"image", Base64(overlayAvatarPng("banner"))}});
  });
  server.route("/drm/api/core/getOwnedGamesById", [news](const testsupport::FakeServer::Request&) {
    const NewsFixture f = news->snapshot();
    // The owned ids are keyed by the signed-in user's id, whichever user the request asks about.
    return Json({{"resultCode", 0}, {"games", {{f.selfUid, f.ownedSellIds}}}});
  });
  server.route("/product/api/core/getGameInfo", [news](const testsupport::FakeServer::Request&) {
    json games = json::array();
    // Every game of the fixture is returned, owned or not, without looking at the ids asked for.
    // The bundle id is "b" and the sell id, such as "b4100".
    for (const auto& g : news->snapshot().games)
      games.push_back({{"pelvSellId", g.sellId},
                       {"pelvProductId", g.productId},
                       {"title", g.title},
                       {"bundleId", "b" + std::to_string(g.sellId)},
                       {"vxgIconURL", ""},
                       {"challengeable", g.challengeable}});
    return Json({{"resultCode", 0}, {"games", games}});
  });
}

}  // namespace fakeservices
