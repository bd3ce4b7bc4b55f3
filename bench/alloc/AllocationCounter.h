// Counts the heap allocations made through the global operator new, every form of it
// (scalar, array, aligned, nothrow), by replacing the operators. Only binaries that link
// zibs_alloccount (the benchmarks, the tests that measure allocations) have the counting
// operators; allocations by C code (malloc, as in the GL driver) are not counted.
#pragma once

#include <cstdint>

namespace alloccount {

// Resets the count and starts counting on every thread.
void start();
// Stops counting and returns the allocations made on every thread since start().
int stop();

// Allocations made by the calling thread since it started, counted always.
int64_t threadAllocations();
// Allocations made by every thread since the process started, counted always.
int64_t allAllocations();

}  // namespace alloccount
