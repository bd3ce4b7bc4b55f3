#include "support/FakeServer.h"

#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>

namespace testsupport {
namespace {
std::mutex heldMutex;
// A multiset, as two requests may hold the same URL at once: each adds an entry and erases just
// one by iterator, so isHolding() stays true until the last is gone. Lock heldMutex first.
std::multiset<std::string>& heldUrls() {
  static std::multiset<std::string> urls;
  return urls;
}

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

struct FakeServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable stopCond;
  bool stopping = false;
  std::map<std::string, Handler> routes;
  std::vector<Request> log;
  std::string baseUrl;

  void handle(const httplib::Request& cReq, httplib::Response& res) {
    // The server would apply ranges and compression on its own: the script decides here.
    auto& raw = const_cast<httplib::Request&>(cReq);
    Request req;
    req.method = raw.method;
    req.path = raw.path;
    req.target = raw.target;
    req.body = raw.body;
    for (const auto& [k, v] : raw.headers) req.headers.emplace(lowered(k), v);
    raw.ranges.clear();
    raw.headers.erase("Accept-Encoding");
    Handler handler;
    {
      // Logged before the lookup, so a request that gets 404 is counted too. The handler is copied
      // out and runs unlocked: it may call requests() or route() itself, and a slow reply does not
      // block the others.
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back(req);
      auto it = routes.find(req.path);
      if (it != routes.end()) handler = it->second;
    }
    if (!handler) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    Reply reply = handler(req);
    if (reply.delayMs > 0) {
      const bool held = reply.delayMs >= kHoldMs;
      const std::string url = baseUrl + req.target;
      if (held) {
        std::lock_guard<std::mutex> lock(heldMutex);
        heldUrls().insert(url);
      }
      bool stopped;
      {
        std::unique_lock<std::mutex> lock(mutex);
        stopCond.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping; });
        stopped = stopping;
      }
      if (held) {
        std::lock_guard<std::mutex> lock(heldMutex);
        heldUrls().erase(heldUrls().find(url));
      }
      // A delay that stop() interrupts ends in 503, not in the scripted reply.
      if (stopped) {
        res.status = 503;
        return;
      }
    }
    std::string body = reply.body;
    int status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    const std::string range = req.header("range");
    if (reply.honourRange && !range.empty() && status == 200) {
      long long first = -1, last = -1;
      const long long total = static_cast<long long>(body.size());
      // With a 10-byte body, "bytes=2-" leaves last at -1, which becomes 9: 8 bytes go out as
      // "bytes 2-9/10". "bytes=10-" starts past the end and gets 416. "bytes=-5" reads as first =
      // -5, so the range is passed over and the whole body goes with 200.
      if (std::sscanf(range.c_str(), "bytes=%lld-%lld", &first, &last) >= 1 && first >= 0) {
        if (last < 0 || last >= total) last = total - 1;
        if (first >= total || first > last) {
          status = 416;
          res.set_header("Content-Range", "bytes */" + std::to_string(total));
          body.clear();
        } else {
          status = 206;
          res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                              "/" + std::to_string(total));
          body = body.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
        }
      }
    }
    // Compressed after the range is taken, so Content-Range counts plain bytes, while stallAfter
    // and cutAfter count compressed ones.
    if (reply.gzip) {
      body = gzipCompress(body);
      res.set_header("Content-Encoding", "gzip");
    }
    res.status = status;
    if (reply.stallAfter != std::string::npos && reply.stallAfter < body.size()) {
      auto part = std::make_shared<std::string>(body.substr(0, reply.stallAfter));
      const std::string url = baseUrl + req.target;
      // Announces the full size but sends only the part: with 10 bytes and stallAfter 4, the first
      // call writes 4 bytes and the next, at offset 4, waits. The provider runs after handle() has
      // returned, hence the shared part and the copied URL.
      res.set_content_provider(
          body.size(), reply.contentType, [this, part, url](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset < part->size()) {
              sink.write(part->data() + offset, part->size() - offset);
              return true;
            }
            // Held from here on: the rest never comes, as with a reply held from kHoldMs.
            {
              std::lock_guard<std::mutex> lock(heldMutex);
              heldUrls().insert(url);
            }
            {
              std::unique_lock<std::mutex> lock(mutex);
              // Ends at stop() or after 30 seconds, whichever comes first; returning false then
              // drops the connection.
              stopCond.wait_for(lock, std::chrono::seconds(30), [this] { return stopping; });
            }
            std::lock_guard<std::mutex> lock(heldMutex);
            heldUrls().erase(heldUrls().find(url));
            return false;
          });
      return;
    }
    if (reply.cutAfter != std::string::npos && reply.cutAfter < body.size()) {
      auto part = std::make_shared<std::string>(body.substr(0, reply.cutAfter));
      res.set_content_provider(body.size(), reply.contentType,
                               [part](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < part->size()) {
                                   sink.write(part->data() + offset, part->size() - offset);
                                   return true;
                                 }
                                 return false;  // the rest never comes: the connection closes
                               });
      return;
    }
    res.set_content(body, reply.contentType);
  }
};

std::string FakeServer::Request::header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? std::string() : it->second;
}

FakeServer::FakeServer() : FakeServer(0) {}

FakeServer::FakeServer(int port) : impl_(std::make_unique<Impl>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->server.Put(".*", handler);
  impl_->server.Delete(".*", handler);
  impl_->server.Patch(".*", handler);
  impl_->server.set_keep_alive_max_count(1);
  if (port > 0)
    port_ = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
  else
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake server: cannot bind 127.0.0.1");
  // Set before the thread starts, because handle() reads it without a lock.
  impl_->baseUrl = baseUrl();
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!impl_->server.is_running()) throw std::runtime_error("fake server: did not start");
}

FakeServer::~FakeServer() { stop(); }

void FakeServer::stop() {
  {
    // Set under the lock, so a waiting reply cannot miss it between testing the flag and going to
    // sleep. The lock is released before the join, as those replies need it to wake up.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopCond.notify_all();
  // After the first call the thread is no longer joinable, so the destructor's repeat skips this.
  if (impl_->thread.joinable()) {
    impl_->server.stop();
    impl_->thread.join();
  }
}

std::string FakeServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool FakeServer::isHolding(const std::string& url) {
  std::lock_guard<std::mutex> lock(heldMutex);
  return heldUrls().count(url) > 0;
}

void FakeServer::route(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->routes[path] = std::move(handler);
}

void FakeServer::reply(const std::string& path, Reply reply) {
  route(path, [reply](const Request&) { return reply; });
}

std::vector<FakeServer::Request> FakeServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->log;
}

size_t FakeServer::requestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  size_t n = 0;
  for (const auto& r : impl_->log)
    if (r.path == path) ++n;
  return n;
}

std::string FakeServer::gzipCompress(const std::string& bytes) {
  z_stream zs{};
  // 15 + 16 asks zlib for the largest window with a gzip header and trailer.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  // Leaves room for the whole result, so a single Z_FINISH call is enough; total_out then gives
  // the real length.
  out.resize(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace testsupport
