/*
 * Fetches a contacts feed over HTTP and turns its JSON pages into entries, gathering them on a
 * ticket that the caller can cancel. fetchFeedWithQuery checks the URL and copies the credentials
 * into the ticket as a ready header; fetchPage then requests a page, parses it and calls itself
 * for the next link. From then on the ticket carries the state, so a running fetch does not use
 * the service object. Every ending cancels the ticket before it calls the completion, so a fetch
 * reports at most once.
 */
#include "host/social/ContactsService.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "host/foundation/Log.h"
#include "host/foundation/PropertyList.h"
#include "host/foundation/RunLoop.h"
#include "host/social/SocialEndpoints.h"
#include "host/social/SocialExchange.h"

namespace host::social {
namespace {

std::optional<std::string> textOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

// {"$t": text} or a plain string.
std::optional<std::string> feedText(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_object()) {
    const auto t = it->find("$t");
    return t == it->end() ? std::nullopt : textOf(*t);
  }
  return textOf(*it);
}

// The flag may be the boolean true or the exact string "true"; a number or "TRUE" counts as not
// primary.
bool primaryFlag(const nlohmann::json& object) {
  const auto it = object.find("primary");
  if (it == object.end()) return false;
  return (it->is_boolean() && it->get<bool>()) || (it->is_string() && it->get<std::string>() == "true");
}

// The pointer leads into the given object, so it is valid only while the parsed document lives.
const nlohmann::json* arrayAt(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

void fail(const std::shared_ptr<ContactsTicket>& ticket, const ContactsService::Completion& completion,
          ContactsError error) {
  // Posting to the main loop lets the caller receive the ticket before the completion runs; a
  // cancel() made in between suppresses the completion.
  RunLoop::main().performOnMain([ticket, completion, error] {
    if (!ticket->isRunning()) return;
    ticket->cancel();
    completion(ticket, nullptr, &error);
  });
}

}  // namespace

const ContactEmail* ContactEntry::primaryEmail() const {
  for (const auto& e : emails)
    if (e.primary) return &e;
  return nullptr;
}

const ContactPhone* ContactEntry::primaryPhone() const {
  for (const auto& p : phones)
    if (p.primary) return &p;
  return nullptr;
}

std::optional<ContactsFeed> parseContactsFeed(std::string_view text, size_t maxEntries) {
  // With exceptions turned off, malformed text yields a discarded value, which fails the is_object
  // test below.
  const nlohmann::json root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!root.is_object()) return std::nullopt;
  const auto feedIt = root.find("feed");
  if (feedIt == root.end() || !feedIt->is_object()) return std::nullopt;
  const nlohmann::json& feed = *feedIt;
  ContactsFeed out;
  if (const nlohmann::json* entries = arrayAt(feed, "entry")) {
    for (const auto& e : *entries) {
      // Entries that are not objects are skipped before the limit is tested, so they use up none
      // of maxEntries.
      if (!e.is_object()) continue;
      if (out.entries.size() >= maxEntries) break;
      ContactEntry entry;
      entry.title = feedText(e, "title");
      if (const nlohmann::json* emails = arrayAt(e, "gd$email"))
        for (const auto& m : *emails)
          if (m.is_object())
            if (auto address = feedText(m, "address")) entry.emails.push_back({*address, primaryFlag(m)});
      if (const nlohmann::json* phones = arrayAt(e, "gd$phoneNumber"))
        for (const auto& p : *phones)
          if (p.is_object())
            if (auto number = feedText(p, "$t")) entry.phones.push_back({*number, primaryFlag(p)});
      const auto gender = e.find("gContact$gender");
      if (gender != e.end() && gender->is_object()) entry.gender = feedText(*gender, "value");
      out.entries.push_back(std::move(entry));
    }
  }
  if (const nlohmann::json* links = arrayAt(feed, "link"))
    for (const auto& l : *links)
      if (l.is_object() && feedText(l, "rel") == "next") {
        // Only the first "next" link is looked at; if it has no href, nextLink stays empty and
        // paging ends.
        out.nextLink = feedText(l, "href");
        break;
      }
  return out;
}

std::string contactsFeedURLForUserID(const std::string& userId, const std::string& projection) {
  std::string base = endpoints().contactsURL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (base.empty()) return {};
  return base + "/m8/feeds/contacts/" + percentEncode(userId) + "/" + percentEncode(projection);
}

std::string ContactsQuery::url() const {
  std::string out = feedURL + (feedURL.find('?') == std::string::npos ? "?" : "&") + "alt=json";
  if (maxResults > 0) out += "&max-results=" + std::to_string(maxResults);
  return out;
}

void ContactsTicket::cancel() {
  // Cleared before the connection is cancelled, so that a reply arriving during that call finds
  // the ticket stopped.
  running_ = false;
  if (connection_) connection_->cancel();
  connection_.reset();
  wipe(authorization_);
}

ContactsService::~ContactsService() { clearUserCredentials(); }

void ContactsService::setUserCredentials(const std::string& user, const std::string& password) {
  // The old bytes are overwritten first, since assigning may move to a new buffer and leave them
  // in freed memory.
  clearUserCredentials();
  user_ = user;
  password_ = password;
}

void ContactsService::clearUserCredentials() {
  wipe(user_);
  wipe(password_);
}

std::shared_ptr<ContactsTicket> ContactsService::fetchFeedWithQuery(const ContactsQuery& query,
                                                                    Completion completion) {
  auto ticket = std::make_shared<ContactsTicket>();
  if (query.feedURL.empty()) {
    fail(ticket, completion, {-1002, "no contacts service is configured"});
    return ticket;
  }
  // Tested before the header is built, and also when no credentials are set, so such a URL is not
  // contacted at all.
  if (!isCredentialSafeURL(query.feedURL)) {
    ZLOG_WARN("social: the contacts service is neither https nor loopback; credentials not sent");
    fail(ticket, completion, {-1202, "the contacts service is not secure"});
    return ticket;
  }
  if (hasCredentials()) {
    std::string pair = user_ + ":" + password_;
    // User "a" and password "b" make "a:b", sent as "Basic YTpi". The plain pair is wiped as soon
    // as it is encoded.
    ticket->authorization_ = "Basic " + base64Encode(pair);
    wipe(pair);
  }
  fetchPage(ticket, query.url(), query.feedURL, query.maxResults, serviceShouldFollowNextLinks,
            std::move(completion));
  return ticket;
}

void ContactsService::fetchPage(const std::shared_ptr<ContactsTicket>& ticket, const std::string& url,
                                const std::string& origin, int maxResults, bool follow,
                                Completion completion) {
  net::UrlRequest request;
  request.url = url;
  request.headers.emplace_back("Accept", "application/json");
  if (!ticket->authorization_.empty()) request.headers.emplace_back("Authorization", ticket->authorization_);
  request.timeout = std::chrono::seconds(30);
  ++ticket->pages_;
  // The exchange holds its ticket until the fetch ends, whether or not the caller keeps it;
  // every end drops the connection, which lets the ticket go.
  ticket->connection_ = detail::exchange(
      request, kMaxPageBytes, [ticket, origin, maxResults, follow, completion](const detail::Reply& reply) {
        // This copy keeps the ticket alive to the end of the callback, even after cancel() has
        // dropped the connection.
        const std::shared_ptr<ContactsTicket> t = ticket;
        if (!t->isRunning()) return;
        if (reply.error || reply.status != 200) {
          const ContactsError error{reply.error ? reply.error->code : reply.status,
                                    reply.error ? reply.error->description : "the feed request failed"};
          t->cancel();
          return completion(t, nullptr, &error);
        }
        // With maxResults 25 and 10 entries collected, room is 15. The subtraction cannot wrap,
        // because a full collection never asks for another page.
        const size_t room = maxResults > 0 ? size_t(maxResults) - t->collected_.entries.size() : 100000;
        auto page = parseContactsFeed(reply.body, room);
        if (!page) {
          t->cancel();
          const ContactsError error{-1, "the reply is not a contacts feed"};
          return completion(t, nullptr, &error);
        }
        for (auto& e : page->entries) t->collected_.entries.push_back(std::move(e));
        const bool full = maxResults > 0 && t->collected_.entries.size() >= size_t(maxResults);
        if (follow && page->nextLink && !full) {
          // Each page is sent the same authorization header, so the link must match the origin of
          // the first feed URL. pages_ counts requests already started: a next link on page 100
          // ends the fetch with an error, and the entries collected so far are not delivered.
          if (!isSameOrigin(*page->nextLink, origin) || t->pages_ >= kMaxPages) {
            ZLOG_WARN("social: a contacts feed link leaves the service or runs past %d pages; stopped",
                      kMaxPages);
            t->cancel();
            const ContactsError error{-1, "the feed's next link was refused"};
            return completion(t, nullptr, &error);
          }
          return fetchPage(t, *page->nextLink, origin, maxResults, follow, completion);
        }
        t->cancel();
        // cancel() leaves collected_ alone, so the entries can still be moved out. The feed is a
        // local, so the completion must copy what it wants to keep.
        ContactsFeed feed = std::move(t->collected_);
        completion(t, &feed, nullptr);
      });
}

}  // namespace host::social
