#include "game/assets/DLCHandler.h"

#include "host/foundation/Log.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

DLCHandler* DLCHandler::getInstance() {
  static DLCHandler* handler = new DLCHandler();
  return handler;
}

bool DLCHandler::install(String* archivePath, int32_t sellId) {
  ReferenceCountedPointer<String> held(archivePath);
  ZLOG_WARN("content pack %d not installed: installing packs is not available", sellId);
  return true;
}

void DLCHandler::autoInstallPacks() {}

}  // namespace midp
