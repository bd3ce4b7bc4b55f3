#pragma once
// Entry points beside the per-state reply handler (NetworkHandler_CallBack, in
// CoreScheduler.h) and the values it shares with the service functions.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The more-games gallery's event callback: its exit (34) reaches the listener and frees
// the request id; other events are ignored.
void MoreGamesCallback(int event, int requestId, const nlohmann::json& data);

// The store badge poll interval from the director reply (0 until one names it).
int GetBadgePollInterval();
void SetBadgePollInterval(int seconds);

// Whether the message service asked for a received message to be shown at once.
void SetShowMessageAtOnce(bool atOnce);
bool IsShowMessageAtOnce();

// The in-app message of a message reply, with the button labels of the language.
std::shared_ptr<class IAMessage> MakeInAppMessage(const nlohmann::json& reply, const std::string& language);

// The country reply's XML: the code text of its last error node, or the country named
// by its location nodes. Never loads anything from outside the text.
struct IPLocationResult {
  bool hasError = false;
  std::string errorCode;  // the last error node's "code" attribute ("" without one)
  std::optional<std::string> country;
};
IPLocationResult ParseIPLocationXML(const std::string& xml);

// Drops the reply handler's own values (tests start clean).
void ResetReplyHandlerForTesting();
