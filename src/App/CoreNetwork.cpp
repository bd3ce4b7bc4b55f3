/*
 * Carries out one HTTP exchange for the controller and turns its end into a JSON record on the
 * controller's responseQ. Both public request methods lead to startExchange, whose connection
 * handlers pass the reply to didReceiveResponse and didReceiveData, and then to didFinishLoading
 * or handleConnectionError. A good reply's record holds "response", a failed one's "error", and
 * both carry the identifying fields of baseRecord. A broken item download takes a detour: its
 * bytes go into the shared resume buffer and handleConnectionError starts the exchange again for
 * the remainder. CancelRequest ends an exchange without queueing a record.
 */
#include "App/CoreNetwork.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/ServerURLs.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "host/net/UrlConnection.h"

namespace {

// The lead byte tells how many bytes follow, and each adds six bits to cp. For E2 82 AC, cp goes
// 0x2, 0x82, 0x20AC and is accepted. Empty text is valid.
bool CoreNetworkValidUtf8(const std::string& s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte, so a character cut off at the end is
    // refused: E2 82 alone gives 0 + 2 >= 2.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses values written with more bytes than they need, surrogates and anything above
    // 0x10FFFF. C0 AF, for instance, decodes to 0x2F, which belongs in one byte.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string CoreNetworkTrim(const std::string& s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  // Text made up of blanks only ends with b equal to e and gives an empty string.
  return s.substr(b, e - b);
}

// The first byte of a "bytes first-last/total" range; -1 when there is none.
long long CoreNetworkRangeStart(const std::string& contentRange) {
  long long first = -1;
  if (std::sscanf(contentRange.c_str(), "bytes %lld-", &first) != 1) return -1;
  return first;
}

}  // namespace

// Cancels a connection still open, so that the transfer does not go on for an object that is gone.
CoreNetwork::~CoreNetwork() { releaseConnection(); }

bool CoreNetwork::isRunning() const { return connection_ && connection_->isRunning(); }

// Adds the application's version and language to URLs that contain the base URL of one of the
// listed modules; other URLs come back unchanged.
std::string CoreNetwork::addAppVersionToURL(const std::string& url) const {
  bool service = false;
  for (const char* module : {"product", "drm", "m2u", "tracking", "user", "torrik", "director"}) {
    const std::string base = GetModuleBaseURL(module);
    // An empty base URL (a module the director named with nothing) matches no URL.
    if (!base.empty() && url.find(base) != std::string::npos) {
      service = true;
      break;
    }
  }
  if (!service) return url;
  CoreUserInfo* info = GetCoreUserInfo();
  const std::string version = info && info->m_AppVersion ? *info->m_AppVersion : "(null)";
  const std::string lang = info && info->m_LangCode ? *info->m_LangCode : "(null)";
  const size_t question = url.find('?');
  // Looked for after the '?' when there is one, so that the query ends where the fragment begins.
  const size_t hash = url.find('#', question == std::string::npos ? 0 : question);
  if (question != std::string::npos) {
    const size_t queryEnd = hash == std::string::npos ? url.size() : hash;
    // The pair goes in front of an existing query: "/a?x=1#f" becomes
    // "/a?appVer=1.2.3&appLang=en&x=1#f". A '?' with nothing behind it is left to the code below.
    if (queryEnd > question + 1) {
      std::string out = url;
      out.insert(question + 1, "appVer=" + version + "&appLang=" + lang + "&");
      return out;
    }
  }
  // Without a '?' the text opens the query itself, so "/a" becomes "/a?appVer=1.2.3&appLang=en".
  // It goes in before a '#', since what follows that sign is not sent to the server.
  std::string fragment = question == std::string::npos ? "?appVer=" + version + "&appLang=" + lang
                                                       : "&appVer=" + version + "&appLang=" + lang + "&";
  const size_t lastHash = url.rfind('#');
  std::string out = url;
  if (lastHash != std::string::npos)
    out.insert(lastHash, fragment);
  else
    out += fragment;
  return out;
}

void CoreNetwork::NetworkingURLRequest(const std::string& url, const nlohmann::json* headers,
                                       const std::string& method) {
  startExchange(url, headers, method, nullptr);
}

void CoreNetwork::NetworkingURLPostRequest(const std::string& url, const std::string& body,
                                           const nlohmann::json* headers) {
  startExchange(url, headers, "POST", &body);
}

// A body, even an empty one, makes the exchange a POST whatever method says; a null body takes
// method, or GET when that is empty.
void CoreNetwork::startExchange(const std::string& rawUrl, const nlohmann::json* headers,
                                const std::string& method, const std::string* body) {
  const bool post = body != nullptr;
  const std::string url = addAppVersionToURL(rawUrl);
  // Kept because a broken download is asked for again at this URL. A POST leaves it as it was.
  if (!post && url != m_LastRequestURL) m_LastRequestURL = url;

  host::net::UrlRequest request;
  request.url = EscapeRequestURL(url);
  request.method = post ? "POST" : (method.empty() ? "GET" : method);
  request.timeout = std::chrono::seconds(kRequestTimeoutSeconds);
  request.maxBodyBytes = maxReplyBytes();

  QRLNLog("*************************Sending Request: Begin********************");
  QRLNLog("REQUEST ID: " + std::to_string(requestId));
  QRLNLog("URL: " + host::net::cutForLog(url));
  QRLNLog("TYPE: " + request.method);
  QRLNLog("HEADERS: ");
  // Header values come from replies too (the user id, session keys, device ids): one
  // with a line break would add headers of its own, so the request is not sent.
  bool headerRefused = false;
  if (headers && headers->is_object()) {
    for (auto it = headers->begin(); it != headers->end(); ++it) {
      const std::string value = host::describe(it.value());
      const bool safe = host::net::isSafeHeaderField(it.key(), value);
      // One bad field marks the whole request. The loop still runs to its end, and the refusal
      // comes further down, after the fields of the last exchange have been reset.
      headerRefused = headerRefused || !safe;
      request.headers.emplace_back(it.key(), value);
      if (safe)
        QRLNLog("KEY: " + it.key() + " :: VALUE: " + (IsSensitiveKey(it.key()) ? std::string("***") : value));
    }
  }
  // Byte positions count from 0 and the last one is included: 500 and 999 give "bytes=500-999". An
  // end below the start means it is not known and gives "bytes=500-", the rest of the file. A
  // start of 0 asks for the whole file without the header.
  if (!post && startingByteIdx >= 1)
    request.headers.emplace_back(
        "Range", "bytes=" + std::to_string(startingByteIdx) + "-" +
                     (endingByteIdx >= startingByteIdx ? std::to_string(endingByteIdx) : std::string()));
  if (post) {
    request.body = *body;
    QRLNLog("BODY: " + (CoreNetworkValidUtf8(*body) ? *body : std::string("(null)")));
  }
  QRLNLog("*************************Sending Request: End********************");

  if (CoreController* controller = GetCoreController()) {
    controller->requestStartTime = host::nowWallMs();
    controller->bReceivedResponse = false;
  }
  // Left over from an earlier attempt, these would make handleConnectionError judge this exchange
  // by the old status. resumingDownload is not reset here, because a retry sets it just before it
  // calls this method.
  statusCode_ = 0;
  resumeRefused_ = false;
  m_ReturnContentType.reset();
  if (host::net::isUnconfiguredServerURL(request.url)) {
    // A server nobody configured is not contacted, not even looked up: the request ends
    // as a failed connection would, without the warnings of a real network failure.
    ZLOG_DEBUG("request %d: %s is not configured; answered offline", requestId,
               host::net::urlHost(request.url).c_str());
    receiveBuffer_.reset();
    handleConnectionError("The network is not configured.", "NSURLErrorDomain", "offline", true);
    return;
  }
  if (headerRefused) {
    receiveBuffer_.reset();
    handleConnectionError("A request header holds a line break or another control character.",
                          "NSURLErrorDomain", "header refused");
    return;
  }
  // The handlers may run after the owner has let this object go, so they hold it weakly and do
  // nothing then. While one runs, its lock keeps the object alive. This needs the object to be
  // owned by a shared_ptr.
  std::weak_ptr<CoreNetwork> weak = weak_from_this();
  host::net::UrlConnection::Handlers handlers;
  handlers.onResponse = [weak](int status, const std::string& mime) {
    if (auto self = weak.lock())
      self->didReceiveResponse(status, mime,
                               self->connection_ ? self->connection_->responseHeader("content-range") : "");
  };
  handlers.onData = [weak](const std::string& chunk) {
    if (auto self = weak.lock()) self->didReceiveData(chunk);
  };
  handlers.onFinish = [weak] {
    if (auto self = weak.lock()) self->didFinishLoading();
  };
  handlers.onFail = [weak](const host::net::UrlError& e) {
    if (auto self = weak.lock()) {
      // The status of a reply that broke off no longer counts, so a download that had begun well
      // passes the status test for resuming.
      self->statusCode_ = 0;
      // An answer cut for its size is not asked for again.
      if (e.code == host::net::kBodyTooLargeCode) self->resumeRefused_ = true;
      self->handleConnectionError(e.description, e.domain, e.failureReason);
    }
  };
  connection_ = host::net::UrlConnection::start(request, std::move(handlers));
  if (connection_) {
    // An empty string means an open exchange with nothing received yet; no value means no
    // exchange.
    receiveBuffer_ = std::string();
    return;
  }
  // The connection could not be opened: the request still ends, in an error record.
  receiveBuffer_.reset();
  handleConnectionError("The connection could not be opened.", "NSURLErrorDomain",
                        "unsupported or malformed URL");
}

// endingByteIdx is the last byte's index, so 999 stands for 1000 bytes. A known size can raise the
// limit above kMaxReplyBytes but not lower it. A download of unknown size gets kMaxDownloadBytes.
size_t CoreNetwork::maxReplyBytes() const {
  // An item download may be as long as its pack, when the catalogue named its size.
  if (networkState == kDownloadItemState && endingByteIdx >= 1)
    return std::max(kMaxReplyBytes, static_cast<size_t>(endingByteIdx) + 1);
  return networkState == kDownloadItemState ? kMaxDownloadBytes : kMaxReplyBytes;
}

// Decides whether partial bytes are worth keeping for a resumption. It is stricter than
// didFinishLoading, which takes any named type other than JSON as the item itself.
bool CoreNetwork::isDownloadContentType() const {
  if (!m_ReturnContentType) return false;
  const std::string& t = *m_ReturnContentType;
  return t == "application/zip" || t == "application/binary" || t == "application/octet-stream";
}

void CoreNetwork::didReceiveResponse(int status, const std::string& mimeType,
                                     const std::string& contentRange) {
  QRLNLog("Request ID: " + std::to_string(requestId));
  QRLNLog("Response MIME Type: " + (mimeType.empty() ? std::string("(null)") : mimeType));
  QRLNLog("Response Status Code: " + std::to_string(status));
  statusCode_ = status;
  if (CoreController* controller = GetCoreController()) controller->bReceivedResponse = true;
  if (mimeType.empty())
    m_ReturnContentType.reset();
  else
    m_ReturnContentType = mimeType;
  // Each response starts with an empty buffer, so bytes from an earlier one do not end up in front
  // of its body.
  receiveBuffer_ = std::string();

  // A resumed download continues the bytes held only when the server sends the part that
  // starts right after them; a whole answer replaces them.
  if (networkState == kDownloadItemState && resumingDownload && startingByteIdx >= 1) {
    const size_t held = DownloadResumeBuffer() ? DownloadResumeBuffer()->size() : 0;
    if (status == 206) {
      // With 500 bytes held, "bytes 500-999/1000" fits, while "bytes 0-999/1000" would repeat the
      // start of the file. The mismatch is only noted here; didFinishLoading turns it into an
      // error once the reply has ended.
      if (CoreNetworkRangeStart(contentRange) != static_cast<long long>(held)) {
        ZLOG_WARN("download resume: server answered range \"%s\" for %zu bytes held", contentRange.c_str(),
                  held);
        resumeRefused_ = true;
      }
    } else if (status == 200) {
      // The server ignored the range and sends the file from its first byte, so the held bytes
      // would be duplicates and the reply is handled as a fresh download.
      dropResumeBuffer();
      resumingDownload = false;
    }
  }
}

void CoreNetwork::didReceiveData(const std::string& chunk) {
  if (!receiveBuffer_) receiveBuffer_ = std::string();
  receiveBuffer_->append(chunk);
  // Counts this attempt's bytes alone; those already in the resume buffer are not included.
  DownloadReceivedBytes() = receiveBuffer_->size();
}

// Numbers are stored as text, so a request id of 12 becomes "12" and readers of the record have to
// convert it back.
nlohmann::json CoreNetwork::baseRecord() const {
  nlohmann::json r = nlohmann::json::object();
  r["state"] = std::to_string(networkState);
  r["requestId"] = std::to_string(requestId);
  r["moduleId"] = std::to_string(moduleId);
  r["moduleState"] = std::to_string(moduleState);
  r["itemSellId"] = std::to_string(itemSellId);
  r["returnState"] = std::to_string(returnState);
  if (itemIdentifier) r["itemIdentifier"] = *itemIdentifier;
  return r;
}

void CoreNetwork::queueRecord(nlohmann::json record) {
  // The controller may be gone, for instance after ShutdownSDK; the reply is then dropped with a
  // warning.
  if (CoreController* controller = GetCoreController())
    controller->responseQ.push_back(std::move(record));
  else
    ZLOG_WARN("CoreNetwork: no controller for the reply of request %d", requestId);
}

void CoreNetwork::dropResumeBuffer() { DownloadResumeBuffer().reset(); }

// The order of the tests matters: an error status or a wrong range has to be caught before the
// body is joined to the held bytes or passed on as a response.
void CoreNetwork::didFinishLoading() {
  if (statusCode_ >= 400) {
    handleConnectionError(std::to_string(statusCode_), "", "");
    return;
  }
  if (resumeRefused_) {
    handleConnectionError("resumed download answered with another range", "", "");
    return;
  }
  // Copied because releaseConnection below empties the buffer.
  const std::string received = receiveBuffer_ ? *receiveBuffer_ : std::string();
  nlohmann::json record = baseRecord();
  // An item request answered with JSON, or without a type, is not the item; it goes on as text
  // like any other reply.
  if (networkState == kDownloadItemState && m_ReturnContentType &&
      *m_ReturnContentType != "application/json") {
    std::string whole;
    // With 500 bytes held and 500 received, whole has 1000, which is what the length test below
    // compares with endingByteIdx + 1. The shared buffer is emptied once it has been copied.
    if (resumingDownload) {
      if (!DownloadResumeBuffer()) DownloadResumeBuffer() = std::string();
      DownloadResumeBuffer()->append(received);
      whole = *DownloadResumeBuffer();
      dropResumeBuffer();
    } else {
      whole = received;
    }
    noofAttempts = 0;
    // When the item's size is known, a download of another length is not the item.
    if (endingByteIdx >= 1 && whole.size() != static_cast<size_t>(endingByteIdx) + 1) {
      ZLOG_WARN("download of request %d: %zu bytes where %d were expected", requestId, whole.size(),
                endingByteIdx + 1);
      handleConnectionError("download length mismatch", "", "");
      return;
    }
    record["response"] = whole;
    record["download"] = "1";
  } else {
    // Text that is not valid UTF-8 is passed on as an empty response, not as an error, so the
    // reader has to cope with an empty one.
    record["response"] = CoreNetworkValidUtf8(received) ? CoreNetworkTrim(received) : std::string();
  }
  releaseConnection();
  queueRecord(std::move(record));
}

// Ends in one of two ways: a download that can go on is started again and no record is queued yet,
// or the request is closed with an error record.
void CoreNetwork::handleConnectionError(const std::string& description, const std::string& domain,
                                        const std::string& failure, bool offline) {
  // Only a broken transfer is resumed; an error status or a refused range is not.
  const bool transportFailure = statusCode_ < 400 && !resumeRefused_ && connection_ != nullptr;
  // The count is tested before it is raised, so values 0 to 4 allow five further attempts. An
  // attempt that brought no bytes is not repeated.
  if (transportFailure && networkState == kDownloadItemState && noofAttempts <= 4 && receiveBuffer_ &&
      !receiveBuffer_->empty() && isDownloadContentType()) {
    if (!DownloadResumeBuffer()) DownloadResumeBuffer() = std::string();
    // Has to come before releaseConnection, which clears receiveBuffer_.
    DownloadResumeBuffer()->append(*receiveBuffer_);
    DownloadReceivedBytes() = 0;
    resumingDownload = true;
    ++noofAttempts;
    QRLNLog("download Failed: Attempted: " + std::to_string(noofAttempts));
    releaseConnection();
    // The number of bytes held is also the index of the first one missing: with bytes 0 to 499
    // held, the next request starts at 500.
    startingByteIdx = static_cast<int>(DownloadResumeBuffer()->size());
    startExchange(m_LastRequestURL, nullptr, "GET", nullptr);
    return;
  }
  // Silences only the warnings; an offline request still gets its error record and has the same
  // effects below.
  if (!offline) {
    const std::string stateName = GetStateName(networkState, moduleId, moduleState);
    ZLOG_WARN(
        "WARNING!!!! Connection Error. REQUEST ID: %d - Please check network settings and server address.",
        requestId);
    ZLOG_WARN("WARNING!!!! Connection Error. Description: %s ", description.c_str());
    ZLOG_WARN("WARNING!!!! Connection Error. Domain: %s ", domain.empty() ? "(null)" : domain.c_str());
    ZLOG_WARN("WARNING!!!! Connection Error. Failure: %s ", failure.empty() ? "(null)" : failure.c_str());
    ZLOG_WARN("WARNING!!!! Connection Error. State: %s ", stateName.c_str());
  }
  noofAttempts = 0;
  DownloadReceivedBytes() = 0;
  if (CoreController* controller = GetCoreController()) controller->bReceivedResponse = true;
  // A failed item download leaves nothing to resume from.
  if (networkState == kDownloadItemState) dropResumeBuffer();
  nlohmann::json record = baseRecord();
  record["error"] = "1";
  releaseConnection();
  queueRecord(std::move(record));
  // States 3, 4 and 5 are the user-id requests that GetUID, GetAnonQZMobileUId and GetLatestUid
  // queue. The flag opens the 60 s window in which GetUID answers with ServerError instead of
  // asking again.
  if (networkState == 3 || networkState == 4 || networkState == 5) SetUserIdLookupFailed(true);
}

// Queues no record, so whoever cancels has to settle the request. Bytes of a download that was
// going well are added to the resume buffer, but no new attempt is started from here.
void CoreNetwork::CancelRequest() {
  if (!connection_) return;
  if (networkState == kDownloadItemState && receiveBuffer_ && !receiveBuffer_->empty() &&
      isDownloadContentType() && statusCode_ < 400 && !resumeRefused_) {
    if (!DownloadResumeBuffer()) DownloadResumeBuffer() = std::string();
    DownloadResumeBuffer()->append(*receiveBuffer_);
  }
  DownloadReceivedBytes() = 0;
  releaseConnection();
}

// Can be called at any time, also without a connection. It discards the bytes received, so callers
// that need them take them first.
void CoreNetwork::releaseConnection() {
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
  receiveBuffer_.reset();
}

// Escapes the text between existing %XX triples and copies the triples unchanged, so that an
// already escaped "%20" is not escaped a second time.
std::string EscapeRequestURL(const std::string& url) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i < url.size(); ++i) {
    // Needs two hex digits after the sign. In "a%20b%zz" the "%20" is copied as it is, while "%zz"
    // counts as plain text and goes to PercentEscapeURLText, as does a '%' too close to the end.
    if (url[i] == '%' && i + 2 < url.size() && hex(url[i + 1]) && hex(url[i + 2])) {
      out += PercentEscapeURLText(url.substr(start, i - start));
      out.append(url, i, 3);
      start = i + 3;
      // Together with the loop's own step this moves past the whole triple.
      i += 2;
    }
  }
  out += PercentEscapeURLText(url.substr(start));
  return out;
}
