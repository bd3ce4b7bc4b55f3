/*
 * Turns decoded server replies into service records field by field, through helpers that read a
 * missing or null field as absent, 0 or false. Most parsers then encode the records and send them
 * to listeners in an event that carries the result code as text. Banner and ticker parsers return
 * their records instead and refresh the process-wide promotion caches on the way. News feeds pass
 * through the QZMTX_KORVAData singleton first, so what a news listener receives is the cache's
 * page rather than the raw reply.
 */
#include "App/ReplyParsers.h"

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "online/social/PictureImageCache.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

using json = nlohmann::json;

constexpr int kEventGetUserFeedsDone = 43;
constexpr int kEventGetChallengesDone = 160;
constexpr int kEventOptionalRegistrationFieldsDone = 244;
constexpr int kEventGetLogoMessagesDone = 172;
constexpr int kEventGetGameInfoDone = 182;

// Returns null for a non-object too, so a stray number or string inside a reply array becomes a
// record with default fields instead of raising an exception. The pointer refers into `d`.
const json* parserFind(const json& d, const char* key) {
  if (!d.is_object()) return nullptr;
  auto it = d.find(key);
  return it == d.end() || it->is_null() ? nullptr : &*it;
}

// Text is stored as the reply holds it when it is text; anything else reads as absent.
std::optional<std::string> parserText(const json& d, const char* key) {
  const json* v = parserFind(d, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// No type check is made here, unlike parserText: whatever the reply holds goes to host::intValue
// for conversion.
int parserInt(const json& d, const char* key) {
  const json* v = parserFind(d, key);
  return v ? host::intValue(*v) : 0;
}

bool parserBool(const json& d, const char* key) {
  const json* v = parserFind(d, key);
  return v ? host::boolValue(*v) : false;
}

// Falls back to a static empty array, so callers can loop over the result without a check and a
// reference is valid in both cases. When the array exists the reference points into `d`, which
// must outlive the loop.
const json& parserArray(const json& d, const char* key) {
  static const json empty = json::array();
  const json* v = parserFind(d, key);
  return v && v->is_array() ? *v : empty;
}

// Decoding needs a CoreController. The live one is used when there is one; otherwise a temporary
// one is built just for this call, so banners can be parsed before the core exists.
std::optional<std::string> parserBase64(const json& d, const char* key) {
  const json* v = parserFind(d, key);
  if (!v || !v->is_string()) return std::nullopt;
  CoreController* controller = GetCoreController();
  if (controller) return controller->base64DataFromString(v->get<std::string>());
  CoreController local;
  return local.base64DataFromString(v->get<std::string>());
}

}  // namespace

// Built on first use and kept until the process ends. The reset assigns new contents to the same
// object, so references taken earlier stay valid.
PromotionCaches& GetPromotionCaches() {
  static PromotionCaches caches;
  return caches;
}

void ResetPromotionCachesForTesting() { GetPromotionCaches() = PromotionCaches(); }

Banner ParseBanner(const json& d) {
  Banner b;
  b.m_iBannerId = parserInt(d, "bannerId");
  b.m_Title = parserText(d, "title");
  b.m_URL = parserText(d, "url");
  b.m_Type = parserText(d, "type");
  b.m_ImgData = parserBase64(d, "image");
  // Only the time is stamped; storing the banner in bannerCache is left to the caller.
  // ParseBanners moves this time too, once for each element.
  GetPromotionCaches().bannerCacheTime = host::nowSeconds();
  return b;
}

// A reply without banners still replaces the cached list with an empty one and stamps the time. An
// empty list therefore means the server named none, while an unset bannersCache means no list has
// been parsed yet.
std::vector<Banner> ParseBanners(const json& reply) {
  std::vector<Banner> banners;
  for (const auto& element : parserArray(reply, "banners")) banners.push_back(ParseBanner(element));
  PromotionCaches& caches = GetPromotionCaches();
  caches.bannersCache = banners;
  caches.bannersCacheTime = host::nowSeconds();
  return banners;
}

Ticker ParseTicker(const json& d) {
  Ticker t;
  t.m_iTickerId = parserInt(d, "tickerId");
  t.m_Title = parserText(d, "title");
  t.m_URL = parserText(d, "url");
  t.m_Type = parserText(d, "type");
  t.m_Message = parserText(d, "message");
  // After ParseTickers this holds the last element of the reply. An empty reply leaves the earlier
  // ticker in place, although tickerCache becomes an empty list.
  GetPromotionCaches().lastParsedTicker = t;
  return t;
}

std::vector<Ticker> ParseTickers(const json& reply) {
  std::vector<Ticker> tickers;
  for (const auto& element : parserArray(reply, "tickers")) tickers.push_back(ParseTicker(element));
  PromotionCaches& caches = GetPromotionCaches();
  caches.tickerCache = tickers;
  caches.tickerCacheTime = host::nowSeconds();
  return tickers;
}

NewsFeed_Content ParseNewsFeedContent(const json& d) {
  NewsFeed_Content c;
  // The id is turned into text whatever its JSON type, so a numeric id is kept too, where
  // parserText would drop it.
  if (const json* id = parserFind(d, "newsFeedId")) c.m_newsFeedId = host::describe(*id);
  c.m_productId = parserInt(d, "productId");
  c.m_sellId = parserInt(d, "sellId");
  c.m_owner = host::describeKey(d, "owner");
  c.m_actor = parserText(d, "actor");
  c.m_categoryIconUrl = parserText(d, "categoryIconUrl");
  c.m_categoryLabel = parserText(d, "categoryLabel");
  c.m_imageUrl = parserText(d, "imageUrl");
  c.m_message = parserText(d, "message");
  // Metadata has no fixed shape, so it is copied as JSON without being interpreted.
  if (const json* m = parserFind(d, "metadata")) c.m_metadata = *m;
  c.m_title = parserText(d, "title");
  c.m_challengeable = parserBool(d, "challengeable");
  if (const json* created = parserFind(d, "createdDate"))
    c.m_createdDate = static_cast<double>(host::longLongValue(*created));
  // Engaged before the loop, so a parsed record has a list of links, possibly empty, rather than
  // an absent one.
  c.m_actionLinks.emplace();
  for (const auto& l : parserArray(d, "actionLinks")) {
    NewsFeed_ActionLink link;
    link.m_actionId = parserInt(l, "actionId");
    link.m_action = parserText(l, "action");
    link.m_link = parserText(l, "link");
    c.m_actionLinks->push_back(link);
  }
  return c;
}

void ParseNewsFeed(const json& reply, int requestId, int resultCode, NewsFeedKind kind) {
  NewsFeed feed;
  for (const auto& element : parserArray(reply, "newsFeed"))
    feed.m_newsFeed.push_back(ParseNewsFeedContent(element));
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // Encoded before the cache is given the feed, so a challenges event carries exactly the records
  // of this reply, whatever the cache does with them.
  const json coded = feed.encode();
  // An empty reply is not passed on as an update, so it cannot replace the feeds already cached.
  if (!feed.m_newsFeed.empty()) {
    if (kind == NewsFeedKind::Challenges)
      cache.updateChallengesFeedsDisplayed(feed);
    else
      cache.updateNewsFeeds(feed);
  }
  // Runs for empty replies as well, and before the cache is read back below, so a news event
  // already reflects whatever this call drops.
  cache.deleteNewsFeedsFromRemovedFriends();
  json result = {{"resultCode", std::to_string(resultCode)}};
  if (kind == NewsFeedKind::Challenges) {
    result["challengesFeedData"] = coded["m_newsFeed"];
    DispatchEvent(kEventGetChallengesDone, requestId, result, false);
  } else {
    result["newsFeedData"] = EncodeNewsFeedList(cache.getNewsFeeds());
    DispatchEvent(kEventGetUserFeedsDone, requestId, result, false);
  }
}

// Sends no event itself: the caller gets the finished event data and delivers it. A reply without
// messages gives an empty array under the key, not a missing key.
json ParseRegistrationMessages(const json& reply, int resultCode) {
  json messages = json::array();
  for (const auto& d : parserArray(reply, "registrationMessages")) {
    RegistrationMessage m;
    m.m_messageId = parserInt(d, "messageId");
    m.m_title = parserText(d, "title");
    m.m_message = parserText(d, "message");
    m.m_URL = parserText(d, "url");
    m.m_type = parserInt(d, "type");
    messages.push_back(m.encode());
  }
  return {{"resultCode", std::to_string(resultCode)}, {"registrationMessagesData", messages}};
}

void ParseOptionalRegistrationFields(const json& reply, int requestId, int resultCode) {
  json fields = json::array();
  for (const auto& d : parserArray(reply, "optionalRegistrationFields")) {
    OptionalRegistrationField f;
    f.m_fieldId = parserInt(d, "fieldId");
    f.m_fieldType = parserInt(d, "fieldType");
    f.m_label = parserText(d, "label");
    f.m_textMsg = parserText(d, "textMsg");
    f.m_position = parserInt(d, "position");
    f.m_screenType = parserInt(d, "screenType");
    fields.push_back(f.encode());
  }
  SendEventToListener(
      kEventOptionalRegistrationFieldsDone, requestId,
      {{"resultCode", std::to_string(resultCode)}, {"optionalRegistrationFieldsData", fields}});
}

void ParseLogoMessages(const json& reply, int requestId, int resultCode) {
  json byType = json::object();
  for (const auto& d : parserArray(reply, "logoMessages")) {
    LogoMessage m;
    m.m_messageId = parserInt(d, "messageId");
    if (const json* type = parserFind(d, "messageType")) m.m_messageType = host::describe(*type);
    m.m_title = parserText(d, "title");
    m.m_body = parserText(d, "body");
    m.m_imageURL = parserText(d, "imageURL");
    m.m_buttonTitle = parserText(d, "buttonTitle");
    m.m_actionLink = parserText(d, "actionLink");
    m.m_requiredLoginStatusToView = parserInt(d, "requiredLoginStatusToView");
    // Messages without a type share the key "(null)", so two untyped ones in a reply leave only
    // the second.
    byType[m.m_messageType.value_or("(null)")] = m.encode();
  }
  DispatchEvent(kEventGetLogoMessagesDone, requestId,
                {{"resultCode", std::to_string(resultCode)}, {"logoMessagesData", byType}}, false);
}

void FillGetGamesOwned(const json& reply, int requestId, int resultCode) {
  const json games = parserFind(reply, "games") ? *parserFind(reply, "games") : json();
  QRLNLog("FillGetGamesOwned dict = \n" + host::describe(games));
  json result = {{"resultCode", std::to_string(resultCode)}};
  // A missing or null "games" leaves "uids" out altogether, and the event is still sent, so
  // listeners must cope without the key.
  if (!games.is_null()) result["uids"] = games;
  DispatchEvent(Event_GetGamesOwnedDone, requestId, result, false);
  QRLNLog("Result: " + result.dump());
}

void ParseGameInfo(const json& reply, int requestId, int resultCode) {
  json games = json::object();
  for (const auto& d : parserArray(reply, "games")) {
    GameInfo g;
    g.m_sellId = parserInt(d, "pelvSellId");
    g.m_frimboVXGId = parserInt(d, "frimboVXGId");
    g.m_productId = parserInt(d, "pelvProductId");
    g.m_bundleId = parserText(d, "bundleId");
    g.m_bundleIdentifier = parserText(d, "bundleIdentifier");
    g.m_title = parserText(d, "title");
    g.m_imageUrl = parserText(d, "vxgIconURL");
    g.m_gameUrl = parserText(d, "gameURL");
    g.m_storeUrl = parserText(d, "storeURL");
    g.m_isChallengeable = parserBool(d, "challengeable");
    // The map is keyed by the text of the same field that fills m_sellId. Two games with one sell
    // id therefore collapse into the later one.
    games[host::describeKey(d, "pelvSellId")] = g.encode();
    // No receiver is passed, since the call is made for its effect on the picture cache. A missing
    // or empty address is skipped.
    if (g.m_imageUrl && !g.m_imageUrl->empty())
      PictureImageCache::sharedPictureImageCache().getImageWithDelegate(nullptr, nullptr, *g.m_imageUrl);
  }
  DispatchEvent(kEventGetGameInfoDone, requestId,
                {{"resultCode", std::to_string(resultCode)}, {"gamesData", games}}, false);
}
