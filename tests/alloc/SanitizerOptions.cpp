// Leak checking at exit scans each thread's dynamic TLS; with Mesa's software renderer
// loaded (it brings LLVM and its thread-local state in by dlopen) the sanitizer's record of
// those blocks can hold garbage and its scan then crashes after every test has passed.
// Not following __tls_get_addr keeps the leak check and avoids that scan.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
