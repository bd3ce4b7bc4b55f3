/*
 * Keeps the process's named pasteboards in one map behind a lock, which each operation holds from
 * start to end. Lookups hand back copies, so a result doesn't follow later changes.
 */
#include "host/uikit/Pasteboard.h"

#include <map>
#include <mutex>

namespace host::uikit {
namespace {
struct PasteboardRegistry {
  std::mutex lock;
  // A key with an unset value is a pasteboard that exists but holds no text; a missing key is no
  // pasteboard.
  std::map<std::string, std::optional<std::string>> boards;
};
PasteboardRegistry& pasteboards() {
  static PasteboardRegistry registry;
  return registry;
}
}  // namespace

PasteboardLookup pasteboardWithName(const std::string& name) {
  PasteboardRegistry& r = pasteboards();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.boards.find(name);
  if (it == r.boards.end()) return {};
  return {true, it->second};
}

void setPasteboardText(const std::string& name, std::optional<std::string> text) {
  PasteboardRegistry& r = pasteboards();
  std::lock_guard<std::mutex> hold(r.lock);
  r.boards[name] = std::move(text);
}

void removePasteboard(const std::string& name) {
  PasteboardRegistry& r = pasteboards();
  std::lock_guard<std::mutex> hold(r.lock);
  r.boards.erase(name);
}

void removeAllPasteboards() {
  PasteboardRegistry& r = pasteboards();
  std::lock_guard<std::mutex> hold(r.lock);
  r.boards.clear();
}

}  // namespace host::uikit
