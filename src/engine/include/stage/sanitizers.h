// Which sanitizer the code is built with, asked the same way under gcc and clang: gcc defines
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang defines neither and answers
// __has_feature(address_sanitizer) and __has_feature(thread_sanitizer) instead. Each macro is 1 or 0: test it
// with #if, never #ifdef.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define STAGE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STAGE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef STAGE_ADDRESS_SANITIZER
#define STAGE_ADDRESS_SANITIZER 0  // address sanitizer (with its leak checker)
#endif

#if defined(__SANITIZE_THREAD__)
#define STAGE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STAGE_THREAD_SANITIZER 1
#endif
#endif
#ifndef STAGE_THREAD_SANITIZER
#define STAGE_THREAD_SANITIZER 0  // thread sanitizer
#endif
