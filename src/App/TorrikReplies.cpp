/*
 * Turns the text of a service reply into events for listeners and waiting workflows, choosing the
 * handling by the number of the state that made the request. State 68 is read as JSON; the other
 * states are read as XML, where an error element ends the handling before any data is used. Some
 * replies are one step of a chain tied together by the request id: state 58 stores a leaderboard
 * and queues state 60, which joins users to it and starts a workflow, and state 67 stores the
 * achievement types and queues state 65, which fills them in. Between those steps the data rests
 * in Social_Info, so the order of the states matters.
 */
#include "App/TorrikReplies.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "App/ChainedRequests/CRPostUserListStatsGetUserInfo.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {

using nlohmann::json;
using TorrikFields = std::map<std::string, std::string>;

constexpr int kTorrikEventFriendsScoresDone = 81, kTorrikEventFriendsScoresError = 82;
constexpr int kTorrikEventPostScoreDone = 83, kTorrikEventPostScoreError = 84;
constexpr int kTorrikEventAchievementsDone = 85, kTorrikEventAchievementsError = 86;
constexpr int kTorrikEventAwardDone = 87, kTorrikEventAwardError = 88;
constexpr int kTorrikEventServerError = 100;
// This pair runs the other way round from its neighbours: the error is the lower number, 103, and
// success is 104.
constexpr int kTorrikEventFriendListError = 103, kTorrikEventFriendListDone = 104;
constexpr int kTorrikEventIdsDone = 105, kTorrikEventIdsError = 106;
constexpr int kTorrikEventPublishFeedError = 149;
// What the leaderboard workflows wait for.
constexpr int kTorrikUserIdFound = 282, kTorrikNoUserId = 283, kTorrikPostUserEnd = 284,
              kTorrikPostUserError = 285, kTorrikSessionToken = 286, kTorrikTokenError = 287;
// The URI of a leaderboard user resource starts with this many characters before the id.
constexpr size_t kTorrikUriPrefix = 7;
// A reply larger than this is not read (the service's answers are a few kilobytes).
constexpr size_t kTorrikMaxReplyBytes = 1u << 20;

// Swallows libxml2's error reports during a parse; a malformed reply shows itself as a null
// document instead.
void TorrikDropXmlError(void*, xmlErrorPtr) {}

// The text below an element: text and CDATA only, entity references skipped, never
// expanded, so a reply cannot grow by declaring entities.
void TorrikAppendText(const xmlNode* node, std::string& out, int depth) {
  // Bounds the recursion on deeply nested replies; text more than 64 levels below the starting
  // element is left out.
  if (depth > 64) return;
  // Pieces are joined in document order without separators, so "a<b>c</b>d" reads as "acd".
  for (const xmlNode* c = node->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
    else if (c->type == XML_ELEMENT_NODE)
      TorrikAppendText(c, out, depth + 1);
  }
}

// A parsed reply; no network, no DTD loading, no entity substitution. Not XML (or too
// large) reads as a document without elements.
class TorrikXml {
 public:
  // An empty or oversized text leaves both pointers null, and find() then returns nothing. The
  // size limit also keeps the cast of the length to int lossless.
  explicit TorrikXml(const std::string& text) {
    if (text.empty() || text.size() > kTorrikMaxReplyBytes) return;
    // libxml2 holds the error handler outside the document, shared with other users of the
    // library, so the current handler and its context are saved here and put back after the parse.
    xmlStructuredErrorFunc previous = xmlStructuredError;
    void* previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(nullptr, TorrikDropXmlError);
    // XML_PARSE_NOENT is deliberately absent from the flags: entity references then stay separate
    // nodes, which TorrikAppendText passes over. Adding it would expand them into the text.
    doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "torrik.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc_) ctx_ = xmlXPathNewContext(doc_);
    xmlSetStructuredErrorFunc(previousContext, previous);
  }
  // The XPath context refers to the document, so it is freed first. Nodes handed out by find()
  // belong to the document and dangle once this object is gone.
  ~TorrikXml() {
    if (ctx_) xmlXPathFreeContext(ctx_);
    if (doc_) xmlFreeDoc(doc_);
  }
  // A copy would hold the same two raw pointers and free them a second time.
  TorrikXml(const TorrikXml&) = delete;
  TorrikXml& operator=(const TorrikXml&) = delete;

  // Every element of the name anywhere in the document, in document order.
  std::vector<xmlNodePtr> find(const std::string& name) const {
    // The name goes into the XPath expression as it is, so it must be a plain element name.
    // Matching is case-sensitive, and an unprefixed name matches elements without a namespace.
    std::vector<xmlNodePtr> out;
    if (!ctx_) return out;
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST("//" + name).c_str(), ctx_);
    if (found && found->nodesetval)
      for (int i = 0; i < found->nodesetval->nodeNr; ++i)
        if (found->nodesetval->nodeTab[i]->type == XML_ELEMENT_NODE)
          out.push_back(found->nodesetval->nodeTab[i]);
    // Frees the result object and its node list but not the nodes, which stay valid as long as the
    // document does.
    if (found) xmlXPathFreeObject(found);
    return out;
  }

  // The element's direct children by name; of children sharing a name the last wins.
  static TorrikFields children(const xmlNode* element) {
    // Text of nested elements is folded into the direct child that holds them. For example, a User
    // with userId 5 followed by userId 6 gives one entry, userId = "6".
    TorrikFields fields;
    for (const xmlNode* c = element->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE || !c->name) continue;
      std::string text;
      TorrikAppendText(c, text, 0);
      fields[reinterpret_cast<const char*>(c->name)] = text;
    }
    return fields;
  }

  // A missing attribute reads as empty text. xmlGetProp returns an allocated copy, which must be
  // released with xmlFree after it has been copied into the string.
  static std::string attribute(const xmlNode* element, const char* name) {
    xmlChar* value = xmlGetProp(element, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }

 private:
  xmlDocPtr doc_ = nullptr;
  xmlXPathContextPtr ctx_ = nullptr;
};

// An absent field and an empty one both read as empty text here; use TorrikHas where the
// difference matters.
std::string TorrikField(const TorrikFields& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

bool TorrikHas(const TorrikFields& fields, const char* name) { return fields.count(name) != 0; }

// To a workflow waiting for (id, event), else straight to the request's listener.
void TorrikToWorkflowOrListener(int event, int requestId, const json& data) {
  // hasInstance is tested first, so the manager is not asked for when there is none. Both the
  // request id and the event must match what a workflow waits for.
  if (ChainedRequestManager::hasInstance() &&
      ChainedRequestManager::getInstance().isChainedRequestWaitingforResponseFromRequestId(requestId,
                                                                                           event)) {
    ChainedRequestManager::getInstance().handleResponseFromRequestId(requestId, event, data);
    return;
  }
  SendEventToListener(event, requestId, data);
}

void TorrikDispatch(int event, int requestId, const json& data) {
  DispatchEvent(event, requestId, data, false);
}

// The leaderboard user id of a resource URI; nullopt for a URI too short to hold one (the
// bare prefix holds an empty id, which is no id).
std::optional<std::string> TorrikUserIdOfUri(const std::string& uri) {
  // Only the length is tested, not the text of the prefix: a URI of 10 characters yields its last
  // 3 as the id, and one of 7 or fewer yields nothing.
  if (uri.size() <= kTorrikUriPrefix) return std::nullopt;
  return uri.substr(kTorrikUriPrefix);
}

json TorrikAchievementJson(const SocialAchievement& a) {
  // An unset text becomes JSON null, so the keys are present in the result whether or not the
  // value is known.
  auto text = [](const std::optional<std::string>& v) { return v ? json(*v) : json(); };
  return {{"achievementTypeCode", text(a.achievementTypeCode)},
          {"displayDescription", text(a.displayDescription)},
          {"achievementTypeURI", text(a.achievementTypeURI)},
          {"achievementId", text(a.achievementId)},
          {"count", a.count},
          {"userHasAchievement", a.userHasAchievement}};
}

// The value arrives URL-encoded and is decoded by the controller; without a controller the raw
// text is passed on.
std::string TorrikMetadata(const TorrikFields& stat) {
  const std::string raw = TorrikField(stat, "stringValue");
  CoreController* controller = GetCoreController();
  return controller && !raw.empty() ? controller->stringURLDecode(raw) : raw;
}

// Reports one failure twice: first as the general server error 100 to the game listener, with -1
// in place of a request id, then as the error event that belongs to the state, under the real
// request id. Both carry the same five attributes.
void TorrikReportError(int state, int requestId, const TorrikXml& xml, const xmlNode* error) {
  const json dict = {{"errorType", TorrikXml::attribute(error, "type")},
                     {"errorField", TorrikXml::attribute(error, "field")},
                     {"errorCode", TorrikXml::attribute(error, "code")},
                     {"errorReason", TorrikXml::attribute(error, "reason")},
                     {"errorSeverity", TorrikXml::attribute(error, "severity")}};
  (void)xml;
  SendEventToGameListener(kTorrikEventServerError, -1, dict);
  switch (state) {
    case 54:
      TorrikDispatch(kTorrikNoUserId, requestId, dict);
      break;
    case 55:
      TorrikDispatch(kTorrikPostUserError, requestId, dict);
      break;
    case 56:
      // The friends are emptied before the event goes out, so a listener that reads them on the
      // error does not find an older list.
      if (Social_Info* social = GetSocialInfo()) social->setFriendsArray({});
      SendEventToListener(kTorrikEventFriendListError, requestId, dict);
      break;
    case 57:
      TorrikDispatch(kTorrikTokenError, requestId, dict);
      break;
    case 59:
      SendEventToListener(kTorrikEventFriendsScoresError, requestId, dict);
      break;
    case 61:
      SendEventToListener(kTorrikEventPostScoreError, requestId, dict);
      break;
    // The achievement types (67) are fetched on the way to the achievements (65), so a failure of
    // either step is answered with the same achievements error.
    case 65:
    case 67:
      TorrikToWorkflowOrListener(kTorrikEventAchievementsError, requestId, dict);
      break;
    case 66:
      SendEventToListener(kTorrikEventAwardError, requestId, dict);
      break;
    case 70:
      TorrikToWorkflowOrListener(kTorrikEventIdsError, requestId, dict);
      break;
    case 58:
    case 60:
    case 62:
    case 63:
    case 64:
      TorrikDispatch(Event_SocialServerError, requestId, dict);
      break;
    // A state not named above has already had the general error 100 and gets nothing more.
    default:
      break;
  }
}

// The first Resources element with a usable URI gives the id; later ones are not looked at. State
// 55 then ends with event 284 whether or not an id was found, so a success there sends 282
// followed by 284. State 54 sends either 282 or, with the code -1001, event 283.
void TorrikUserResource(int state, int requestId, const TorrikXml& xml) {
  json found;
  for (xmlNodePtr resources : xml.find("Resources")) {
    const TorrikFields fields = TorrikXml::children(resources);
    if (!TorrikHas(fields, "URI")) continue;
    const auto id = TorrikUserIdOfUri(TorrikField(fields, "URI"));
    if (!id) continue;
    found = {{"torrikUserId", *id}};
    TorrikDispatch(kTorrikUserIdFound, requestId, found);
    break;
  }
  if (state == 55) {
    // found is still JSON null here when no id was read, which lets the receiver tell the two
    // outcomes apart.
    TorrikDispatch(kTorrikPostUserEnd, requestId, found);
  } else if (found.is_null()) {
    TorrikDispatch(kTorrikNoUserId, requestId,
                   {{"errorType", ""},
                    {"errorField", ""},
                    {"errorCode", "-1001"},
                    {"errorReason", ""},
                    {"errorSeverity", ""}});
  }
}

// Writes the service's user ids onto the stored friends, then builds the id pairs and the friend
// list from the whole stored array. A friend the reply did not mention is therefore still
// included, with whatever id it held before, or null.
void TorrikFriendsUsers(int requestId, const TorrikXml& xml, Social_Info* social) {
  if (!social) return;
  for (xmlNodePtr user : xml.find("User")) {
    const TorrikFields fields = TorrikXml::children(user);
    const std::string appUserId = TorrikField(fields, "applicationUserId");
    // Iterates by reference because the stored friend itself is changed. A friend with no
    // application user id is an empty optional and never equals the text, not even an empty one.
    for (SocialUser& friendUser : social->friendsArray())
      if (friendUser.torrikApplicationUserId == appUserId) {
        friendUser.torrikUserId = TorrikField(fields, "torrikUserId");
        break;
      }
  }
  json pairs = json::array();
  json friends = json::array();
  for (const SocialUser& friendUser : social->friendsArray()) {
    auto text = [](const std::optional<std::string>& v) { return v ? json(*v) : json(); };
    pairs.push_back({{"zentariId", text(friendUser.torrikApplicationUserId)},
                     {"torrikId", text(friendUser.torrikUserId)}});
    friends.push_back(friendUser.encode());
  }
  QZMTX_KORVAData::getInstance().updateZentariIdTorrikIdMapWithArray(pairs);
  // When friend statistics are wanted, the list is not delivered here; the statistics request is
  // started in place of event 104.
  if (social->friendsStats())
    social->makeFriendsStatsRequest();
  else
    SendEventToListener(kTorrikEventFriendListDone, requestId, {{"friendsList", friends}});
}

// Event 286 is sent even when no token was found, with an empty object as its data.
void TorrikToken(int requestId, const TorrikXml& xml) {
  json result = json::object();
  for (xmlNodePtr token : xml.find("Token")) {
    const TorrikFields fields = TorrikXml::children(token);
    if (!TorrikHas(fields, "sessionKey")) continue;
    // Assigning a whole new object drops the expiry of an earlier Token element, so a session key
    // is never paired with another token's lifetime. The last Token with a session key wins.
    result = {{"sessionKey", TorrikField(fields, "sessionKey")}};
    // The key is left out when the expiry cannot be read. "1.02:30:00" becomes the text "95400".
    if (auto seconds = ParseTorrikExpiration(TorrikField(fields, "expirationDate")))
      result["secondsToExpiration"] = std::to_string(*seconds);
  }
  TorrikDispatch(kTorrikSessionToken, requestId, result);
}

// First half of the leaderboard chain: keeps the scores by service user id and the ids as
// comma-separated text, then queues state 60. No event is sent from here.
void TorrikStats(int requestId, const TorrikXml& xml, Social_Info* social) {
  json board = json::object();
  std::string friendsText;
  for (xmlNodePtr stat : xml.find("Stat")) {
    const TorrikFields fields = TorrikXml::children(stat);
    const std::string userId = TorrikField(fields, "userId");
    board[userId] = {{"value", TorrikField(fields, "value")},
                     {"rank", TorrikField(fields, "rank")},
                     {"metadata", TorrikMetadata(fields)}};
    friendsText += userId + ",";
  }
  if (social) {
    social->setLeaderboard(board, requestId);
    // Removes the comma left after the last id, "12,34," becoming "12,34". The test is needed
    // because pop_back on an empty string is undefined.
    if (!friendsText.empty()) friendsText.pop_back();
    social->setFriendsList(friendsText);
  }
  // The same request id is passed on, because TorrikUserListStats looks the stored leaderboard up
  // by it.
  if (CoreController* controller = GetCoreController()) controller->addState(60, requestId);
}

// Matches each Stat against the friends and the current user, and delivers those found, ordered by
// rank, as event 81. Stats of unknown users are skipped.
void TorrikFriendsScores(int requestId, const TorrikXml& xml, Social_Info* social) {
  std::vector<std::shared_ptr<SocialUser>> scored;
  const std::optional<std::string> selfId = social ? social->getSocialCurrentUserTorrikId() : std::nullopt;
  auto give = [](SocialUser& user, const TorrikFields& fields) {
    user.score = host::textToLongLong(TorrikField(fields, "value"));
    user.rank = static_cast<int>(host::textToLongLong(TorrikField(fields, "rank")));
    user.metaData = TorrikMetadata(fields);
  };
  for (xmlNodePtr stat : xml.find("Stat")) {
    const TorrikFields fields = TorrikXml::children(stat);
    const std::string userId = TorrikField(fields, "userId");
    if (social)
      for (const SocialUser& friendUser : social->friendsArray())
        if (friendUser.torrikUserId == userId) {
          // The score is put on a copy, so the friend kept in Social_Info is not altered by this
          // reply.
          auto copy = std::make_shared<SocialUser>(SocialUser::initWithSocialUser(friendUser));
          give(*copy, fields);
          scored.push_back(copy);
          break;
        }
    if (selfId && *selfId == userId)
      if (std::optional<SocialUser> current = social->getSocialCurrentUserByValue()) {
        auto self = std::make_shared<SocialUser>(std::move(*current));
        give(*self, fields);
        scored.push_back(self);
      }
  }
  // A stable sort keeps users of equal rank in reply order: ranks 2, 1, 2 come out as 1, then the
  // first 2, then the second.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a->rank < b->rank; });
  json list = json::array();
  for (const auto& user : scored) list.push_back(user->encode());
  SendEventToListener(kTorrikEventFriendsScoresDone, requestId, {{"leaderkey", list}});
}

// Second half of the leaderboard chain: changes the stored leaderboard from service user ids to
// application user ids. With an entry under "7" and a User pairing torrikUserId 7 with
// applicationUserId 9, the merged board holds that entry under "9", with both ids added.
void TorrikUserListStats(int requestId, const TorrikXml& xml, Social_Info* social) {
  const json board = social ? social->getLeaderboard(requestId).value_or(json()) : json();
  std::vector<std::string> userIds;
  json pairs = json::array();
  json merged = json::object();
  for (xmlNodePtr user : xml.find("User")) {
    const TorrikFields fields = TorrikXml::children(user);
    // Users of another application are kept out of the id list, the pairs and the merged board
    // alike.
    if (TorrikField(fields, "application") != Social_Info::appName()) continue;
    const std::string torrikId = TorrikField(fields, "torrikUserId");
    const std::string appUserId = TorrikField(fields, "applicationUserId");
    userIds.push_back(appUserId);
    pairs.push_back({{"torrikId", torrikId}, {"zentariId", appUserId}});
    // A user without a leaderboard entry is still in the id list and the pairs, but not in the
    // merged board.
    if (board.is_object() && board.contains(torrikId)) {
      json entry = board[torrikId];
      entry["applicationUserId"] = appUserId;
      entry["torrikUserId"] = torrikId;
      merged[appUserId] = entry;
    }
  }
  QZMTX_KORVAData::getInstance().updateZentariIdTorrikIdMapWithArray(pairs);
  if (social) {
    // Replaces the board stored by state 58 under the same request id, so from here on its keys
    // are application user ids. This comes before the workflow is added.
    social->setLeaderboard(merged, requestId);
    social->setRequestId(requestId);
  }
  // The workflow carries the request on with the collected ids; it is given the original request
  // id and the friends' scores error 82. This function sends no event itself. userIds is moved
  // from and must not be used afterwards.
  auto workflow = std::make_shared<CRPostUserListStatsGetUserInfo>(std::nullopt, std::move(userIds));
  workflow->initOriginalRequestId(requestId, -1, kTorrikEventFriendsScoresError);
  workflow->removeRequestIdOnFinish(false);
  ChainedRequestManager::getInstance().addChainedRequest(workflow);
  if (CoreController* controller = GetCoreController()) controller->bResponseInPending = false;
}

// Delivers the full list of stored achievement types, not just those in the reply; the reply
// decides which of them are marked as owned. Without a Social_Info the list is empty.
void TorrikAchievements(int requestId, const TorrikXml& xml, Social_Info* social) {
  json list = json::array();
  if (social) {
    for (xmlNodePtr achievement : xml.find("Achievement")) {
      const TorrikFields fields = TorrikXml::children(achievement);
      const std::string typeId = TorrikField(fields, "achievementTypeId");
      if (social->achievementTypes())
        for (SocialAchievement& type : *social->achievementTypes())
          if (type.achievementId == typeId) {
          // The stored type is changed in place, and nothing here clears a mark. The types start
          // fresh because state 67 stores a new list before it queues this request.
          type.count = static_cast<int>(host::textToLongLong(TorrikField(fields, "count")));
          type.userHasAchievement = true;
        }
    }
    if (social->achievementTypes())
      for (const SocialAchievement& type : *social->achievementTypes()) list.push_back(TorrikAchievementJson(type));
  }
  TorrikToWorkflowOrListener(kTorrikEventAchievementsDone, requestId, {{"achievementList", list}});
}

// Passes the child elements on as a dictionary of name to text, stores the resulting types and
// queues state 65 under the same request id. The caller's event comes from that later reply.
void TorrikAchievementTypes(int requestId, const TorrikXml& xml, Social_Info* social) {
  std::vector<SocialAchievement> types;
  for (xmlNodePtr type : xml.find("AchievementType")) {
    json dict = json::object();
    for (const auto& [name, value] : TorrikXml::children(type)) dict[name] = value;
    types.push_back(SocialAchievement::initWithDictionaryContents(dict));
  }
  if (social) social->setAchievementTypes(std::move(types));
  if (CoreController* controller = GetCoreController()) controller->addState(65, requestId);
}

// Pairs up the two ids of this application's users. An empty pair list is still reported as event
// 105, with the fixed result code "0".
void TorrikIdPairs(int requestId, const TorrikXml& xml) {
  json pairs = json::array();
  for (xmlNodePtr user : xml.find("User")) {
    const TorrikFields fields = TorrikXml::children(user);
    if (TorrikField(fields, "application") != Social_Info::appName()) continue;
    pairs.push_back({{"zentariId", TorrikField(fields, "applicationUserId")},
                     {"torrikId", TorrikField(fields, "torrikUserId")}});
  }
  TorrikToWorkflowOrListener(kTorrikEventIdsDone, requestId, {{"idPairs", pairs}, {"resultCode", "0"}});
}

void TorrikMessageTemplate(int requestId, const std::string& reply) {
  // With exceptions switched off, a parse failure yields a discarded value; an oversized reply is
  // given the same value, so both fail the object test below.
  const json parsed = reply.size() > kTorrikMaxReplyBytes ? json(json::value_t::discarded)
                                                          : json::parse(reply, nullptr, false);
  const bool hasCode = parsed.is_object() && parsed.contains("resultCode") && !parsed["resultCode"].is_null();
  // A missing or null code counts as a failure, just like a non-zero one. The error event carries
  // the code itself, or null when there was none.
  if (!hasCode || host::intValue(parsed["resultCode"]) != 0) {
    SendEventToListener(kTorrikEventPublishFeedError, requestId, hasCode ? parsed["resultCode"] : json());
    return;
  }
  const std::string message = parsed.contains("message") ? host::describe(parsed["message"]) : std::string();
  Social_Info* social = GetSocialInfo();
  if (!social) return;
  social->setRequestId(requestId);
  const std::string key = std::to_string(requestId);
  std::optional<std::string> friendId;
  // The friend was queued under the text of the request id. It is copied out here, before the
  // entry is erased below, so each queued friend serves one post.
  if (auto it = social->friendsIdsQ().find(key); it != social->friendsIdsQ().end()) friendId = it->second;
  social->setFriendId(friendId);
  QRLNLog("Posting message on friend(" + friendId.value_or("(null)") + ")'s wall. Request Id: " + key);
  social->friendsIdsQ().erase(key);
  if (social->mFacebookAgent) social->mFacebookAgent->publishFeed(message, std::nullopt, friendId);
}

}  // namespace

// Reads a lifetime into seconds: "1.02:30:15" gives 86400 + 7200 + 1800 + 15 = 95415. The whole
// text must fit the form, so a sign, a blank or a trailing part gives nullopt.
std::optional<int64_t> ParseTorrikExpiration(const std::string& text) {
  // Days "." hours ":" minutes ":" seconds; the day and hour counts may take any width.
  const size_t dot = text.find('.');
  const size_t colon1 = text.find(':');
  const size_t colon2 = colon1 == std::string::npos ? std::string::npos : text.find(':', colon1 + 1);
  // The day part is required and the dot must come before the first colon: "02:30:15" and
  // "02:30:15.5" are both refused. This order also keeps the lengths computed below from going
  // negative.
  if (dot == std::string::npos || colon2 == std::string::npos || dot > colon1) return std::nullopt;
  // Takes digits alone, within the given width. Nine digits at most keep the later multiplication
  // by 86400 far inside 64 bits.
  auto number = [&](size_t from, size_t to, size_t minDigits, size_t maxDigits) -> std::optional<int64_t> {
    const size_t n = to - from;
    if (n < minDigits || n > maxDigits) return std::nullopt;
    int64_t v = 0;
    for (size_t i = from; i < to; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const auto days = number(0, dot, 1, 9);
  const auto hours = number(dot + 1, colon1, 1, 9);
  const auto minutes = number(colon1 + 1, colon2, 2, 2);
  const auto seconds = number(colon2 + 1, text.size(), 2, 2);
  // Minutes and seconds stop at 59, but hours have no such limit: "0.30:00:00" is accepted as
  // 108000 seconds.
  if (!days || !hours || !minutes || !seconds || *minutes > 59 || *seconds > 59) return std::nullopt;
  return *days * 86400 + *hours * 3600 + *minutes * 60 + *seconds;
}

// Entry point for a reply. It returns 0 on each path, so the outcome is known from the events and
// not from the return value.
int TorrikResponseHandler(int state, const std::string& reply, int requestId) {
  // The token reply carries the session key: its text is not logged.
  QRLNLog("response: '" + (state == 57 ? std::string("(session token)") : reply) +
          "'\nLength: " + std::to_string(reply.size()) + " State: " + std::to_string(state));
  // This reply is JSON, so it is taken out before the XML parse and the search for error elements.
  if (state == 68) {
    TorrikMessageTemplate(requestId, reply);
    QRLNLog("Response End: State: " + std::to_string(state));
    return 0;
  }
  const TorrikXml xml(reply);
  // An error element anywhere fails the whole reply, even beside usable data, and just the first
  // one is reported. The nodes point into xml, which has to stay alive while they are used.
  const std::vector<xmlNodePtr> errors = xml.find("error");
  if (!errors.empty()) {
    TorrikReportError(state, requestId, xml, errors.front());
    return 0;
  }
  Social_Info* social = GetSocialInfo();
  switch (state) {
    case 54:
    case 55:
      TorrikUserResource(state, requestId, xml);
      break;
    case 56:
      TorrikFriendsUsers(requestId, xml, social);
      break;
    case 57:
      TorrikToken(requestId, xml);
      break;
    case 58:
      TorrikStats(requestId, xml, social);
      break;
    case 59:
      TorrikFriendsScores(requestId, xml, social);
      break;
    case 60:
      TorrikUserListStats(requestId, xml, social);
      break;
    case 61:
      // The absence of an error element is the success here, as for state 66; the reply's content
      // is not read and the event carries null.
      SendEventToListener(kTorrikEventPostScoreDone, requestId, nullptr);
      break;
    case 65:
      TorrikAchievements(requestId, xml, social);
      break;
    case 66:
      SendEventToListener(kTorrikEventAwardDone, requestId, nullptr);
      break;
    case 67:
      TorrikAchievementTypes(requestId, xml, social);
      break;
    case 70:
      TorrikIdPairs(requestId, xml);
      break;
    default:
      break;  // 62, 63 and 64 report nothing on success
  }
  QRLNLog("Response End: State: " + std::to_string(state));
  return 0;
}
