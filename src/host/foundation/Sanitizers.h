#pragma once

// Which sanitizer the translation unit is compiled with, whichever the compiler: GCC defines
// __SANITIZE_ADDRESS__ / __SANITIZE_THREAD__, clang answers __has_feature instead.
//   ZIBS_ADDRESS_SANITIZER  -fsanitize=address (the dev build)
//   ZIBS_THREAD_SANITIZER   -fsanitize=thread (the tsan build)
#if defined(__SANITIZE_ADDRESS__)
#define ZIBS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIBS_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ZIBS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZIBS_THREAD_SANITIZER 1
#endif
#endif
