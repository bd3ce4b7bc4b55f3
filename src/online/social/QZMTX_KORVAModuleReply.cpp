// The identity module's reply reader: JSON replies as the core parsed them, XML replies of
// the friends and avatar services read with libxml2 (no network, no DTD, no entity
// expansion, size-capped), each ending in exactly one event for the module's handler.
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>

#include "App/CoreEvents.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/QZMTX_KORVAModule.h"

namespace {

using json = nlohmann::json;

// libxml2 reports some errors through its global handler even when told not to.
void KorvaDropXmlError(void*, xmlErrorPtr) {}

// Owns both libxml2 pointers and frees them at the end of its scope. Nodes returned by find()
// belong to the document, so they may be used only while this object lives. It is filled through a
// reference and must not be copied, because each copy's destructor would free the same pointers.
struct KorvaXmlDoc {
  xmlDocPtr doc = nullptr;
  xmlXPathContextPtr ctx = nullptr;
  ~KorvaXmlDoc() {
    // The context refers to the document, so it goes first.
    if (ctx) xmlXPathFreeContext(ctx);
    if (doc) xmlFreeDoc(doc);
  }
  // The elements an XPath query finds, in document order.
  std::vector<xmlNodePtr> find(const char* path) const {
    std::vector<xmlNodePtr> out;
    if (!ctx) return out;
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path, ctx);
    // The node set can be null when a query matches nothing. Matches that are not elements, such
    // as attributes or text, are left out, so callers may read children from each result.
    if (found && found->nodesetval)
      for (int i = 0; i < found->nodesetval->nodeNr; ++i)
        if (found->nodesetval->nodeTab[i]->type == XML_ELEMENT_NODE) out.push_back(found->nodesetval->nodeTab[i]);
    // Frees the result object and its node set only; the nodes collected in out stay alive with
    // the document.
    if (found) xmlXPathFreeObject(found);
    return out;
  }
};

// Returns false for empty, oversized or unparsable text. The size check comes before the cast to
// int that xmlReadMemory needs, so the length always fits.
bool KorvaParseXml(const std::string& text, KorvaXmlDoc& out) {
  if (text.empty() || text.size() > QZMTX_KORVAModule::kMaxXmlReplyBytes) return false;
  xmlStructuredErrorFunc previous = xmlStructuredError;
  void* previousContext = xmlStructuredErrorContext;
  // The error handler belongs to libxml2 and not to this call, so the one in place is saved above
  // and put back right after the read, before any return. The setter takes the context first and
  // the function second.
  xmlSetStructuredErrorFunc(nullptr, KorvaDropXmlError);
  // Nothing outside the reply is read: no network, no external DTD, entities stay references.
  out.doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "reply.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlSetStructuredErrorFunc(previousContext, previous);
  if (!out.doc) return false;
  out.ctx = xmlXPathNewContext(out.doc);
  return out.ctx != nullptr;
}

// The text below an element. Entity references are skipped, never expanded: a reply
// cannot grow by declaring entities or point at anything outside itself.
void KorvaAppendText(const xmlNode* node, std::string& out, int depth) {
  // Bounds the recursion on deeply nested replies: the starting element is depth 0, and text more
  // than 64 levels below it is dropped without an error.
  if (depth > 64) return;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
    else if (c->type == XML_ELEMENT_NODE)
      KorvaAppendText(c, out, depth + 1);
  }
}

std::string KorvaText(const xmlNode* node) {
  std::string text;
  if (node) KorvaAppendText(node, text, 0);
  return text;
}

// Looks at direct children only and returns the first whose name matches exactly, including case.
// A null parent gives null, so lookups can be chained, as parseResponse does for inviter and
// userId.
const xmlNode* KorvaChild(const xmlNode* parent, const char* name) {
  if (!parent) return nullptr;
  for (const xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0) return c;
  return nullptr;
}

std::vector<const xmlNode*> KorvaChildren(const xmlNode* parent, const char* name) {
  std::vector<const xmlNode*> out;
  if (!parent) return out;
  for (const xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
      out.push_back(c);
  return out;
}

// Keeps a missing element (nullopt) apart from an empty one (an empty string), which lets callers
// leave a field at its default when the reply doesn't mention it.
std::optional<std::string> KorvaChildText(const xmlNode* parent, const char* name) {
  const xmlNode* c = KorvaChild(parent, name);
  return c ? std::optional<std::string>(KorvaText(c)) : std::nullopt;
}

// Wraps the text as a JSON string so that numbers from XML go through the same host::intValue
// conversion as resultCode. The result is cut to int, so user ids that need 64 bits go through
// KorvaUnsigned instead.
int KorvaInt(const std::string& text) { return static_cast<int>(host::intValue(json(text))); }

// Skips leading white space, then reads digits up to the first other character: "12ab" gives 12,
// while "", "abc" and "-5" give 0.
uint64_t KorvaUnsigned(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  uint64_t out = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tests before multiplying, so out never wraps. With out at 1844674407370955161, a next digit
    // of 5 gives exactly UINT64_MAX and is accepted, while a 6 makes the limit 1844674407370955160
    // and the value is held at UINT64_MAX.
    if (out > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    out = out * 10 + digit;
  }
  return out;
}

// The usual zone names a server's formatter writes, as offsets from UTC in minutes. Names
// that mean different zones in different places (IST, CST in Asia) are read as the common one.
std::optional<long> GalleryZoneOffsetMinutes(const std::string& name) {
  static const std::pair<const char*, long> kZones[] = {
      {"Z", 0},        {"UT", 0},        {"WET", 0},       {"WEST", 60},     {"BST", 60},      {"CET", 60},
      {"CEST", 120},   {"MET", 60},      {"MEST", 120},    {"EET", 120},     {"EEST", 180},    {"MSK", 180},
      {"EST", -300},   {"EDT", -240},    {"CST", -360},    {"CDT", -300},    {"MST", -420},    {"MDT", -360},
      {"PST", -480},   {"PDT", -420},    {"AKST", -540},   {"AKDT", -480},   {"HST", -600},    {"AST", -240},
      {"NST", -210},   {"NDT", -150},    {"JST", 540},     {"KST", 540},     {"HKT", 480},     {"SGT", 480},
      {"AWST", 480},   {"ACST", 570},    {"ACDT", 630},    {"AEST", 600},    {"AEDT", 660},    {"NZST", 720},
      {"NZDT", 780},   {"IST", 330},
  };
  // Exact, case-sensitive match. An unknown or empty name gives nullopt and not 0, so the caller
  // can tell "no such name" from UTC and go on to try a numeric offset.
  for (const auto& [zone, minutes] : kZones)
    if (name == zone) return minutes;
  return std::nullopt;
}

// "EEE MMM d HH:mm:ss zzz yyyy", e.g. "Tue Mar 3 14:05:09 UTC 2026"; zones UTC, GMT, a
// numeric offset or a usual zone name. Anything else leaves the date unset.
std::optional<double> KorvaParseGalleryDate(const std::string& text) {
  // Each buffer is one byte larger than its width in the format below (7, 7 and 15), leaving room
  // for the terminator. Change the two together.
  char day[8] = {}, month[8] = {}, zone[16] = {};
  int d = 0, hh = 0, mm = 0, ss = 0, year = 0;
  // All eight fields must be read. The day name is consumed but not compared with the date.
  if (std::sscanf(text.c_str(), "%7s %7s %d %d:%d:%d %15s %d", day, month, &d, &hh, &mm, &ss, zone, &year) != 8)
    return std::nullopt;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int mon = -1;
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(month, kMonths[i]) == 0) mon = i;
  // Second 60 is let through for leap seconds. The day is checked against 31 whatever the month,
  // and timegm carries any excess over, so Apr 31 becomes May 1.
  if (mon < 0 || d < 1 || d > 31 || hh > 23 || mm > 59 || ss > 60 || year < 1970) return std::nullopt;
  long offset = 0;
  std::string z = zone;
  // Strips the prefix so that "GMT+02:00" becomes "+02:00". A bare "GMT" or "UTC" becomes empty,
  // matches neither branch below and keeps offset 0.
  if (z.rfind("GMT", 0) == 0 || z.rfind("UTC", 0) == 0) z = z.substr(3);
  if (const std::optional<long> minutes = GalleryZoneOffsetMinutes(z)) {
    offset = *minutes * 60;
  } else if (!z.empty()) {
    // A zone that starts with neither sign gets 0 and is refused below, which is how unknown zone
    // names end up as an unset date.
    int sign = z[0] == '-' ? -1 : z[0] == '+' ? 1 : 0;
    std::string digits;
    // Collecting only the digits drops the colon, so "+02:30" and "+0230" read alike. Exactly four
    // digits are required: "+2" is refused.
    for (char c : z.substr(1))
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    if (!sign || digits.size() != 4) return std::nullopt;
    // Hours and minutes to signed seconds: "-0330" gives -(3 * 3600 + 30 * 60) = -12600.
    offset = sign * (std::stol(digits.substr(0, 2)) * 3600 + std::stol(digits.substr(2)) * 60);
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon;
  tm.tm_mday = d;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  // timegm reads the fields as UTC whatever the device's own zone. The offset is then subtracted
  // because zones east of UTC are ahead: 14:05:09 CET, with offset 3600, is 13:05:09 UTC. The
  // result is in seconds since 1970.
  return static_cast<double>(timegm(&tm) - offset);
}

// The pair of events one module state can end in; parseResponse picks one of them or the general
// server error.
struct KorvaEvents {
  int done;
  int error;
};

// Maps a module state to its events. The success number is not always the lower one (state 1 has
// 169 and 168), so neither can be derived from the other. States without a case, such as 7 or 13,
// share 190 and 191. The header's empty-token answers, 168 and 271, are the error events of states
// 1 and 3, so these values must stay in step.
KorvaEvents KorvaEventsFor(int state) {
  switch (state) {
    case 1: return {169, 168};
    case 2: return {296, 297};
    case 3: return {270, 271};
    case 4: return {114, 115};
    case 5: return {193, 192};
    case 6: return {196, 197};
    case 8: return {171, 170};
    case 9: return {200, 201};
    case 10: return {259, 258};
    case 11: return {195, 194};
    case 12: return {261, 260};
    case 15: return {207, 206};
    case 17: return {257, 256};
    case 18: return {278, 279};
    case 20: return {263, 262};
    case 21: return {203, 202};
    case 22: return {205, 204};
    case 23: return {212, 213};
    case 24: return {101, 102};
    case 25: return {208, 209};
    case 26: return {210, 211};
    case 27: return {176, 177};
    case 28: return {174, 175};
    case 29: return {214, 215};
    case 30: return {216, 217};
    case 31: return {218, 219};
    case 32: return {220, 221};
    case 33: return {222, 223};
    case 34: return {224, 225};
    case 35: return {226, 227};
    case 36: return {230, 231};
    case 37: return {232, 233};
    case 38: return {109, 110};
    case 39: return {246, 247};
    case 40: return {178, 179};
    case 41: return {234, 235};
    case 42: return {236, 237};
    case 43: return {238, 239};
    case 44: return {248, 249};
    case 45: return {264, 265};
    case 46: return {184, 185};
    case 47: return {266, 267};
    case 48: return {198, 199};
    case 49: return {281, 280};
    case 50: return {302, 303};
    case 51: return {304, 305};
    default: return {190, 191};
  }
}

}  // namespace

// Fills only the fields whose child element is present; the rest keep the defaults of
// IdentityAvatar, and a null element gives a default avatar. Shared by the gallery avatars of
// state 37 and the per-user avatars of state 38.
IdentityAvatar ParseAvatarElement(const _xmlNode* element) {
  IdentityAvatar avatar;
  if (!element) return avatar;
  if (auto v = KorvaChildText(element, "avatarId")) avatar.avatarId = KorvaInt(*v);
  if (auto v = KorvaChildText(element, "orderNumber")) avatar.order = KorvaInt(*v);
  if (auto v = KorvaChildText(element, "isRecent")) avatar.isRecent = host::textToBool(*v);
  if (auto v = KorvaChildText(element, "statusName")) avatar.statusName = *v;
  if (auto v = KorvaChildText(element, "statusId")) avatar.statusId = KorvaInt(*v);
  if (auto v = KorvaChildText(element, "typeName")) avatar.typeName = *v;
  if (auto v = KorvaChildText(element, "typeId")) avatar.typeId = KorvaInt(*v);
  if (auto v = KorvaChildText(element, "galleryName")) avatar.galleryName = *v;
  if (auto v = KorvaChildText(element, "galleryId")) avatar.galleryId = KorvaInt(*v);
  if (auto link = KorvaChildText(element, "link")) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits the link at semicolons into the normal, medium and large image, by position. "a;b"
    // sets two addresses and leaves the large one alone, "a;;c" sets the medium one to an empty
    // string, and pieces after the third are ignored.
    while (true) {
      const size_t end = link->find(';', start);
      pieces.push_back(link->substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (pieces.size() > 0) avatar.imageUrl = pieces[0];
    if (pieces.size() > 1) avatar.imageUrlMedium = pieces[1];
    if (pieces.size() > 2) avatar.imageUrlLarge = pieces[2];
  }
  return avatar;
}

// Works in four steps: take a status from the reply, read XML data if there is any, shape the
// result for the module state, then choose the event from the status and the result's error code.
void QZMTX_KORVAModule::parseResponse(int requestId, int moduleState, const json& reply) {
  const bool hasResultCode = reply.is_object() && reply.contains("resultCode");
  const bool hasData = reply.is_object() && reply.contains("data");
  int status = hasResultCode ? host::intValue(reply["resultCode"]) : 0;
  // Data without a result code counts as status 0. A reply with neither, or one that isn't an
  // object, becomes -1, which falls in the server error range of the event choice below.
  if (!hasResultCode && !hasData) status = -1;

  // Must outlive the switch below, since the nodes found there point into this document.
  KorvaXmlDoc xml;
  bool haveDoc = false;
  int xmlError = 0;
  if (hasData) {
    const json& data = reply["data"];
    if (data.is_string()) {
      const std::string& text = data.get_ref<const std::string&>();
      std::string prolog = text.substr(0, 5);
      // Only the first five characters are lowered, for the comparison and for the text handed to
      // the parser; the rest of the document keeps its case.
      for (char& c : prolog) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (prolog == "<?xml") {
        // The prolog is matched in any case; the reader takes it in lower case only.
        if (text.size() > kMaxXmlReplyBytes) {
          // Refused unread: an oversized document is a failed reply, not an empty success.
          QRLNLog("xml data refused: " + std::to_string(text.size()) + " bytes");
          status = -1;
        } else if (KorvaParseXml(prolog + text.substr(5), xml)) {
          haveDoc = true;
          auto errors = xml.find("//error");
          if (!errors.empty()) {
            // Only the first error element counts, and one without a code attribute leaves
            // xmlError at 0. xmlGetProp returns a copy that the caller has to release with
            // xmlFree.
            xmlChar* code = xmlGetProp(errors.front(), BAD_CAST "code");
            if (code) {
              xmlError = KorvaInt(reinterpret_cast<const char*>(code));
              xmlFree(code);
            }
          }
        }
      } else if (!text.empty()) {
        QRLNLog("xml data: (" + text + ")");
        // Text that isn't XML counts as a server failure even when resultCode says success. An
        // empty string leaves the status as it was.
        status = -1;
      }
    }
  }

  const KorvaEvents events = KorvaEventsFor(moduleState);
  // States that have no case below hand the reply on unchanged.
  json result = reply;
  // Drops the whole reply, resultCode included, and starts again with just the XML error code. A
  // case must call it before adding its own keys, or they would be lost.
  auto fresh = [&]() { result = json{{"error", xmlError}}; };
  // Without a parsed document every query finds nothing. Most cases then leave their key out, so a
  // missing list means the element was absent, while an empty list means it was there without
  // usable entries.
  auto findIf = [&](const char* path) { return haveDoc ? xml.find(path) : std::vector<xmlNodePtr>(); };

  switch (moduleState) {
    // These states carry no payload: the handler gets the error code and the event alone.
    case 23: case 24: case 25: case 26: case 30: case 31:
      fresh();
      break;
    case 27: {
      fresh();
      auto found = findIf("//invitation");
      if (!found.empty()) {
        json list = json::array();
        for (xmlNodePtr inv : found) {
          const std::string userId = KorvaChildText(KorvaChild(inv, "inviter"), "userId").value_or("");
          // An invitation that doesn't name its inviter is left out, whereas a missing comment
          // only becomes an empty string.
          if (userId.empty()) continue;
          list.push_back({{"userId", userId}, {"comment", KorvaChildText(inv, "comment").value_or("")}});
        }
        result["invitations"] = list;
      }
      break;
    }
    case 28: {
      fresh();
      auto found = findIf("//users");
      if (!found.empty()) {
        json list = json::array();
        for (xmlNodePtr users : found)
          for (const xmlNode* user : KorvaChildren(users, "user"))
            if (auto id = KorvaChildText(user, "userId")) list.push_back(*id);
        result["invitations"] = list;
      }
      break;
    }
    case 29: {
      fresh();
      auto found = findIf("//result");
      if (!found.empty()) result["totalFriendCount"] = KorvaInt(KorvaText(found.front()));
      break;
    }
    case 32: {
      fresh();
      auto found = findIf("//users");
      if (!found.empty()) {
        // Unlike state 28, this takes one entry per users element: its first user, or an empty
        // string if it has none. Three elements with an empty second one give ["7", "", "9"], so
        // positions in the list follow the reply.
        json list = json::array();
        for (xmlNodePtr users : found)
          list.push_back(KorvaChildText(KorvaChild(users, "user"), "userId").value_or(""));
        result["userIdsList"] = list;
      }
      break;
    }
    case 34:
      // This one code is turned into a success with a fixed answer. The status has to be reset as
      // well: -20020 is below -9999 and would otherwise choose error event 225 instead of 224.
      if (hasResultCode && host::intValue(reply["resultCode"]) == -20020) {
        result = {{"facebookOptin", "NOT_FETCHED"}, {"resultCode", "0"}};
        status = 0;
      }
      break;
    case 36: {
      fresh();
      auto found = findIf("//gallerys");
      if (!found.empty()) {
        json list = json::array();
        for (xmlNodePtr galleries : found)
          for (const xmlNode* g : KorvaChildren(galleries, "gallery")) {
            IdentityAvatarGallery gallery;
            if (auto v = KorvaChildText(g, "galleryId")) gallery.galleryId = KorvaInt(*v);
            gallery.galleryName = KorvaChildText(g, "galleryName");
            gallery.galleryText = KorvaChildText(g, "galleryText");
            gallery.statusName = KorvaChildText(g, "statusName");
            if (auto v = KorvaChildText(g, "statusId")) gallery.statusId = KorvaInt(*v);
            // A date that can't be read leaves lastUpdateTime unset and keeps the gallery in the
            // list.
            if (auto v = KorvaChildText(g, "lastUpdateTime")) gallery.lastUpdateTime = KorvaParseGalleryDate(*v);
            list.push_back(gallery.encode());
          }
        result["galleryList"] = list;
      }
      break;
    }
    case 37: {
      fresh();
      auto found = findIf("//avatars");
      if (!found.empty()) {
        json list = json::array();
        for (xmlNodePtr avatars : found)
          for (const xmlNode* a : KorvaChildren(avatars, "avatar")) list.push_back(ParseAvatarElement(a).encode());
        result["avatarList"] = list;
      }
      break;
    }
    case 38: {
      fresh();
      auto found = findIf("//users");
      if (!found.empty()) {
        json list = json::array();
        for (xmlNodePtr users : found)
          for (const xmlNode* u : KorvaChildren(users, "user")) {
            // A user without an id still adds an empty object, so the list has one entry per user
            // element. The avatar is read only when there is an id to attach it to.
            json entry = json::object();
            if (auto id = KorvaChildText(u, "userId")) {
              entry["velmarId"] = *id;
              if (const xmlNode* a = KorvaChild(u, "avatar")) entry["avatar"] = ParseAvatarElement(a).encode();
            }
            list.push_back(entry);
          }
        result["userAvatars"] = list;
      }
      break;
    }
    case 40: {
      IdentityEmailOptInStatus optIn;
      // Only the exact text "EVERYONE" gives visibility 4 or makes the user discoverable; other
      // values give 1 and false.
      optIn.visibility = host::describeKey(reply, "showEmail") == "EVERYONE" ? 4 : 1;
      optIn.discoverableByEmail = host::describeKey(reply, "discoverableEmail") == "EVERYONE";
      result = {{"status", optIn.encode()},
                {"resultCode", hasResultCode ? reply["resultCode"] : json()}};
      break;
    }
    case 45: {
      fresh();
      auto found = findIf("//result");
      if (!found.empty()) result["profileVisible"] = host::textToBool(KorvaText(found.front())) ? 1 : 0;
      break;
    }
    case 46: {
      fresh();
      auto found = findIf("//result");
      if (!found.empty()) result["privacySetting"] = KorvaText(found.front());
      break;
    }
    case 47:
      // Success is reported as resultCode 0 and without an error key, which the event choice below
      // reads as error 0.
      result = xmlError == 0 ? json{{"resultCode", 0}} : json{{"error", xmlError}};
      break;
    case 49: {
      fresh();
      auto found = findIf("//user");
      if (!found.empty()) {
        json list = json::array();
        // Ids are sent as unsigned 64-bit numbers here, not as strings as in the other lists. A
        // user without an id is listed as 0.
        for (xmlNodePtr u : found) list.push_back({{"userId", KorvaUnsigned(KorvaChildText(u, "userId").value_or("0"))}});
        result["users"] = list;
      }
      break;
    }
    case 50: {
      fresh();
      auto found = findIf("//blockedState");
      if (!found.empty()) {
        const xmlNode* b = found.front();
        result["blocksOther"] = host::textToBool(KorvaChildText(b, "userBlocksOther").value_or("")) ? 1 : 0;
        result["blockedByOther"] = host::textToBool(KorvaChildText(b, "otherBlocksUser").value_or("")) ? 1 : 0;
        if (auto other = KorvaChildText(b, "otherId")) {
          // The other user's details come from the local data store, not from the reply. When it
          // has no entry for the id, otherUser is left out and the two flags still go through.
          auto cached = QZMTX_KORVAData::getInstance().getBasicUserInfoWithVelmarIds({*other});
          if (!cached.empty() && cached.front()) result["otherUser"] = cached.front()->encode();
        }
      }
      break;
    }
    case 51: {
      fresh();
      // The two lists run in parallel: users[i] belongs to userInfos[i]. A user without a name
      // therefore adds an empty object and is not skipped. Both keys are set even when the reply
      // names no users.
      json users = json::array(), infos = json::array();
      for (xmlNodePtr u : findIf("//user")) {
        // A user without an id names nobody: it adds to neither list.
        auto id = KorvaChildText(u, "userId");
        if (!id) continue;
        users.push_back(*id);
        auto name = KorvaChildText(u, "name");
        infos.push_back(name ? json{{"username", *name}, {"velmarId", *id}} : json::object());
      }
      result["users"] = users;
      result["userInfos"] = infos;
      break;
    }
    default:
      break;
  }

  // Reads the shaped result, so it sees the XML error code after fresh() and also an error field
  // in a JSON reply that was passed through.
  const int e = result.is_object() && result.contains("error") ? host::intValue(result["error"]) : 0;
  // A status of 0 or more with no error is a success. A status below -9999, or any error code,
  // gives the state's own error event. What remains, -9999 to -1 without an error code, is the
  // general server error: -1 stays there, while -10000 goes to the state's error event.
  int event = Event_HalvexServerError;
  if (status >= 0 && e == 0)
    event = events.done;
  else if (status < -9999 || e != 0)
    event = events.error;
  // Reached once on every path through the switch. The shaped result goes along with error events
  // too, and with no handler set the reply is dropped.
  if (eventHandler) eventHandler(event, requestId, result, false);
}
