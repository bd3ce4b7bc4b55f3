// Counts heap allocations made through operator new between start() and stop(), on every
// thread. Only binaries that link zibs_alloccount have the counting operator new.
#pragma once

namespace alloccount {

// Resets the count and starts counting.
void start();
// Stops counting and returns the allocations made since start().
int stop();

}  // namespace alloccount
