// Places a loaded library's thread-local block 16 bytes past a page boundary, then exits: the leak check at
// exit must pass (testing/sanitizer/SanitizerDefaults.cpp tells why it may not). Run with the allocator's
// quarantine off (quarantine_size_mb=0:thread_local_quarantine_size_kb=0), so that a freed block is the next
// one handed out.
//
//     dynamic-tls-exit LIBRARY
//
// Exit status 0 when the block was placed there (and the leak check passed), 3 when it could not be placed, 2
// when the library does not load.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dynamic-tls-exit LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "dynamic-tls-exit: %s\n", dlerror());
        return 2;
    }
    auto probeAddress = reinterpret_cast<char* (*)()>(dlsym(library, "dynamicTlsProbeAddress"));
    if (!probeAddress) {
        std::fprintf(stderr, "dynamic-tls-exit: %s\n", dlerror());
        return 2;
    }

    // The block is as large as the probe's variable: find a block of that size at the offset, give it back,
    // and let the C library's allocation of the thread's block take it.
    constexpr std::size_t kBlockSize = 16;
    constexpr std::uintptr_t kOffset = 16;
    std::vector<void*> held;
    held.reserve(1 << 16);
    void* chosen = nullptr;
    while (!chosen && held.size() < held.capacity()) {
        void* block = std::malloc(kBlockSize);
        if (reinterpret_cast<std::uintptr_t>(block) % 4096 == kOffset) {
            chosen = block;
        } else {
            held.push_back(block);
        }
    }
    std::free(chosen);
    char* variable = probeAddress();
    for (void* block : held) {
        std::free(block);
    }
    if (!chosen || variable != chosen) {
        std::fprintf(stderr,
                     "dynamic-tls-exit: the thread-local block was not placed %zu bytes past a page boundary "
                     "(is the quarantine off?)\n",
                     static_cast<std::size_t>(kOffset));
        return 3;
    }
    std::printf("dynamic-tls-exit: the thread-local block is %zu bytes past a page boundary\n",
                static_cast<std::size_t>(kOffset));
    std::fflush(stdout);
    return 0;
}
