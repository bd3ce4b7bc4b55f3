/*
 * Keeps a session of access token and expiry, and exchanges JSON with the graph service for
 * sign-in, token extension and data requests. Network operations pass through send, which builds
 * the URL, adds the token and hands status, body or transport error to a callback that reads the
 * reply, updates the session and tells the delegate. Answers that need no network are posted
 * through later. Both routes test alive_ first, so a callback that captured this does not run once
 * the destructor has cleared the flag. Delegates are held as raw pointers and must outlive the
 * calls pending on them.
 */
#include "host/social/FacebookClient.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/social/SocialEndpoints.h"
#include "host/social/SocialExchange.h"

namespace host::social {
namespace {

// Decodes form text: "a%20b+c" becomes "a b c". A "%" without two hex digits after it is kept as
// it is, so "100%" comes through unchanged.
std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      // Both digits have been checked, so stoi cannot throw here; "41" gives 65, the letter A.
      out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// Pairs are split before they are decoded, so an encoded "&" or "=" stays inside its value.
// "a=1&b" gives a="1" and b=""; for a repeated key the last value wins.
std::map<std::string, std::string> parseParams(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find('&', at), text.size());
    const std::string pair = text.substr(at, end - at);
    const size_t eq = pair.find('=');
    if (!pair.empty())
      out[percentDecode(pair.substr(0, eq))] =
          eq == std::string::npos ? "" : percentDecode(pair.substr(eq + 1));
    // When no "&" is left, end is the text's size, so this steps past it and ends the loop.
    at = end + 1;
  }
  return out;
}

// A graph path's segments encoded, its slashes kept: a path can never leave the base.
std::string encodePath(const std::string& path) {
  std::string out;
  size_t at = 0;
  while (at <= path.size()) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string segment = path.substr(at, end - at);
    // Empty, "." and ".." segments are dropped, not resolved: "me//friends/../x" becomes
    // "/me/friends/x". Encoding also turns a "?" in a segment into %3F, so it cannot start a
    // query.
    if (!segment.empty() && segment != "." && segment != "..") out += "/" + percentEncode(segment);
    at = end + 1;
  }
  return out;
}

// Paths are appended with their own leading slash, so the base must not end in one.
std::string trimBase(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

// Accepts a number or a numeric string, so 3600 and "3600" both give the present time plus
// 3,600,000 ms. A missing or unreadable value counts as 0, an expiry of right now, which
// isSessionValid treats as expired.
int64_t expiryFrom(const nlohmann::json& reply) {
  const auto it = reply.find("expires_in");
  double seconds = 0;
  if (it != reply.end() && it->is_number()) seconds = it->get<double>();
  if (it != reply.end() && it->is_string()) seconds = std::atof(it->get<std::string>().c_str());
  // The ceiling of ten years keeps the conversion to milliseconds well within int64_t.
  seconds = std::clamp(seconds, 0.0, 10.0 * 365 * 24 * 3600);
  return clock().wallMs() + int64_t(seconds * 1000);
}

}  // namespace

FacebookClient::FacebookClient(std::string appId, FacebookSessionDelegate* sessionDelegate)
    : appId_(std::move(appId)), sessionDelegate_(sessionDelegate) {}

FacebookClient::~FacebookClient() {
  *alive_ = false;
  // The flag is already false here, so a reply delivered while cancelling is ignored.
  for (auto& c : running_)
    if (c) c->cancel();
}

bool FacebookClient::isSessionValid() const {
  return !accessToken_.empty() && expirationDate_ && *expirationDate_ > clock().wallMs();
}

// Finished exchanges stay in running_ until the next send, so they have to be filtered out of the
// count.
size_t FacebookClient::runningCount() const {
  return size_t(
      std::count_if(running_.begin(), running_.end(), [](const auto& c) { return c && c->isRunning(); }));
}

void FacebookClient::later(std::function<void()> fn) {
  // A weak reference lets the queued task notice that the client has gone; fn is then dropped
  // without being called.
  std::weak_ptr<bool> alive = alive_;
  RunLoop::main().performOnMain([alive, fn = std::move(fn)] {
    if (auto a = alive.lock(); a && *a) fn();
  });
}

void FacebookClient::send(const std::string& method, const std::string& path, const std::string& token,
                          const std::string& body,
                          std::function<void(int, const std::string&, const FacebookError*)> done) {
  const std::string base = trimBase(endpoints().facebookURL);
  // The address is tested even when no token is passed. The failure is posted, so done never runs
  // inside the caller's own call.
  if (base.empty() || !isCredentialSafeURL(base)) {
    if (!base.empty()) ZLOG_WARN("social: the graph service is neither https nor loopback; not contacted");
    later([done] {
      const FacebookError error{-1002, "the graph service is not configured"};
      done(0, std::string(), &error);
    });
    return;
  }
  // Finished exchanges are removed before the new one is added, which keeps the list from growing
  // with every request.
  running_.erase(
      std::remove_if(running_.begin(), running_.end(), [](const auto& c) { return !c || !c->isRunning(); }),
      running_.end());
  net::UrlRequest request;
  request.url = base + path;
  request.method = method;
  request.headers.emplace_back("Accept", "application/json");
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
  if (!body.empty()) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = body;
  request.timeout = std::chrono::seconds(30);
  std::weak_ptr<bool> alive = alive_;
  running_.push_back(
      detail::exchange(request, kMaxGraphReplyBytes, [alive, done](const detail::Reply& reply) {
        // This test has to come first, because done usually captures the client.
        if (auto a = alive.lock(); !a || !*a) return;
        if (reply.error) {
          const FacebookError error{reply.error->code, reply.error->description};
          done(reply.status, std::string(), &error);
        } else {
          // An HTTP error status arrives here too, with a null error, so each callback checks the
          // status itself.
          done(reply.status, reply.body, nullptr);
        }
      }));
}

void FacebookClient::authorize(const std::vector<std::string>& permissions) {
  permissions_ = permissions;
  const Endpoints e = endpoints();
  if (e.facebookURL.empty() || e.facebookToken.empty()) {
    ZLOG_INFO("social: no graph service or sign-in token configured; not signed in");
    later([this] { sessionDelegate_->fbDidNotLogin(false); });
    return;
  }
  const std::string token = e.facebookToken;
  // The configured token is passed directly and becomes accessToken_ only after the service
  // confirms it. A refused sign-in therefore leaves an earlier session as it was.
  send("GET", "/oauth/access_token_info", token, std::string(),
       [this, token](int status, const std::string& body, const FacebookError* error) {
         const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
         if (error || status != 200 || !reply.is_object() || reply.contains("error")) {
           ZLOG_INFO("social: sign-in refused (status %d)", status);
           sessionDelegate_->fbDidNotLogin(false);
           return;
         }
         accessToken_ = token;
         expirationDate_ = expiryFrom(reply);
         sessionDelegate_->fbDidLogin();
       });
}

void FacebookClient::extendAccessToken() {
  if (accessToken_.empty()) return;
  send("POST", "/oauth/extend_token", accessToken_, "grant_type=extend",
       [this](int status, const std::string& body, const FacebookError* error) {
         const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
         const auto token = reply.is_object() ? reply.find("access_token") : reply.end();
         // The order matters: token may only be dereferenced once it is known not to be end(),
         // which is also what a reply that is not an object gives.
         if (error || status != 200 || token == reply.end() || !token->is_string() ||
             token->get<std::string>().empty()) {
           ZLOG_INFO("social: the token was not extended (status %d)", status);
           // A failed extension is only logged; the old token and expiry stay in force and the
           // delegate is not called.
           return;
         }
         accessToken_ = token->get<std::string>();
         expirationDate_ = expiryFrom(reply);
         sessionDelegate_->fbDidExtendToken(accessToken_, *expirationDate_);
       });
}

bool FacebookClient::handleOpenURL(const std::string& url) {
  const std::string prefix = "fb" + appId_ + "://authorize";
  if (appId_.empty() || url.compare(0, prefix.size(), prefix) != 0) return false;
  // The parameters may follow either "#" or "?"; whichever comes first starts them.
  const size_t start = url.find_first_of("#?", prefix.size());
  const auto params = parseParams(start == std::string::npos ? std::string() : url.substr(start + 1));
  const auto token = params.find("access_token");
  if (token != params.end() && !token->second.empty()) {
    accessToken_ = token->second;
    const auto expires = params.find("expires_in");
    expirationDate_ =
        expiryFrom({{"expires_in", expires == params.end() ? std::string("0") : expires->second}});
    // expiryFrom would turn 0 into the present moment and leave a session that is already expired.
    if (expires == params.end() || expires->second == "0") expirationDate_ = INT64_MAX;  // no expiry given
    later([this] { sessionDelegate_->fbDidLogin(); });
  } else {
    const auto reason = params.find("error_reason");
    // Only the reason "user_denied" is reported as cancelled; any other answer without a token is
    // a plain failure.
    const bool cancelled = reason != params.end() && reason->second == "user_denied";
    later([this, cancelled] { sessionDelegate_->fbDidNotLogin(cancelled); });
  }
  return true;
}

// The session is forgotten locally and no request is sent. The delegate given here is the one
// told, not the session delegate, and it may be null.
void FacebookClient::logout(FacebookSessionDelegate* delegate) {
  accessToken_.clear();
  expirationDate_.reset();
  later([delegate] {
    if (delegate) delegate->fbDidLogout();
  });
}

void FacebookClient::invalidate() {
  accessToken_.clear();
  expirationDate_.reset();
  sessionDelegate_->fbSessionInvalidated();
}

void FacebookClient::requestWithGraphPath(const std::string& path, const Params& params,
                                          FacebookRequestDelegate* delegate) {
  // Path "me/friends" with limit=5 requests "/me/friends?limit=5"; without parameters the "?" is
  // left out.
  const std::string query = formEncode(params);
  send("GET", encodePath(path) + (query.empty() ? "" : "?" + query), accessToken_, std::string(),
       [this, delegate](int status, const std::string& body, const FacebookError* error) {
         if (error) return delegate->requestDidFail(*error);
         const nlohmann::json result = nlohmann::json::parse(body, nullptr, false);
         // Integer division accepts 200 to 299. A 404 is reported with code 404, while a 200 whose
         // body is not JSON or holds "error" is reported as -1.
         if (status / 100 != 2 || result.is_discarded() || (result.is_object() && result.contains("error"))) {
           delegate->requestDidFail({status / 100 != 2 ? status : -1, "the graph request failed"});
           // Only a 401 ends the session; other failures leave the token in place.
           if (status == 401) invalidate();
           return;
         }
         delegate->requestDidLoad(result);
       });
}

void FacebookClient::requestWithMethodName(const std::string& name, const Params& params,
                                           const std::string& httpMethod, FacebookRequestDelegate* delegate) {
  Params form = params;
  // Set on a copy, and it replaces any "format" the caller passed, because the reply is parsed as
  // JSON.
  form["format"] = "json";
  // Any method other than the exact text "GET" is sent as POST.
  send(httpMethod == "GET" ? "GET" : "POST", "/method" + encodePath(name), accessToken_, formEncode(form),
       [this, delegate](int status, const std::string& body, const FacebookError* error) {
         if (error) return delegate->requestDidFail(*error);
         const nlohmann::json result = nlohmann::json::parse(body, nullptr, false);
         if (status / 100 != 2 || result.is_discarded() ||
             (result.is_object() && result.contains("error_code"))) {
           delegate->requestDidFail({status / 100 != 2 ? status : -1, "the method request failed"});
           if (status == 401) invalidate();
           return;
         }
         delegate->requestDidLoad(result);
       });
}

void FacebookClient::dialog(const std::string& action, const Params& params,
                            FacebookDialogDelegate* delegate) {
  (void)params;
  ZLOG_INFO("social: dialog \"%s\" cannot be shown (no web view)", action.c_str());
  later([delegate] {
    if (delegate) delegate->dialogDidFailWithError({-1, "dialogs need a web view"});
  });
}

}  // namespace host::social
