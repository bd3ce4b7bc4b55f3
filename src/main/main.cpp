#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

int main() {
  host::RunLoop& loop = host::RunLoop::main();
  loop.performOnMain([&loop] { loop.stop(); });
  loop.run();
  return 0;
}
