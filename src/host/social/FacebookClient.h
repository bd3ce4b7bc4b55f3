#pragma once
// The social network's client: a session (access token, expiry), sign-in, token
// extension and sign-out, graph requests and REST-method requests, and dialogs. It talks
// to the graph service named by the endpoints (SocialEndpoints.h); without one every
// operation fails at once. Callbacks come on the main run loop, never inside the call
// that started them, and never after the client is gone.
//
// Sign-in completes from the configured token, which the service is asked to confirm;
// dialogs need a web view, which there is none of, and are answered as failed to load.
// The token travels in the "Authorization" header, never in a URL, and only to https or
// loopback services.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace host::net {
class UrlConnection;
}

namespace host::social {

struct FacebookError {
  int code = -1;  // a transport code of host/net, an HTTP status, or -1
  std::string message;
};

class FacebookSessionDelegate {
 public:
  virtual ~FacebookSessionDelegate() = default;
  virtual void fbDidLogin() {}
  virtual void fbDidNotLogin(bool cancelled) { (void)cancelled; }
  virtual void fbDidExtendToken(const std::string& accessToken, int64_t expiresAtMs) {
    (void)accessToken;
    (void)expiresAtMs;
  }
  virtual void fbDidLogout() {}
  virtual void fbSessionInvalidated() {}
};

class FacebookRequestDelegate {
 public:
  virtual ~FacebookRequestDelegate() = default;
  virtual void requestDidLoad(const nlohmann::json& result) { (void)result; }
  virtual void requestDidFail(const FacebookError& error) { (void)error; }
};

class FacebookDialogDelegate {
 public:
  virtual ~FacebookDialogDelegate() = default;
  virtual void dialogDidComplete() {}
  virtual void dialogCompleteWithUrl(const std::string& url) { (void)url; }
  virtual void dialogDidNotCompleteWithUrl(const std::string& url) { (void)url; }
  virtual void dialogDidFailWithError(const FacebookError& error) { (void)error; }
  virtual void dialogWillAppear() {}
  virtual void dialogWillDisappear() {}
};

class FacebookClient {
 public:
  using Params = std::map<std::string, std::string>;

  FacebookClient(std::string appId, FacebookSessionDelegate* sessionDelegate);
  ~FacebookClient();
  FacebookClient(const FacebookClient&) = delete;
  FacebookClient& operator=(const FacebookClient&) = delete;

  const std::string& appId() const { return appId_; }
  const std::string& accessToken() const { return accessToken_; }
  void setAccessToken(const std::string& token) { accessToken_ = token; }
  // Wall-clock milliseconds; nullopt when unknown.
  std::optional<int64_t> expirationDate() const { return expirationDate_; }
  void setExpirationDate(std::optional<int64_t> wallMs) { expirationDate_ = wallMs; }
  // A token and an expiry still in the future.
  bool isSessionValid() const;

  // Signs in with the permissions: fbDidLogin or fbDidNotLogin follows.
  void authorize(const std::vector<std::string>& permissions);
  const std::vector<std::string>& permissions() const { return permissions_; }
  // Asks the service for a longer-lived token: fbDidExtendToken follows on success.
  void extendAccessToken();
  // A sign-in answer handed in by URL ("fb<appId>://authorize#access_token=..&expires_in=..");
  // false when the URL is not one.
  bool handleOpenURL(const std::string& url);
  // Forgets the session; the delegate hears fbDidLogout on a later pass.
  void logout(FacebookSessionDelegate* delegate);

  // GET <base>/<path>?<params>.
  void requestWithGraphPath(const std::string& path, const Params& params, FacebookRequestDelegate* delegate);
  // <httpMethod> <base>/method/<name> with the params form-encoded in the body.
  void requestWithMethodName(const std::string& name, const Params& params, const std::string& httpMethod,
                             FacebookRequestDelegate* delegate);
  void dialog(const std::string& action, const Params& params, FacebookDialogDelegate* delegate);

  // Exchanges in flight.
  size_t runningCount() const;

 private:
  void send(const std::string& method, const std::string& path, const std::string& token,
            const std::string& body,
            std::function<void(int status, const std::string& body, const FacebookError* error)> done);
  void later(std::function<void()> fn);
  void invalidate();

  std::string appId_;
  FacebookSessionDelegate* sessionDelegate_;
  std::string accessToken_;
  std::optional<int64_t> expirationDate_;
  std::vector<std::string> permissions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::shared_ptr<net::UrlConnection>> running_;
};

// Graph results are JSON; a body above this is refused.
constexpr size_t kMaxGraphReplyBytes = size_t{4} << 20;

}  // namespace host::social
