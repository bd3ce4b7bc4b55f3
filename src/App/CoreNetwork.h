#pragma once
// One HTTP exchange for one queued request. It adds the application version and language
// to service URLs, sends the request, and turns the outcome into exactly one response
// record on the controller's response queue (none when cancelled). Item downloads keep
// what arrived when an exchange breaks and resume with a byte range, up to five times.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace host::net {
class UrlConnection;
struct UrlError;
}  // namespace host::net

inline constexpr int kDownloadItemState = 13;
inline constexpr int kRequestTimeoutSeconds = 40;
// The longest reply body taken, after content decoding: the service replies are a few
// kilobytes, so a longer one is refused as broken (or hostile) rather than held whole.
inline constexpr size_t kMaxReplyBytes = size_t{8} << 20;
// The longest item download of unknown size (a known size is the item's own bound).
inline constexpr size_t kMaxDownloadBytes = size_t{64} << 20;

// The URL as it goes on the wire: like PercentEscapeURLText, except that the "%XX"
// escapes the request builder already put into query values are kept as they are.
std::string EscapeRequestURL(const std::string& url);

class CoreNetwork : public std::enable_shared_from_this<CoreNetwork> {
 public:
  static std::shared_ptr<CoreNetwork> create() { return std::shared_ptr<CoreNetwork>(new CoreNetwork()); }
  ~CoreNetwork();

  std::string addAppVersionToURL(const std::string& url) const;
  // GET, PUT or DELETE without a body; headers may be null.
  void NetworkingURLRequest(const std::string& url, const nlohmann::json* headers, const std::string& method);
  void NetworkingURLPostRequest(const std::string& url, const std::string& body,
                                const nlohmann::json* headers);
  void CancelRequest();
  bool isRunning() const;

  int requestId = 0;
  int networkState = 0;
  int moduleId = 0;
  int moduleState = 0;
  int itemSellId = 0;
  // The state a user-id request was made for: carried into its reply record.
  int returnState = 0;
  std::optional<std::string> itemIdentifier;
  int startingByteIdx = 0;
  int endingByteIdx = 0;
  bool resumingDownload = false;
  int noofAttempts = 0;
  std::optional<std::string> m_ReturnContentType;

 private:
  CoreNetwork() = default;
  void startExchange(const std::string& url, const nlohmann::json* headers, const std::string& method,
                     const std::string* body);
  void didReceiveResponse(int status, const std::string& mimeType, const std::string& contentRange);
  void didReceiveData(const std::string& chunk);
  void didFinishLoading();
  // offline: the server is not configured and was not contacted (no warnings logged).
  void handleConnectionError(const std::string& description, const std::string& domain,
                             const std::string& failure, bool offline = false);
  bool isDownloadContentType() const;
  size_t maxReplyBytes() const;
  nlohmann::json baseRecord() const;
  void queueRecord(nlohmann::json record);
  void releaseConnection();
  void dropResumeBuffer();

  std::shared_ptr<host::net::UrlConnection> connection_;
  std::optional<std::string> receiveBuffer_;
  int statusCode_ = 0;
  std::string m_LastRequestURL;
  // The answer of a resumed download cannot continue the bytes held (it did not start
  // at them, or refused the range): the exchange ends in an error.
  bool resumeRefused_ = false;
};
