// libcurl is loaded when the first curl function is called, not when the program starts.
//
// Linked the usual way, libcurl brings some twenty-five more libraries with it (TLS, Kerberos, LDAP, SSH,
// RTMP, IDN and theirs), and mapping and relocating them was the largest single part of a launch. Only
// HttpClient calls libcurl, and it does so on its network thread (which sets libcurl up when it starts),
// so the loading now runs beside the main thread's start-up instead of before it. The functions HttpClient
// calls are defined here, each with the declaration of libcurl's own header (the compiler refuses a
// definition that differs from it), and each forwards to the library's function, looked up once on first
// use (core::LazyLibrary). platform_net links libcurl "as
// needed", so it is not loaded at start while every function it uses has a forwarder here.
//
// A function that HttpClient starts to call needs its forwarder here. Without one the link still works:
// the missing function comes from the library, which then loads at start again (bench/StartupBench counts
// the shared libraries a launch maps; StartupLibrariesTest checks that the app does not name it).
//
// Three of the functions take one argument of a type their option gives (curl_easy_setopt,
// curl_easy_getinfo, curl_share_setopt): the forwarder reads it by that type, as libcurl itself does.
//
// A library that cannot be loaded is what a missing library is to the dynamic loader: the program says
// which and ends (a broken installation; there is no partial way on without it).
#include <curl/curl.h>

#include <cstdarg>

#include "platform/core/LazyLibrary.h"

// The header's checks that each of these is called with exactly three arguments are macros of the same
// names; the definitions below must not be expanded by them.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#undef curl_share_setopt

namespace net::curl_library {

core::LazyLibrary& library() {
    static core::LazyLibrary curl("libcurl.so.4", "libcurl");
    return curl;
}

} // namespace net::curl_library

#define STORYAPP_CURL(function) core::forwardTo<&function>(net::curl_library::library(), #function)

// The header declares the variable arguments after an enumeration (the option), as libcurl's own
// definitions take them; clang warns that an argument of a promoted type may not start them, which does
// not apply to an enumeration the size of an int.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

// Global set-up
CURLcode curl_global_init(long flags) {
    return STORYAPP_CURL(curl_global_init)(flags);
}
void curl_global_cleanup(void) {
    STORYAPP_CURL(curl_global_cleanup)();
}

// Easy handles
CURL* curl_easy_init(void) {
    return STORYAPP_CURL(curl_easy_init)();
}
void curl_easy_cleanup(CURL* curl) {
    STORYAPP_CURL(curl_easy_cleanup)(curl);
}
void curl_easy_reset(CURL* curl) {
    STORYAPP_CURL(curl_easy_reset)(curl);
}
CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    return STORYAPP_CURL(curl_easy_pause)(handle, bitmask);
}
const char* curl_easy_strerror(CURLcode code) {
    return STORYAPP_CURL(curl_easy_strerror)(code);
}

// An option's number tells the type of its argument (curl.h's CURLOPTTYPE_* bases).
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const auto forward = STORYAPP_CURL(curl_easy_setopt);
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = forward(curl, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = forward(curl, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        result = forward(curl, option, va_arg(args, Function));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = forward(curl, option, va_arg(args, curl_off_t));
    } else {
        result = forward(curl, option, va_arg(args, void*)); // a struct curl_blob*
    }
    va_end(args);
    return result;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return STORYAPP_CURL(curl_easy_getinfo)(curl, info, out);
}

// Header lists
struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data) {
    return STORYAPP_CURL(curl_slist_append)(list, data);
}
void curl_slist_free_all(struct curl_slist* list) {
    STORYAPP_CURL(curl_slist_free_all)(list);
}

// Multi handles
CURLM* curl_multi_init(void) {
    return STORYAPP_CURL(curl_multi_init)();
}
CURLMcode curl_multi_cleanup(CURLM* multi_handle) {
    return STORYAPP_CURL(curl_multi_cleanup)(multi_handle);
}
CURLMcode curl_multi_add_handle(CURLM* multi_handle, CURL* curl_handle) {
    return STORYAPP_CURL(curl_multi_add_handle)(multi_handle, curl_handle);
}
CURLMcode curl_multi_remove_handle(CURLM* multi_handle, CURL* curl_handle) {
    return STORYAPP_CURL(curl_multi_remove_handle)(multi_handle, curl_handle);
}
CURLMcode curl_multi_perform(CURLM* multi_handle, int* running_handles) {
    return STORYAPP_CURL(curl_multi_perform)(multi_handle, running_handles);
}
CURLMsg* curl_multi_info_read(CURLM* multi_handle, int* msgs_in_queue) {
    return STORYAPP_CURL(curl_multi_info_read)(multi_handle, msgs_in_queue);
}
CURLMcode curl_multi_poll(CURLM* multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds,
                          int timeout_ms, int* ret) {
    return STORYAPP_CURL(curl_multi_poll)(multi_handle, extra_fds, extra_nfds, timeout_ms, ret);
}
CURLMcode curl_multi_wakeup(CURLM* multi_handle) {
    return STORYAPP_CURL(curl_multi_wakeup)(multi_handle);
}
CURLMcode curl_multi_timeout(CURLM* multi_handle, long* milliseconds) {
    return STORYAPP_CURL(curl_multi_timeout)(multi_handle, milliseconds);
}

// Share handles
CURLSH* curl_share_init(void) {
    return STORYAPP_CURL(curl_share_init)();
}
CURLSHcode curl_share_cleanup(CURLSH* share) {
    return STORYAPP_CURL(curl_share_cleanup)(share);
}
// Which data to share (or stop sharing) is an int; the lock functions and their user data are pointers.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    const auto forward = STORYAPP_CURL(curl_share_setopt);
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
        result = forward(share, option, va_arg(args, int));
    } else if (option == CURLSHOPT_LOCKFUNC || option == CURLSHOPT_UNLOCKFUNC) {
        using Function = void (*)();
        result = forward(share, option, va_arg(args, Function));
    } else {
        result = forward(share, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

} // extern "C"

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
