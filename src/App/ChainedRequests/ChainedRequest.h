#pragma once
// A multi-step service workflow: it issues service calls, decides from each result what
// to do next, and finally reports exactly one result event under the request id it was
// created with. The manager drives it through the operations below; the base class is
// an idle workflow that never sends, never waits and never completes.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class ChainedRequest {
 public:
  ChainedRequest() = default;
  virtual ~ChainedRequest() = default;
  ChainedRequest(const ChainedRequest&) = delete;
  ChainedRequest& operator=(const ChainedRequest&) = delete;

  // Results addressed by request state and notifications: part of the protocol, used by
  // no workflow of the system.
  virtual void handleResponseFromRequestIdState(int /*requestId*/, int /*state*/,
                                                const nlohmann::json& /*data*/) {}
  virtual void handleNotificationEvent(int /*event*/) {}
  virtual bool isWaitingForResponseFromRequestIdState(int /*requestId*/, int /*state*/) const {
    return false;
  }
  virtual bool isWaitingForNotificationEvent(int /*event*/) const { return false; }

  // Results addressed by event: how the online layer drives every workflow.
  virtual void handleResponseFromRequestId(int /*requestId*/, int /*event*/, const nlohmann::json& /*data*/) {
  }
  virtual bool isWaitingForResponseFromRequestId(int /*requestId*/, int /*event*/) const { return false; }

  virtual bool isWaitingToSendNextRequest() const { return false; }
  virtual void sendNextRequest() {}
  virtual bool isComplete() const { return false; }
  virtual void sendCompleteEvent() {}
  // True when the workflow has handled its own cancellation; the base only marks it.
  virtual bool cancel() {
    m_IsCanceled = true;
    return false;
  }
  bool isCanceled() const { return m_IsCanceled; }

  int getOriginalRequestId() const { return m_OriginalRequestId; }
  int getOriginalSuccessEvent() const { return m_OriginalSuccessEvent; }
  int getOriginalErrorEvent() const { return m_OriginalErrorEvent; }
  void initOriginalRequestId(int requestId, int successEvent, int errorEvent);
  void removeRequestIdOnFinish(bool flag) { m_RemoveRequestIdOnFinish = flag; }
  bool removesRequestIdOnFinish() const { return m_RemoveRequestIdOnFinish; }
  // Frees the request id when the flag is set and the id is 0 or more.
  void finishChainedRequest();
  // Request ids the workflow started besides its pending one (for the parent map).
  virtual std::vector<int> getSubRequestIds() const { return {}; }

  // The dictionary (a new one when it is none) with the stage put first in its
  // "errorStages" list. The flag changes nothing.
  static nlohmann::json logErrorStageInResultDictionary(const nlohmann::json& dictionary,
                                                        const std::string& stage, bool overwrite);

  const std::optional<std::string>& m_Comment() const { return comment_; }
  void setM_Comment(std::optional<std::string> comment) { comment_ = std::move(comment); }

 protected:
  // Delivers the completion: to a workflow waiting for (own id, event), else to the
  // request's listener.
  void dispatchCompletion(int event, const nlohmann::json& data) const;

  int m_OriginalRequestId = -101;
  int m_OriginalSuccessEvent = -1;
  int m_OriginalErrorEvent = -1;
  bool m_RemoveRequestIdOnFinish = true;
  bool m_IsCanceled = false;

 private:
  std::optional<std::string> comment_;
};
