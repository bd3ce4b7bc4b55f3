/*
 * Keeps the service modules in one list and gives each an id that encodes its place there, so that
 * GetRegisteredModule can turn the id back into the module.
 */
#include <vector>

#include "App/CoreController.h"
#include "App/CoreMain.h"
#include "App/MTX_Module.h"

namespace {
// Holds plain pointers and never deletes them: a module must outlive its registration.
std::vector<MTX_Module*>& moduleRegistry() {
  static std::vector<MTX_Module*> registry;
  return registry;
}
}  // namespace

void RegisterModule(MTX_Module* module) {
  if (!module) return;
  auto& registry = moduleRegistry();
  for (MTX_Module* m : registry)
    if (m == module) return;
  registry.push_back(module);
  // The third module, at index 2, gets 0x10002; GetRegisteredModule masks the index back out.
  module->moduleId = static_cast<uint32_t>(registry.size() - 1) | kModuleIdFlag;
}

MTX_Module* GetRegisteredModule(int moduleId) {
  if (moduleId < 0 || !(static_cast<uint32_t>(moduleId) & kModuleIdFlag)) return nullptr;
  const size_t index = static_cast<uint32_t>(moduleId) & 0xFFFF;
  auto& registry = moduleRegistry();
  return index < registry.size() ? registry[index] : nullptr;
}

int QueueModuleRequest(int moduleId, int moduleState, const nlohmann::json& parameters, int requestId) {
  CheckMTXController();
  CoreController* controller = GetCoreController();
  // After shutdown (or a refused bundle) there is no core to queue with.
  if (!controller) return -1;
  if (requestId < 0) requestId = controller->getNextRequestId();
  nlohmann::json& shared = GetRequestParams();
  shared["moduleId"] = moduleId;
  shared["moduleState"] = moduleState;
  shared["paramDict"] = parameters;
  controller->addState(72, requestId);
  return requestId;
}

// Modules keep their old moduleId after a clear; it finds nothing until a later registration takes
// the same index.
void ResetModuleRegistryForTesting() { moduleRegistry().clear(); }
void ReleaseModuleRegistry() { moduleRegistry().clear(); }
