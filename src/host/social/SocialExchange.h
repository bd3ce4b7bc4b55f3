#pragma once
// One HTTP exchange of the social clients, its body collected up to a cap.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/net/UrlConnection.h"

namespace host::social::detail {

struct Reply {
  int status = 0;
  std::string body;
  // Set when the exchange failed (transport, refused start or a body above the cap).
  std::optional<net::UrlError> error;
};

// Starts the exchange; done runs once on the main loop, always on a later pass than
// this call, unless the returned connection is cancelled first. The connection is null
// when it could not be opened (done still reports the failure).
std::shared_ptr<net::UrlConnection> exchange(const net::UrlRequest& request, size_t maxBytes,
                                             std::function<void(const Reply&)> done);

}  // namespace host::social::detail
