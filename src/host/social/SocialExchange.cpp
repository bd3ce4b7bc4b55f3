#include "host/social/SocialExchange.h"

#include "host/foundation/RunLoop.h"

namespace host::social::detail {

std::shared_ptr<net::UrlConnection> exchange(const net::UrlRequest& request, size_t maxBytes,
                                             std::function<void(const Reply&)> done) {
  auto reply = std::make_shared<Reply>();
  auto finish = std::make_shared<std::function<void(const Reply&)>>(std::move(done));
  auto self = std::make_shared<std::weak_ptr<net::UrlConnection>>();
  net::UrlConnection::Handlers h;
  h.onResponse = [reply](int status, const std::string&) { reply->status = status; };
  h.onData = [reply, finish, self, maxBytes](const std::string& chunk) {
    if (reply->error) return;
    if (reply->body.size() + chunk.size() > maxBytes) {
      reply->error = net::UrlError{-1103, "NSURLErrorDomain", "resource exceeds maximum size", ""};
      reply->body.clear();
      if (auto c = self->lock()) c->cancel();
      auto f = *finish;
      Reply r = *reply;
      RunLoop::main().performOnMain([f, r] { f(r); });
      return;
    }
    reply->body += chunk;
  };
  h.onFinish = [reply, finish] { (*finish)(*reply); };
  h.onFail = [reply, finish](const net::UrlError& error) {
    reply->error = error;
    (*finish)(*reply);
  };
  auto connection = net::UrlConnection::start(request, h);
  if (!connection) {
    Reply refused;
    refused.error = net::UrlError{-1002, "NSURLErrorDomain", "unsupported URL", ""};
    auto f = *finish;
    RunLoop::main().performOnMain([f, refused] { f(refused); });
    return nullptr;
  }
  *self = connection;
  return connection;
}

}  // namespace host::social::detail
