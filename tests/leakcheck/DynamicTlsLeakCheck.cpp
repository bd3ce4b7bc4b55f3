// The leak check with a loaded library's thread-local block 16 bytes into a page.
//
// Following __tls_get_addr, the sanitizer takes a block at that place for one of an old C
// library and reads the block's start and size from the 16 bytes in front of it, which
// here hold the allocator's record of the block; the leak checker's tracer then scans from
// that address and dies with signal 11. On a fresh thread this program takes blocks of the
// library block's size until the next one would start 16 bytes into a page, has that
// thread's block made, and runs the leak check while the thread is alive. Exit status: 0
// when the check ran beside such a block and found nothing, 1 when it found a leak, 3 when
// no attempt placed the block there (the run then proves nothing).
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kOffset = 16;

struct Library {
  std::size_t (*size)();
  void* (*block)();
};

// -1: the block landed elsewhere; otherwise the leak check's result.
int attempt(const Library& lib) {
  const std::size_t size = lib.size();
  std::vector<void*> taken;
  taken.reserve(kPage);
  std::uintptr_t previous = 0;
  while (taken.size() < kPage) {
    void* p = std::malloc(size);
    taken.push_back(p);
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    if (previous != 0 && (at + (at - previous)) % kPage == kOffset) break;
    previous = at;
  }
  const auto block = reinterpret_cast<std::uintptr_t>(lib.block());
  int result = -1;
  if (block % kPage == kOffset) {
    std::fprintf(stderr, "thread-local block at %#zx\n", static_cast<std::size_t>(block));
    result = __lsan_do_recoverable_leak_check();
  }
  for (void* p : taken) std::free(p);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW);
  if (!handle) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  const Library lib{reinterpret_cast<std::size_t (*)()>(dlsym(handle, "thread_local_block_size")),
                    reinterpret_cast<void* (*)()>(dlsym(handle, "thread_local_block"))};
  if (!lib.size || !lib.block) {
    std::fprintf(stderr, "%s lacks the thread-local block's functions\n", argv[1]);
    return 2;
  }
  // Each thread gets its block on first use, so each attempt runs on a new one.
  for (int tries = 0; tries < 20; ++tries) {
    int result = -1;
    std::thread([&] { result = attempt(lib); }).join();
    if (result >= 0) return result == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "no thread-local block started %zu bytes into a page\n", static_cast<std::size_t>(kOffset));
  return 3;
}
