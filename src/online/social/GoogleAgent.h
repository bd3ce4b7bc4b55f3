#pragma once
// Reads the contacts of the user's contacts-feed account for the social session. The
// user name and password the user typed are kept by the shared contacts service only
// while a fetch runs: they are dropped (overwritten) when it ends.
#include <memory>
#include <string>
#include <vector>

#include "host/social/ContactsService.h"
#include "online/social/GoogleUser.h"

// Every callback has an empty default: a delegate that does not take one is not told.
class GoogleAgentDelegate {
 public:
  virtual ~GoogleAgentDelegate() = default;
  virtual void contactsFetched(const std::vector<GoogleUser>& contacts) { (void)contacts; }
  virtual void contactsFetchedError() {}
};

class GoogleAgent {
 public:
  static constexpr int kMaxContacts = 2000;

  GoogleAgent() = default;
  ~GoogleAgent();
  GoogleAgent(const GoogleAgent&) = delete;
  GoogleAgent& operator=(const GoogleAgent&) = delete;

  GoogleAgentDelegate* delegate() const { return delegate_; }
  void setDelegate(GoogleAgentDelegate* delegate) { delegate_ = delegate; }

  // Starts one fetch of the account's contacts ("default" user, "thin" projection, at
  // most 2000); an empty user name or password fails at once without a request.
  void getContacts(const std::string& user, const std::string& password);
  // The client's completion: the entries become GoogleUser records, in order.
  void contactsFetched(const std::shared_ptr<host::social::ContactsTicket>& ticket,
                       const host::social::ContactsFeed* feed, const host::social::ContactsError* error);

  // The one contacts service of the process (cache dated data, follow next links,
  // ignore unknown elements), made on first use.
  static host::social::ContactsService& sharedService();

 private:
  GoogleAgentDelegate* delegate_ = nullptr;
  std::shared_ptr<host::social::ContactsTicket> ticket_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
