// A loaded library with a thread-local variable: each thread's copy lives in a block the C library allocates
// on the thread's first use (testing/sanitizer/DynamicTlsExit.cpp).
extern "C" {
__thread char dynamicTlsProbe[16];

char* dynamicTlsProbeAddress() {
    return dynamicTlsProbe;
}
}
