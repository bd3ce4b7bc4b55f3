#pragma once
// The online layer's one user and device record.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class CoreUserInfo {
 public:
  CoreUserInfo() = default;
  virtual ~CoreUserInfo() = default;

  std::optional<std::string> m_QZUID;
  std::optional<std::string> m_LangCode;
  std::optional<std::string> m_AppVersion;
  std::optional<std::string> m_QZUIDAtNoUdidUpdate;
  std::optional<std::string> m_DeviceId;
  std::optional<std::string> m_BundleId;
  // The push token's text as last registered; empty for none.
  std::optional<std::string> m_DeviceToken;
  // The leaderboard service's code for this game, from the director reply.
  std::optional<std::string> m_TorrikGameCode;
  std::optional<std::string> m_FacebookAppId;
  std::vector<std::string> m_ExcludedMessageIds;
  // Tracking events held in memory ("type-count-session" to record) and their counts by type.
  nlohmann::json m_TrackingData = nlohmann::json::object();
  nlohmann::json m_EventsCounter = nlohmann::json::object();
  int m_iHWID = -1;
  int m_iAppSellId = 0;
  int m_iAppProdId = 0;
  int m_iVXGId = 0;
  double m_ItemsLastUpdatedTime = 0;
};

// The record, or null before CheckMTXUserInfo.
CoreUserInfo* GetCoreUserInfo();
// Creates the record when none exists.
void CheckMTXUserInfo();
void ResetCoreUserInfoForTesting();
