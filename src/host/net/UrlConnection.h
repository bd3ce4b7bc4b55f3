#pragma once
// URL connections: one HTTP exchange each, carried by libcurl's multi interface and
// driven by the main run loop. Every callback arrives on the main run loop's thread.
//
// On the system clock the loop polls the transfers with a short repeating timer while any
// runs. On a virtual clock the transfers are pumped from the loop's idle hook, which keeps
// virtual time still while a socket is busy and lets it run once the peer has been quiet
// for a little real time: a stalled server then meets the time-out on virtual time.
//
// The time-out is an idle time-out on the process clock: it restarts whenever data
// arrive. TLS peer and host verification are always on. The body is decoded from the
// content encodings that curl supports ("Accept-Encoding" asks for them).
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/foundation/Clock.h"

namespace host::net {

struct UrlRequest {
  std::string url;
  std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD
  // In order; a header given twice is sent twice. "Accept-Encoding" selects the
  // encodings asked for (and decoded); without it every supported one is asked for.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent for POST and PUT (and any method when not empty)
  Duration timeout = std::chrono::seconds(60);
  // The most body bytes taken, counted after content decoding (0: no limit). A longer
  // body stops the exchange with kBodyTooLargeCode, however small it was on the wire.
  size_t maxBodyBytes = 0;
};

// The error code of an exchange whose body passed its request's maxBodyBytes (the
// platform's code for data longer than the maximum).
inline constexpr int kBodyTooLargeCode = -1103;

// A header that can go on the wire as one header: a name of visible characters other than
// ":", and a value without line breaks or other control characters (a tab may stand). A
// line break inside a value would start a header of its own.
bool isSafeHeaderField(const std::string& name, const std::string& value);

struct UrlError {
  // Transport codes follow the platform's URL error codes: -1001 timed out, -1003 host
  // not found, -1004 cannot connect, -1005 connection lost, -1202 bad certificate,
  // -1002 unsupported URL, -1 unknown.
  int code = -1;
  std::string domain = "NSURLErrorDomain";
  std::string description;
  std::string failureReason;
};

// The host of an http(s) URL in lower case, without user, port or brackets; "" when
// the URL names none.
std::string urlHost(const std::string& url);
// A host that names no configured server: empty, the "<not-specified>" marker of
// modules nobody has set, or a name under the reserved example and test domains
// (example, example.com/.net/.org, test, invalid). Such hosts are never looked up
// nor connected to: a connection to one cannot be opened.
bool isUnconfiguredHost(const std::string& host);
inline bool isUnconfiguredServerURL(const std::string& url) { return isUnconfiguredHost(urlHost(url)); }
// The one network this program talks to: the loopback interface ("localhost", 127.0.0.0/8,
// ::1). A connection to any other host is not opened, and a redirect to one is not
// followed, whichever setting or reply named it.
bool isLoopbackHost(const std::string& host);
// Sets up a curl easy handle (a CURL*) for that rule, as every connection is: http and
// https only, no proxy, and a socket opened only to a loopback address, whatever a name
// resolved to or a reply led to. False when curl refused an option.
bool keepToLoopback(void* curlEasy);
// A URL as log lines show it: without user and password, with "***" for every query
// value (a sign-in puts the password there), and cut after kLoggedUrlLength characters
// with the whole length named.
std::string loggableUrl(const std::string& url);
inline constexpr size_t kLoggedUrlLength = 512;
// A text cut as loggableUrl cuts a URL: whole when short enough, otherwise its first
// kLoggedUrlLength bytes (never in the middle of a UTF-8 character) and "... (N bytes)".
std::string cutForLog(const std::string& text);

// What the layer asked of the network since the last reset, in order: the hosts it
// started to resolve and the addresses ("ip:port") it opened sockets to.
struct NetworkActivity {
  std::vector<std::string> lookups;
  std::vector<std::string> connects;
};
NetworkActivity networkActivity();
void resetNetworkActivity();

// Real time a loop on a virtual clock waits for a quiet peer before it lets virtual time
// run on (4 s: long enough for a peer starved of the CPU on a busy machine). A test whose
// only peer stalls on purpose shortens it; the previous value is returned.
std::chrono::milliseconds setQuietWindow(std::chrono::milliseconds window);
// Tells which transfers (by URL) a test's peer holds on purpose: they do not keep a
// virtual clock waiting for the quiet window; the others still do. The previous check
// is returned; an empty one (the default) counts every transfer.
using HeldTransferCheck = std::function<bool(const std::string& url)>;
HeldTransferCheck setHeldTransferCheck(HeldTransferCheck check);

class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
 public:
  struct Handlers {
    // The final response's status and MIME type (without parameters; "" when none).
    std::function<void(int status, const std::string& mimeType)> onResponse;
    std::function<void(const std::string& chunk)> onData;
    std::function<void()> onFinish;
    std::function<void(const UrlError& error)> onFail;
  };

  // Makes a connection and starts it. Null when it cannot be opened (bad URL or curl
  // refusing the options); nothing is then called back.
  static std::shared_ptr<UrlConnection> start(const UrlRequest& request, Handlers handlers);

  ~UrlConnection();
  UrlConnection(const UrlConnection&) = delete;
  UrlConnection& operator=(const UrlConnection&) = delete;

  // Stops the exchange; no callback follows. Safe from inside a callback.
  void cancel();
  bool isRunning() const { return running_; }
  int statusCode() const { return status_; }
  const std::string& mimeType() const { return mime_; }
  // A header of the final response (name in lower case); "" when absent.
  std::string responseHeader(const std::string& lowerName) const;
  const UrlRequest& request() const { return request_; }

  // Connections in flight (tests wait for none).
  static size_t activeCount();

 private:
  friend class CurlDriver;
  UrlConnection(UrlRequest request, Handlers handlers);
  bool open();
  void finish(int curlCode);
  void deliverPending();
  void armTimeout();
  void timedOut();
  void release();

  UrlRequest request_;
  Handlers handlers_;
  void* easy_ = nullptr;
  void* headerList_ = nullptr;
  bool running_ = false;
  bool responseReady_ = false;
  bool responseDelivered_ = false;
  int status_ = 0;
  std::string mime_;
  std::string pending_;
  std::vector<std::string> location_;
  std::string refusal_;  // why the connection stopped itself, shown as its error
  int refusalCode_ = 0;  // its error code, when it is not the transport's
  size_t bodyBytes_ = 0;  // body bytes of the final response taken so far
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  uint64_t timeoutPerform_ = 0;
  char errorBuffer_[256] = {};

  static size_t writeCallback(char* data, size_t size, size_t count, void* self);
  static int lookupCallback(void* resolverState, void* reserved, void* self);
  static size_t headerCallback(char* data, size_t size, size_t count, void* self);
};

}  // namespace host::net
