// A library with a thread-local block of its own. Loaded by dlopen, its block is not part
// of a thread's static TLS: the C library allocates it with malloc on a thread's first use.
#include <cstddef>

namespace {
thread_local char block[40];
}

extern "C" std::size_t thread_local_block_size() { return sizeof block; }

extern "C" void* thread_local_block() {
  block[0] = 1;
  return block;
}
