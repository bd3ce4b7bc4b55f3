#pragma once
// The contacts-feed client: the contacts of an account, fetched page by page from the
// feed service named by the endpoints (SocialEndpoints.h) and read into entries. Without
// a configured service a fetch fails at once. The user name and password are sent only
// to https or loopback services, and "next" links are followed only within the service.
//
// A feed page is JSON: {"feed": {"entry": [...], "link": [{"rel": "next", "href": ...}]}},
// each entry {"title": {"$t"}, "gd$email": [{"address", "primary"}],
// "gd$phoneNumber": [{"$t", "primary"}], "gContact$gender": {"value"}}.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::net {
class UrlConnection;
}

namespace host::social {

struct ContactEmail {
  std::string address;
  bool primary = false;
};
struct ContactPhone {
  std::string text;
  bool primary = false;
};
struct ContactEntry {
  std::optional<std::string> title;
  std::vector<ContactEmail> emails;
  std::vector<ContactPhone> phones;
  std::optional<std::string> gender;
  const ContactEmail* primaryEmail() const;
  const ContactPhone* primaryPhone() const;
};
struct ContactsFeed {
  std::vector<ContactEntry> entries;
  std::optional<std::string> nextLink;
};

// One feed page; nullopt when the text is not a feed. Values of the wrong kind count as
// absent; entries past maxEntries are dropped.
std::optional<ContactsFeed> parseContactsFeed(std::string_view text, size_t maxEntries = 100000);

// "<contacts base>/m8/feeds/contacts/<user>/<projection>"; "" when no service is set.
std::string contactsFeedURLForUserID(const std::string& userId, const std::string& projection);

struct ContactsQuery {
  std::string feedURL;
  int maxResults = 0;  // 0: the service's default
  std::string url() const;
};

struct ContactsError {
  int code = -1;
  std::string description;
};

class ContactsService;

// One fetch in progress; cancel() stops it without a callback.
class ContactsTicket {
 public:
  void cancel();
  bool isRunning() const { return running_; }

 private:
  friend class ContactsService;
  bool running_ = true;
  std::shared_ptr<net::UrlConnection> connection_;
  std::string authorization_;
  ContactsFeed collected_;
  int pages_ = 0;
};

class ContactsService {
 public:
  // feed is set on success (every page's entries), error otherwise.
  using Completion = std::function<void(const std::shared_ptr<ContactsTicket>& ticket,
                                        const ContactsFeed* feed, const ContactsError* error)>;

  bool shouldCacheDatedData = false;
  bool serviceShouldFollowNextLinks = false;
  bool shouldIgnoreUnknownXML = false;

  void setUserCredentials(const std::string& user, const std::string& password);
  // Forgets the user name and password (their bytes overwritten).
  void clearUserCredentials();
  bool hasCredentials() const { return !user_.empty() || !password_.empty(); }

  // Starts a fetch; completion runs on the main loop on a later pass.
  std::shared_ptr<ContactsTicket> fetchFeedWithQuery(const ContactsQuery& query, Completion completion);

  static constexpr int kMaxPages = 100;
  static constexpr size_t kMaxPageBytes = size_t{8} << 20;

  ~ContactsService();

 private:
  static void fetchPage(const std::shared_ptr<ContactsTicket>& ticket, const std::string& url,
                        const std::string& origin, int maxResults, bool follow, Completion completion);
  std::string user_;
  std::string password_;
};

}  // namespace host::social
