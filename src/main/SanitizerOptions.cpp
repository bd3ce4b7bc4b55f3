// Leak checking at exit scans each thread's dynamic TLS. The GL driver (Mesa's software
// renderer, loaded by dlopen) keeps thread-local state there, and the sanitizer's record of
// those blocks can hold garbage when a block happens to sit where an old C library's header
// would: its scan then crashes the leak checker's tracer after the run ended well. Not
// following __tls_get_addr keeps the leak check and leaves that record alone. Linked into
// the program and into the test programs that draw with GL in their own process (zibs_test GL).
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
