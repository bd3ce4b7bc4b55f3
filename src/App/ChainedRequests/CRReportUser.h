#pragma once
// Reports an account to customer service, reporting one result under its request id. This form keeps what it
// was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRReportUser : public ChainedRequest {
 public:
  CRReportUser(std::optional<std::string> velmarId, int customerServiceIssue,
               std::optional<std::string> message)
      : m_VelmarId(std::move(velmarId)),
        m_CustomerServiceIssue(customerServiceIssue),
        m_Message(std::move(message)) {}

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }
  int customerServiceIssue() const { return m_CustomerServiceIssue; }
  const std::optional<std::string>& message() const { return m_Message; }

 private:
  std::optional<std::string> m_VelmarId;
  int m_CustomerServiceIssue;
  std::optional<std::string> m_Message;
};
