/*
 * Runs HTTP exchanges over curl, kept to the loopback interface, and reports them through
 * handlers. start() builds a connection; open() checks URL and headers, sets up an easy handle and
 * gives it to CurlDriver, whose pump() runs from the main loop's idle hook or poll timer. The curl
 * callbacks record what arrives or stop the transfer; handlers run later, outside curl's own
 * calls, from deliverPending(), finish() and timedOut(). An exchange ends through release(), which
 * detaches the easy handle before freeing it. The record of look-ups and connects is shared by the
 * connections and guarded by one mutex.
 */
#include "host/net/UrlConnection.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace host::net {
namespace {

// Real time a virtual-clock loop waits for a quiet peer before it lets virtual time run
// (long enough for a peer starved of the CPU on a busy machine to answer).
std::atomic<int64_t> quietWindowMs{4000};
// Main thread only, as the loop's hooks.
HeldTransferCheck& heldTransferCheck() {
  static HeldTransferCheck check;
  return check;
}
// Poll period of the system-clock loop while transfers run.
constexpr auto kRealPollPeriod = std::chrono::milliseconds(2);

std::string lowerCopy(std::string s) {
  // The cast matters for bytes from 0x80 up: as a negative char they would be outside what tolower
  // accepts.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimCopy(const std::string& s) {
  // [b, e) is what remains; for text of white space only both meet and the result is empty.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Maps a curl result to the platform's URL error codes. A callback that stops its transfer by
// returning 0 ends in CURLE_WRITE_ERROR, which falls to the default -1; finish() then puts
// refusalCode_ in its place if one was set.
UrlError errorForCurl(int code, const char* detail) {
  UrlError e;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      e.code = -1001;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      e.code = -1003;
      break;
    case CURLE_COULDNT_CONNECT:
      e.code = -1004;
      break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      e.code = -1005;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      e.code = -1202;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      e.code = -1002;
      break;
    default:
      e.code = -1;
  }
  // The detail is curl's error buffer or the connection's own refusal text; when it is null or
  // empty, curl's general text for the code stands in. failureReason holds the general text in
  // both cases.
  e.description = detail && *detail ? detail : curl_easy_strerror(static_cast<CURLcode>(code));
  e.failureReason = curl_easy_strerror(static_cast<CURLcode>(code));
  return e;
}

// Must be held around each use of activity(), which does no locking itself.
std::mutex& activityMutex() {
  static std::mutex m;
  return m;
}

NetworkActivity& activity() {
  static NetworkActivity a;
  return a;
}

// The character before the suffix must be a dot: "api.example.com" matches "example.com", while
// "myexample.com" does not, because a "y" stands there.
bool hasDomainSuffix(const std::string& host, const std::string& domain) {
  return host == domain || (host.size() > domain.size() &&
                            host.compare(host.size() - domain.size(), std::string::npos, domain) == 0 &&
                            host[host.size() - domain.size() - 1] == '.');
}

// The URL a transfer is at now: the request's, or the last redirect's.
std::string currentUrl(void* easy, const std::string& requestUrl) {
  // The string belongs to the easy handle, so it is returned as a copy that outlives the handle.
  char* url = nullptr;
  if (easy && curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url &&
      *url)
    return url;
  return requestUrl;
}

// The host a Location value leads to from `fromUrl`, read by curl's own URL parser with the
// flags curl follows redirects with, so that no spelling ("http:/host", backslashes, a
// path) leads curl somewhere else than this says. "" when curl could not follow it.
std::string redirectHost(const std::string& fromUrl, const std::string& location) {
  std::string host;
  CURLU* url = curl_url();
  char* part = nullptr;
  // Setting a second URL on the same handle resolves it against the first, so a relative "/next"
  // keeps the host of fromUrl.
  if (url && curl_url_set(url, CURLUPART_URL, fromUrl.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part)
    host = part;
  // Both clean-up calls accept null, so a failure at any step above needs no branch of its own.
  curl_free(part);
  curl_url_cleanup(url);
  // curl gives an IPv6 host as "[::1]", but isLoopbackHost() parses the bare "::1". Trailing dots
  // and letter case are evened out for the same comparison.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  while (!host.empty() && host.back() == '.') host.pop_back();
  return lowerCopy(host);
}

// curl calls this once it has an address and before it connects, so the test here is on the
// numeric address, not on the name in the URL. CURL_SOCKET_BAD makes the connection attempt fail.
curl_socket_t openCountedSocket(void*, curlsocktype, curl_sockaddr* address) {
  // An address of another family leaves "?" here, which fails the loopback test below and is
  // refused.
  char text[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (address->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (address->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    port = ntohs(in6->sin6_port);
  }
  {
    // Recorded before the test, so a refused address appears in the activity list too. The braces
    // release the mutex before logging and opening the socket.
    std::lock_guard<std::mutex> lock(activityMutex());
    activity().connects.push_back(std::string(text) + ":" + std::to_string(port));
  }
  // The last guard of the loopback rule: a name that resolved elsewhere is not reached.
  if (!isLoopbackHost(text)) {
    ZLOG_WARN("url connection: %s is not on the loopback interface; not connected", text);
    return CURL_SOCKET_BAD;
  }
  ZLOG_DEBUG("url connection: connecting to %s port %d", text, port);
  return socket(address->family, address->socktype, address->protocol);
}

}  // namespace

std::string urlHost(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const size_t start = scheme + 3;
  // The authority ends at the first "/", "?" or "#", so an "@" or ":" in the path or query can't
  // be taken for part of the host.
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string host;
  if (!authority.empty() && authority[0] == '[') {
    // Brackets are handled apart because an IPv6 address is full of colons: "[::1]:8080" gives
    // "::1", where cutting at the first colon would leave "[". Without a closing bracket the rest
    // of the authority is taken.
    const size_t close = authority.find(']');
    host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  while (!host.empty() && host.back() == '.') host.pop_back();  // "example." is "example"
  return lowerCopy(host);
}

bool isSafeHeaderField(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  // Names are held to visible ASCII without ":". Values may also hold spaces, tabs and bytes from
  // 0x80 up, and may be empty. The unsigned type keeps those high bytes from comparing as less
  // than 0x20.
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7F || c == ':') return false;
  for (unsigned char c : value)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

std::string cutForLog(const std::string& text) {
  if (text.size() <= kLoggedUrlLength) return text;
  // text[end] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut would
  // split a character, so end moves back to that character's lead byte. 600 ASCII bytes give the
  // first 512 and "... (600 bytes)".
  size_t end = kLoggedUrlLength;
  // Back to the start of a UTF-8 character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Without user and password, and with "***" for every query value.
static std::string maskedUrl(const std::string& url) {
  std::string out = url;
  const size_t scheme = out.find("://");
  const size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t authorityEnd = std::min(out.find_first_of("/?#", authorityStart), out.size());
  const size_t at = out.rfind('@', authorityEnd);
  if (scheme != std::string::npos && at != std::string::npos && at >= authorityStart)
    out.erase(authorityStart, at + 1 - authorityStart);
  const size_t query = out.find('?');
  if (query == std::string::npos) return out;
  const size_t fragment = std::min(out.find('#', query), out.size());
  std::string masked = out.substr(0, query + 1);
  size_t i = query + 1;
  while (i < fragment) {
    size_t end = std::min(out.find('&', i), fragment);
    // The "=" found may belong to a later parameter. For "b" in "b&c=2" it lies past end, so "b"
    // is copied whole and not masked.
    const size_t eq = out.find('=', i);
    masked += eq < end ? out.substr(i, eq + 1 - i) + "***" : out.substr(i, end - i);
    if (end < fragment) masked += '&';
    i = end + 1;
  }
  return masked + out.substr(fragment);
}

// Masked first, then cut: a cut ahead of the "@" would leave a user part that maskedUrl no longer
// recognises. The byte count named is therefore that of the masked text.
std::string loggableUrl(const std::string& url) { return cutForLog(maskedUrl(url)); }

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool isUnconfiguredHost(const std::string& host) {
  if (host.empty() || host == "<not-specified>") return true;
  for (const char* domain : {"example", "example.com", "example.net", "example.org", "test", "invalid"})
    if (hasDomainSuffix(host, domain)) return true;
  return false;
}

bool keepToLoopback(void* curlEasy) {
  auto* easy = static_cast<CURL*>(curlEasy);
  if (!easy) return false;
  // After the first refused option the remaining ones are not set, so a handle for which this
  // returns false must not be used for a transfer.
  bool ok = curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // A proxy named in the environment (http_proxy, ALL_PROXY, ...) is not used: the game
  // speaks to its servers directly, and only on the loopback interface.
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openCountedSocket) == CURLE_OK;
  return ok;
}

NetworkActivity networkActivity() {
  // The lock covers the copy, so the caller gets a snapshot that later look-ups and connects do
  // not change.
  std::lock_guard<std::mutex> lock(activityMutex());
  return activity();
}

void resetNetworkActivity() {
  std::lock_guard<std::mutex> lock(activityMutex());
  activity() = NetworkActivity();
}

std::chrono::milliseconds setQuietWindow(std::chrono::milliseconds window) {
  return std::chrono::milliseconds(quietWindowMs.exchange(window.count()));
}

HeldTransferCheck setHeldTransferCheck(HeldTransferCheck check) {
  // After the swap the parameter holds the previous check, which goes back to the caller for
  // restoring later.
  std::swap(heldTransferCheck(), check);
  return check;
}

// The one multi handle of the process, pumped by the main run loop.
class CurlDriver {
 public:
  // Never destroyed: connections owned by other static objects may still be cancelled
  // while the process exits, after a function-local driver would be gone.
  static CurlDriver& instance() {
    static CurlDriver* driver = new CurlDriver;
    return *driver;
  }

  bool add(const std::shared_ptr<UrlConnection>& c) {
    if (curl_multi_add_handle(multi_, static_cast<CURL*>(c->easy_)) != CURLM_OK) return false;
    // The map shares ownership, so a running connection stays alive even if its caller drops the
    // pointer. remove() ends that.
    active_[c->easy_] = c;
    // A new transfer starts a fresh quiet window; otherwise a long idle time before it would count
    // as silence of its peer.
    lastActivity_ = std::chrono::steady_clock::now();
    bind();
    return true;
  }

  void remove(UrlConnection* c) {
    if (!c->easy_) return;
    // Detaching comes first: release() frees the easy handle right after this call, and curl
    // requires it to be out of the multi handle by then. Erasing a handle that was never added
    // does nothing.
    curl_multi_remove_handle(multi_, static_cast<CURL*>(c->easy_));
    active_.erase(c->easy_);
  }

  void touch() { lastActivity_ = std::chrono::steady_clock::now(); }
  size_t count() const { return active_.size(); }

  // Moves every transfer on and delivers what arrived. waitMs > 0 waits that long for
  // socket activity first.
  void pump(int waitMs) {
    if (active_.empty()) return;
    if (pumping_) return;  // a callback ran the loop again
    pumping_ = true;
    int running = 0;
    curl_multi_perform(multi_, &running);
    if (waitMs > 0 && running > 0) {
      curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
      curl_multi_perform(multi_, &running);
    }
    // Results are gathered before any is acted on, because finish() removes handles from the multi
    // handle, which would invalidate curl's messages. The shared pointers keep the connections
    // alive until their turn.
    std::vector<std::pair<std::shared_ptr<UrlConnection>, int>> done;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = active_.find(msg->easy_handle);
      if (it != active_.end()) done.emplace_back(it->second, static_cast<int>(msg->data.result));
    }
    // A copy, because handlers may start or cancel connections and so change active_ during the
    // loop below.
    std::vector<std::shared_ptr<UrlConnection>> all;
    for (auto& [easy, c] : active_) all.push_back(c);
    // Cleared before the handlers run, so a handler that runs the loop again can still move
    // transfers on.
    pumping_ = false;
    // Response and data go out before any finish, so onFinish or onFail comes after the last
    // chunk. running_ is tested each time because an earlier handler may have cancelled this
    // connection.
    for (auto& c : all)
      if (c->running_) c->deliverPending();
    for (auto& [c, code] : done)
      if (c->running_) c->finish(code);
  }

 private:
  CurlDriver() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }

  // Hooks the driver into the current main loop; a loop replaced since (tests make a
  // fresh one each) drops the old hook with itself, which expires the token.
  void bind() {
    RunLoop& loop = RunLoop::main();
    // The token is owned by the hook's closure alone once bind() returns. While the loop keeps the
    // hook, lock() succeeds and no second one is added. When it has expired, the old poll timer is
    // forgotten too, as it belonged to the replaced loop.
    if (!hookToken_.lock()) {
      auto token = std::make_shared<int>(0);
      hookToken_ = token;
      pollTimer_.reset();
      // Sockets are waited on only for a transfer whose peer may still answer: one held on
      // purpose (a test's stalled server) moves on at the loop's next timer, so each of a
      // time-out's virtual steps costs no real wait.
      loop.addIdleHook([this, token]() -> bool {
        const bool awaits = awaitsPeer();
        pump(awaits ? 2 : 0);
        // True holds virtual time still. With a window of 4000 ms, a peer last heard from 1 s ago
        // still holds it; after 4 s of silence time may run. awaitsPeer() is asked again because
        // pump() may have ended the last transfer.
        return awaitsPeer() && std::chrono::steady_clock::now() - lastActivity_ < std::chrono::milliseconds(quietWindowMs.load());
      });
    }
    if (!clock().isVirtual()) {
      // One timer serves all transfers. It invalidates itself once none is left, and the next
      // add() finds it gone or invalid and schedules another.
      auto timer = pollTimer_.lock();
      if (!timer || !timer->isValid()) {
        pollTimer_ = loop.scheduleTimer(kRealPollPeriod, true, [this](Timer& t) {
          pump(0);
          if (active_.empty()) t.invalidate();
        });
      }
    }
  }

  // A transfer is under way whose peer may still answer.
  bool awaitsPeer() const {
    const HeldTransferCheck& held = heldTransferCheck();
    // Without a check each active transfer counts as awaited. With one, a single transfer that is
    // not held is enough to keep waiting.
    if (!held) return !active_.empty();
    return std::any_of(active_.begin(), active_.end(), [&](const auto& entry) { return !held(entry.second->request_.url); });
  }

  CURLM* multi_ = nullptr;
  std::map<void*, std::shared_ptr<UrlConnection>> active_;
  std::weak_ptr<int> hookToken_;
  std::weak_ptr<Timer> pollTimer_;
  std::chrono::steady_clock::time_point lastActivity_{};
  bool pumping_ = false;
};

UrlConnection::UrlConnection(UrlRequest request, Handlers handlers)
    : request_(std::move(request)), handlers_(std::move(handlers)) {}

UrlConnection::~UrlConnection() { release(); }

size_t UrlConnection::activeCount() { return CurlDriver::instance().count(); }

std::shared_ptr<UrlConnection> UrlConnection::start(const UrlRequest& request, Handlers handlers) {
  // The shared pointer must exist before open() runs, since open() calls shared_from_this() and
  // weak_from_this().
  std::shared_ptr<UrlConnection> c(new UrlConnection(request, std::move(handlers)));
  if (!c->open()) return nullptr;
  return c;
}

bool UrlConnection::open() {
  const std::string lowerUrl = lowerCopy(request_.url.substr(0, 8));
  if (lowerUrl.rfind("http://", 0) != 0 && lowerUrl.rfind("https://", 0) != 0) {
    ZLOG_WARN("url connection: cannot open \"%s\"", loggableUrl(request_.url).c_str());
    return false;
  }
  if (isUnconfiguredHost(urlHost(request_.url))) {
    ZLOG_WARN("url connection: \"%s\" names no configured server; not contacted",
              urlHost(request_.url).c_str());
    return false;
  }
  if (!isLoopbackHost(urlHost(request_.url))) {
    ZLOG_WARN("url connection: \"%s\" is not on the loopback interface; not contacted",
              urlHost(request_.url).c_str());
    return false;
  }
  for (const auto& [name, value] : request_.headers)
    if (!isSafeHeaderField(name, value)) {
      ZLOG_WARN(
          "url connection: a header value holds a line break or another control character; \"%s\" not "
          "contacted",
          urlHost(request_.url).c_str());
      return false;
    }
  // The checks above use this module's own splitting of the URL; curl's parser must accept it as
  // well before a handle is made.
  CURLU* parsed = curl_url();
  const bool wellFormed = parsed && curl_url_set(parsed, CURLUPART_URL, request_.url.c_str(), 0) == CURLUE_OK;
  curl_url_cleanup(parsed);
  if (!wellFormed) {
    ZLOG_WARN("url connection: malformed URL \"%s\"", loggableUrl(request_.url).c_str());
    return false;
  }
  CURL* easy = curl_easy_init();
  if (!easy) return false;
  easy_ = easy;
  bool ok = true;
  // Keeps the first failure: later options are still set, but ok can't become true again, and one
  // test below covers them all.
  auto set = [&](CURLcode rc) { ok = ok && rc == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_URL, request_.url.c_str()));
  ok = ok && keepToLoopback(easy);
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UrlConnection::writeCallback));
  set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &UrlConnection::headerCallback));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(easy, CURLOPT_PRIVATE, this));
  set(curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &UrlConnection::lookupCallback));
  set(curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, this));

  std::string acceptEncoding;  // "" asks for every encoding curl can decode
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request_.headers) {
    // Taken out of the list because curl decodes a body only when the encodings are asked for
    // through its own option; as a plain header the body would arrive still compressed. If given
    // twice, the last value counts.
    if (lowerCopy(name) == "accept-encoding") {
      acceptEncoding = value;
      continue;
    }
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  // A name with nothing after the colon removes curl's own "Expect: 100-continue", so a larger
  // body is sent without first waiting for an interim reply.
  list = curl_slist_append(list, "Expect:");
  // curl keeps a pointer to the list instead of copying it, so the list is held until release()
  // has freed the easy handle.
  headerList_ = list;
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list));
  set(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, acceptEncoding.c_str()));

  const std::string method = request_.method.empty() ? "GET" : request_.method;
  if (method == "GET") {
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  } else if (method == "HEAD") {
    set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
  } else if (method == "POST") {
    set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
  } else {
    set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str()));
  }
  // The size is set before the body: COPYPOSTFIELDS then copies that many bytes, where it would
  // otherwise stop at the first zero byte. An empty POST or PUT states a size of 0.
  if (method == "POST" || method == "PUT" || !request_.body.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size())));
    set(curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request_.body.c_str()));
  }
  if (!ok) {
    ZLOG_WARN("url connection: options refused for \"%s\"", loggableUrl(request_.url).c_str());
    release();
    return false;
  }
  if (!CurlDriver::instance().add(shared_from_this())) {
    release();
    return false;
  }
  // Set only once the driver has the handle. On the failure paths above it stays false, and no
  // handler is called.
  running_ = true;
  armTimeout();
  return true;
}

void UrlConnection::armTimeout() {
  RunLoop& loop = RunLoop::main();
  if (timeoutPerform_) loop.cancelPerform(timeoutPerform_);
  // A weak pointer, so a pending time-out does not keep a finished connection alive.
  std::weak_ptr<UrlConnection> weak = weak_from_this();
  timeoutPerform_ = loop.performAfterDelay(request_.timeout, [weak] {
    if (auto self = weak.lock()) self->timedOut();
  });
}

void UrlConnection::timedOut() {
  // This perform has already fired; zeroing its id keeps release() from cancelling it.
  timeoutPerform_ = 0;
  if (!running_) return;
  // release() drops the driver's reference, which may be the last one; without this the object
  // could be destroyed before its handler is called.
  auto keep = shared_from_this();
  UrlError e;
  e.code = -1001;
  e.description = "The request timed out.";
  e.failureReason = "";
  release();
  if (handlers_.onFail) handlers_.onFail(e);
}

// curl asks before it resolves a name (the request's, or a redirect's): counted, never
// refused here.
int UrlConnection::lookupCallback(void*, void*, void* self) {
  auto* c = static_cast<UrlConnection*>(self);
  const std::string host = urlHost(currentUrl(c->easy_, c->request_.url));
  std::lock_guard<std::mutex> lock(activityMutex());
  activity().lookups.push_back(host);
  ZLOG_DEBUG("url connection: resolving %s", host.c_str());
  // Zero tells curl to go on with the look-up.
  return 0;
}

size_t UrlConnection::writeCallback(char* data, size_t size, size_t count, void* self) {
  auto* c = static_cast<UrlConnection*>(self);
  const size_t n = size * count;
  CurlDriver::instance().touch();
  // Bytes that come before the final response's headers are dropped, yet reported as taken: any
  // other return value would make curl abort the transfer.
  if (!c->responseReady_) return n;
  // A body past the limit stops here, before it is held: also one that a small
  // compressed answer would have expanded to.
  const size_t limit = c->request_.maxBodyBytes;
  // Example: with a limit of 1000 and 900 bytes taken, a chunk of 200 makes 1100 and is refused
  // whole. Returning 0 ends the transfer, and finish() reports refusal_ with kBodyTooLargeCode.
  if (limit > 0 && c->bodyBytes_ + n > limit) {
    c->refusal_ = "reply body longer than " + std::to_string(limit) + " bytes; not taken";
    c->refusalCode_ = kBodyTooLargeCode;
    ZLOG_WARN("url connection: %s", c->refusal_.c_str());
    return 0;
  }
  c->bodyBytes_ += n;
  c->pending_.append(data, n);
  return n;
}

size_t UrlConnection::headerCallback(char* data, size_t size, size_t count, void* self) {
  auto* c = static_cast<UrlConnection*>(self);
  const size_t n = size * count;
  CurlDriver::instance().touch();
  std::string line = trimCopy(std::string(data, n));
  // A status line opens each header block. What an interim or redirect response left behind is
  // cleared, so the fields end up describing the last response.
  if (line.rfind("HTTP/", 0) == 0) {
    c->location_.clear();
    c->mime_.clear();
    c->responseHeaders_.clear();
    return n;
  }
  if (!line.empty()) {
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = lowerCopy(trimCopy(line.substr(0, colon)));
      std::string value = trimCopy(line.substr(colon + 1));
      c->responseHeaders_.emplace_back(name, value);
      if (name == "content-type") {
        auto semi = value.find(';');
        c->mime_ = trimCopy(semi == std::string::npos ? value : value.substr(0, semi));
      } else if (name == "location") {
        c->location_.push_back(value);
        // curl follows the redirect by itself; one that leaves the loopback interface
        // stops the transfer here, before any look-up or connection.
        long code = 0;
        curl_easy_getinfo(static_cast<CURL*>(c->easy_), CURLINFO_RESPONSE_CODE, &code);
        const std::string target = redirectHost(currentUrl(c->easy_, c->request_.url), value);
        if (code >= 300 && code < 400 && !isLoopbackHost(target)) {
          c->refusal_ = "redirect to \"" + target + "\" refused: not on the loopback interface";
          ZLOG_WARN("url connection: %s", c->refusal_.c_str());
          return 0;
        }
      }
    }
    return n;
  }
  // End of one header block: interim and followed responses are not the answer.
  long code = 0;
  curl_easy_getinfo(static_cast<CURL*>(c->easy_), CURLINFO_RESPONSE_CODE, &code);
  if (code >= 100 && code < 200) return n;
  // A 3xx without a Location can't be followed, so it counts as the final response and reaches
  // onResponse.
  if (code >= 300 && code < 400 && !c->location_.empty()) return n;
  c->status_ = static_cast<int>(code);
  c->responseReady_ = true;
  return n;
}

void UrlConnection::deliverPending() {
  auto keep = shared_from_this();
  if (responseReady_ && !responseDelivered_) {
    // Set before the call, so a handler that runs the loop again does not get the response twice.
    responseDelivered_ = true;
    if (handlers_.onResponse) handlers_.onResponse(status_, mime_);
    if (!running_) return;
  }
  if (!pending_.empty()) {
    std::string chunk;
    // Emptied before onData runs: bytes arriving while the handler runs the loop gather in
    // pending_ for the next delivery.
    chunk.swap(pending_);
    // Restarted before the handler, so that a cancel() inside onData also cancels this new
    // time-out.
    armTimeout();
    if (handlers_.onData) handlers_.onData(chunk);
  }
}

void UrlConnection::finish(int curlCode) {
  auto keep = shared_from_this();
  if (curlCode == CURLE_OK) {
    if (!responseDelivered_) {
      // A reply without a final header block (HTTP/0.9 or an empty answer).
      long code = 0;
      // Must be read before release(), which frees the easy handle.
      curl_easy_getinfo(static_cast<CURL*>(easy_), CURLINFO_RESPONSE_CODE, &code);
      status_ = static_cast<int>(code);
      responseReady_ = true;
      deliverPending();
      if (!running_) return;
    }
    release();
    if (handlers_.onFinish) handlers_.onFinish();
  } else {
    UrlError e = errorForCurl(curlCode, refusal_.empty() ? errorBuffer_ : refusal_.c_str());
    if (refusalCode_ != 0) e.code = refusalCode_;
    release();
    if (handlers_.onFail) handlers_.onFail(e);
  }
}

std::string UrlConnection::responseHeader(const std::string& lowerName) const {
  // Names were stored in lower case, so the argument must be too. For a repeated header the first
  // value is returned.
  for (const auto& [name, value] : responseHeaders_)
    if (name == lowerName) return value;
  return {};
}

void UrlConnection::cancel() {
  auto keep = running_ ? shared_from_this() : nullptr;
  release();
}

void UrlConnection::release() {
  running_ = false;
  if (timeoutPerform_) {
    RunLoop::main().cancelPerform(timeoutPerform_);
    timeoutPerform_ = 0;
  }
  if (easy_) {
    // Order matters: detach from the multi handle, free the easy handle, then free the header list
    // it points to. Each field is reset, so a second call, as from the destructor, finds nothing
    // to do.
    CurlDriver::instance().remove(this);
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
  }
  if (headerList_) {
    curl_slist_free_all(static_cast<curl_slist*>(headerList_));
    headerList_ = nullptr;
  }
  pending_.clear();
}

}  // namespace host::net
