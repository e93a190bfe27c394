#pragma once
// STORYAPP_ASAN is 1 in a program built with AddressSanitizer, else 0. g++ marks such a build with
// __SANITIZE_ADDRESS__, clang 14 only through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define STORYAPP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORYAPP_ASAN 1
#endif
#endif
#ifndef STORYAPP_ASAN
#define STORYAPP_ASAN 0
#endif
