/*
 * Only the first cancel can answer true, and only while executed_ is unset.
 */
#include "runtime/TimerTask.h"

namespace midp {

Class* TimerTask::getClass() { return new NamedClass("java.util.TimerTask"); }

bool TimerTask::cancel() {
  if (cancelled_) return false;
  cancelled_ = true;
  return !executed_;
}

}  // namespace midp
