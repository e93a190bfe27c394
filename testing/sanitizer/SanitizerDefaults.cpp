// The sanitizer runtime's defaults for every program of a sanitizer build, linked into each of them by the
// top CMakeLists.txt. ASAN_OPTIONS in the environment is read after these and adds to them or overrides them.
//
// intercept_tls_get_addr=0. The runtime of clang 14 (and of GCC up to 13) watches the C library hand out each
// thread's block of a loaded library's thread-local variables, so that the leak check can scan the block.
// When such a block starts 16 bytes past a page boundary it takes it for the layout of an old C library, with
// the block's size and start in the two words before it; with today's C library those two words are the
// allocator's own header of the block, and "start" is the id of the stack that allocated it: a small number.
// At exit the leak check then scans from that address and its tracer dies ("Tracer caught signal 11",
// "LeakSanitizer has encountered a fatal error"): a program that passed every check fails at its exit, by
// where the allocator happened to place a 16-byte block. libgnutls, loaded with libcurl, has such variables,
// and it failed that way about once in a few full test runs. Without the watch the blocks are heap blocks
// like any other, reached through the dynamic loader's records. testing/sanitizer/DynamicTlsExit.cpp places a
// block on that offset.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
