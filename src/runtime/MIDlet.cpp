/*
 * Reports the application's end to the runtime; with no runtime present the call does nothing.
 */
#include "runtime/MIDlet.h"

#include "runtime/Runtime.h"

namespace midp {

MIDlet::~MIDlet() = default;

Class* MIDlet::getClass() { return new NamedClass("javax.microedition.midlet.MIDlet"); }

void MIDlet::notifyDestroyed() {
  if (Runtime* runtime = Runtime::getRuntime()) runtime->midletDestroyed(this);
}

}  // namespace midp
