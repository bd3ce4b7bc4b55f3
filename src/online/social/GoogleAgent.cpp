/*
 * Fetches the account's contacts through one shared service and passes them to the delegate as
 * GoogleUser records. getContacts sets the credentials and starts the fetch; its completion clears
 * them and calls contactsFetched if the agent still exists. The alive_ flag guards that last step,
 * as the completion holds a plain pointer to the agent.
 */
#include "online/social/GoogleAgent.h"

#include "host/foundation/Log.h"

host::social::ContactsService& GoogleAgent::sharedService() {
  static host::social::ContactsService* service = [] {
    auto* s = new host::social::ContactsService();  // kept for the process
    s->shouldCacheDatedData = true;
    s->serviceShouldFollowNextLinks = true;
    s->shouldIgnoreUnknownXML = true;
    return s;
  }();
  return *service;
}

GoogleAgent::~GoogleAgent() {
  *alive_ = false;
  // alive_ is already false here, so a completion run during the cancel does not call into this
  // agent.
  if (ticket_ && ticket_->isRunning()) {
    ticket_->cancel();
    sharedService().clearUserCredentials();
  }
}

void GoogleAgent::getContacts(const std::string& user, const std::string& password) {
  host::social::ContactsQuery query;
  query.feedURL = host::social::contactsFeedURLForUserID("default", "thin");
  query.maxResults = kMaxContacts;
  auto& service = sharedService();
  if (user.empty() || password.empty()) {
    if (delegate_) delegate_->contactsFetchedError();
    return;
  }
  service.setUserCredentials(user, password);
  // Held weakly: once the agent is gone the lock fails and the result is dropped.
  std::weak_ptr<bool> alive = alive_;
  ticket_ = service.fetchFeedWithQuery(
      query, [this, alive](const auto& ticket, const auto* feed, const auto* error) {
        // The password is kept no longer than the fetch that needs it.
        sharedService().clearUserCredentials();
        if (auto a = alive.lock(); a && *a) contactsFetched(ticket, feed, error);
      });
}

void GoogleAgent::contactsFetched(const std::shared_ptr<host::social::ContactsTicket>&,
                                  const host::social::ContactsFeed* feed,
                                  const host::social::ContactsError* error) {
  // Released before the delegate is told, so a fetch it starts from the callback keeps its new
  // ticket.
  ticket_.reset();
  if (error || !feed) {
    // -1 is logged when there is neither an error nor a feed.
    ZLOG_INFO("Error for fetching contacts: %d", error ? error->code : -1);
    if (delegate_) delegate_->contactsFetchedError();
    return;
  }
  std::vector<GoogleUser> contacts;
  contacts.reserve(feed->entries.size());
  for (const auto& entry : feed->entries) contacts.push_back(GoogleUser::fromContactEntry(entry));
  // Contacts' names and addresses stay out of the log: the count only.
  ZLOG_DEBUG("Google Agent: %zu contacts fetched", contacts.size());
  if (delegate_) delegate_->contactsFetched(contacts);
}
