// The sanitizers' defaults of every executable of the sanitizer build (the program, each
// test binary and tool: zibs_sanitizer_defaults in cmake/Zibs.cmake). The environment's
// ASAN_OPTIONS / LSAN_OPTIONS still override them.
//
// intercept_tls_get_addr=0: a library loaded by dlopen (the GL driver) gets its
// thread-local blocks from malloc. Following __tls_get_addr, the sanitizer records each
// block's extent and takes a block that starts 16 bytes into a page for one of an old C
// library, reading its start and size from the 16 bytes in front of it, which hold the
// allocator's own record of the block. The leak check at exit then scans from that
// address and its tracer dies with signal 11 after a run that passed. Which processes
// meet such a block depends on where the allocator happens to place it (the order of the
// tests in the process, the threads' timing), so it came and went between runs.
// Unfollowed, those blocks stay heap blocks the dynamic linker allocated, and the leak
// check still finds what they point to. tests/leakcheck puts a block there on purpose.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
