/*
 * Maps nib names to the factories that build their view trees, in one process-wide table. Each
 * function takes the table's lock for its lookup or change only.
 */
#include "host/uikit/Nib.h"

#include <map>
#include <mutex>

namespace host::uikit {
namespace {

struct NibTable {
  std::mutex lock;
  std::map<std::string, NibFactory> factories;
};

NibTable& nibTable() {
  // Built on first use, so a registration run during static initialisation already finds a table.
  static NibTable table;
  return table;
}

}  // namespace

void registerNib(const std::string& name, NibFactory factory) {
  NibTable& table = nibTable();
  std::lock_guard<std::mutex> hold(table.lock);
  table.factories[name] = std::move(factory);
}

bool hasNib(const std::string& name) {
  NibTable& table = nibTable();
  std::lock_guard<std::mutex> hold(table.lock);
  return table.factories.count(name) != 0;
}

NibViews loadNibNamed(const std::string& name, ViewController* owner) {
  NibFactory factory;
  {
    NibTable& table = nibTable();
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.factories.find(name);
    if (it == table.factories.end()) return {};
    // Copied, so replacing the name's factory once the lock is released leaves this load
    // unaffected.
    factory = it->second;
  }
  // Built outside the lock: a factory may load other nibs (a badge inside a bar).
  return factory(owner);
}

}  // namespace host::uikit
