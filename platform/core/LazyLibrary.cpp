/*
 * Opens a shared library once, on the first request for its handle, and resolves symbols through
 * that handle, aborting when either step fails.
 */
#include "platform/core/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

[[noreturn]] void cannotLoad(const char* label, const char* what) {
    std::fprintf(stderr, "storyapp: cannot load %s: %s\n", label, what ? what : "unknown error");
    std::abort();
}

} // namespace

void* LazyLibrary::handle() {
    std::call_once(opened_, [this] {
        // RTLD_NOW binds the library's undefined symbols here, so an unresolved one fails now and
        // not in a later call.
        handle_ = dlopen(fileName_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            cannotLoad(label_, dlerror());
        }
    });
    return handle_;
}

void* LazyLibrary::symbol(const char* name) {
    void* address = dlsym(handle(), name);
    if (!address) {
        cannotLoad(label_, dlerror());
    }
    return address;
}

} // namespace core
