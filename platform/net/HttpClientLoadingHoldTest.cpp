// A program may hold libcurl's loading through its launch (the loading holds the dynamic loader's lock):
// nothing is loaded while held, a client shut down while held never loads it, and a request made while
// held is answered once released.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/LoopbackServer.h"
#include "platform/net/NetTestSupport.h"

namespace net {
namespace {

// Until `count` network threads wait for the release (bounded).
bool heldThreadsReach(int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (HttpClient::threadsHeldBeforeLoading() != count) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool curlLoaded() {
    void* handle = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

[[noreturn]] void fail(int code, const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::_Exit(code);
}

TEST(HttpClientLoadingHoldDeathTest, NothingLoadsWhileHeldAndAHeldRequestIsAnsweredOnRelease) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: no client made, libcurl not loaded
    EXPECT_EXIT(
        {
            if (curlLoaded()) fail(2, "libcurl was loaded before any client was made");
            HttpClient::holdLibraryLoading();
            {
                HttpClient client;
                if (!heldThreadsReach(1)) fail(9, "the network thread did not wait for the release");
                client.shutdown(); // wakes the held thread and joins it
                if (!heldThreadsReach(0)) fail(10, "a held thread still waits after its shutdown");
            }
            if (curlLoaded()) fail(3, "a client shut down while held loaded libcurl");

            LoopbackServer server;
            server.http().Get("/held", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("answered", "text/plain");
            });
            if (!server.start().ok()) fail(4, "the loopback server did not start");
            auto request = HttpRequest::create(server.baseUrl() + "/held");
            request->startAsynchronous();
            if (!heldThreadsReach(1)) fail(9, "the shared client's thread did not wait for the release");
            core::RunLoop::main()->runUntilIdle();
            if (request->isFinished() || curlLoaded()) fail(5, "a request was served while held");
            HttpClient::releaseLibraryLoading();
            if (!runUntilFinished(request)) fail(6, "the held request was not answered after the release");
            if (request->responseData() != "answered") fail(7, "the held request's reply is wrong");
            if (!curlLoaded()) fail(8, "libcurl is not loaded after serving a request");
            HttpClient::shared().shutdown();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace net
