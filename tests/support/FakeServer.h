#pragma once
// An HTTP server on 127.0.0.1 with an ephemeral port, on its own threads, whose routes a
// test scripts: status, MIME type, body, extra headers, a real delay before the answer,
// a connection cut after some body bytes, byte ranges honoured or ignored, gzip.
// Requests are recorded for the test to inspect.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

class FakeServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::string target;                               // path and query as sent
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string header(const std::string& lowerName) const;
    bool hasHeader(const std::string& lowerName) const { return headers.count(lowerName) > 0; }
  };

  struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;                        // real time before the answer (cut short by stop);
                                            // from kHoldMs on, a reply that never comes
    size_t cutAfter = std::string::npos;    // close after this many body bytes
    size_t stallAfter = std::string::npos;  // hold the connection after this many (until stop)
    bool honourRange = true;                // a "Range" request gets 206 and the part
    bool gzip = false;                      // body sent gzip-encoded
  };

  using Handler = std::function<Reply(const Request&)>;

  // Starts listening and returns once the server runs.
  FakeServer();
  // Listens on that port of 127.0.0.1 (0: an ephemeral one); throws when it is taken.
  explicit FakeServer(int port);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"

  // Routes match the path exactly; unknown paths answer 404.
  void route(const std::string& path, Handler handler);
  void reply(const std::string& path, Reply reply);

  std::vector<Request> requests() const;
  size_t requestCount(const std::string& path) const;
  // Stops the server (idempotent); waiting replies are released at once.
  void stop();

  static std::string gzipCompress(const std::string& bytes);

  // A delay this long outlasts every time-out of the layer: the request is held, not slow.
  static constexpr int kHoldMs = 60000;
  // True while a server of this process holds a request to the URL (base URL, path and
  // query as sent) with such a delay, or stalls its reply there (stallAfter).
  static bool isHolding(const std::string& url);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace testsupport
