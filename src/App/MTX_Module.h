#pragma once
// Plug-in service modules: they build and parse their own requests inside the core's
// queue (request state 72) and deliver their results themselves.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

class MTX_Module {
 public:
  using EventHandler = std::function<void(int event, int requestId, const nlohmann::json& data, bool flag)>;

  virtual ~MTX_Module() = default;
  // A dictionary with "requestType", "apiCall", "apiVersion", "server", "params",
  // "postdict", "requestHeaders" and "initParams".
  virtual nlohmann::json buildRequest(int moduleState, const nlohmann::json& parameters) = 0;
  virtual void parseResponse(int requestId, int moduleState, const nlohmann::json& reply) = 0;
  virtual void onServerError(int requestId, int moduleState, const nlohmann::json& data) = 0;
  virtual std::string getStateName(int moduleState) = 0;

  uint32_t moduleId = 0;  // 0 until registered
  EventHandler eventHandler;
};

inline constexpr uint32_t kModuleIdFlag = 0x10000;

// Registers a module once and writes its id (registry index | 0x10000).
void RegisterModule(MTX_Module* module);
// Queues request state 72 for a module; a negative request id asks for a new one.
int QueueModuleRequest(int moduleId, int moduleState, const nlohmann::json& parameters, int requestId);
// The registered module named by a module id, or null.
MTX_Module* GetRegisteredModule(int moduleId);
void ResetModuleRegistryForTesting();
// Forgets every module (the layer's shut-down).
void ReleaseModuleRegistry();
