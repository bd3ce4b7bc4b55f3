#include "runtime/ThreadImplIPhone.h"

#include <system_error>

namespace midp {
namespace {
std::atomic<bool> gThreadCreationFails{false};
}  // namespace

void ThreadImplIPhone::setCreationFailsForTesting(bool fails) { gThreadCreationFails.store(fails); }

bool ThreadImplIPhone::create(Entry entry, void* argument) {
  if (gThreadCreationFails.load()) return false;
  try {
    std::thread t(entry, argument);
    id_ = t.get_id();
    t.detach();
    return true;
  } catch (const std::system_error&) {
    // Out of threads or memory: the caller reports it.
    return false;
  }
}

}  // namespace midp
