#pragma once
// Which thread is the app's main thread. By default it is the thread that ran the process's static
// initialisers (the thread of main()); RunLoop::bindMainToCurrentThread() may rebind it once at start-up
// (the test main does). Any thread may ask.
#include <thread>

namespace core {

bool isMainThread();
std::thread::id mainThreadId();

} // namespace core
