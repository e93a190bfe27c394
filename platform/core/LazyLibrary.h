#pragma once
// A shared library loaded when one of its functions is first called, not when the program starts.
//
// A file of forwarders defines the library's functions the program calls, each with the declaration of the
// library's own header (the compiler refuses a definition that differs from it), and each forwards to the
// library's function, looked up once on first use (dlopen by the library's versioned name, then dlsym;
// thread-safe), as in
//
//     int SDL_InitSubSystem(Uint32 flags) {
//         return core::forwardTo<&SDL_InitSubSystem>(sdl, "SDL_InitSubSystem")(flags);
//     }
//
// where `sdl` is the library's LazyLibrary, made once (a function's static).
// The program links the library "as needed": while every function it calls has a forwarder, the dynamic
// loader does not load it at start (bench/StartupBench counts the libraries a launch maps).
//
// A library or function that cannot be found is what a missing library is to the dynamic loader: the
// program says which and ends (a broken installation; there is no partial way on without it).
#include <mutex>

namespace core {

class LazyLibrary {
public:
    // `fileName` is opened on first use; `label` names the library in the message of a failure.
    LazyLibrary(const char* fileName, const char* label) : fileName_(fileName), label_(label) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's handle, opened by the first thread that asks and never closed (its functions, and
    // any threads it starts, stay in use until the end).
    void* handle();
    // The address of `name` in the library.
    void* symbol(const char* name);

private:
    const char* fileName_;
    const char* label_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

// The library's own function behind the forwarder `Fn`, looked up on the first call.
template <auto Fn> decltype(Fn) forwardTo(LazyLibrary& library, const char* name) {
    static const auto fn = reinterpret_cast<decltype(Fn)>(library.symbol(name));
    return fn;
}

} // namespace core
