#pragma once
// One content server for a whole test suite, over the generated samples in a folder of its own (its
// "data"), for suites that keep the folder and the server in static slots:
//
//     static void SetUpTestSuite() { content_server::startSuiteServer(root_, server_); }
//     static void TearDownTestSuite() { content_server::stopSuiteServer(root_, server_); }
//
// A server that does not start fails the suite's set-up with its error. Each test then points the app at
// it (`pointAppAt`: the server forgets earlier tests' requests, the app's hosts name it).
#include <gtest/gtest.h>

#include "platform/core/Config.h"
#include "platform/core/Json.h"
#include "testing/content-server/ContentServer.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {

inline void startSuiteServer(testing_support::TempDir*& root, ContentServer*& server) {
    root = new testing_support::TempDir();
    server = new ContentServer();
    auto status = server->start((root->path() / "data").string());
    ASSERT_TRUE(status.ok()) << status.error().message;
}

inline void stopSuiteServer(testing_support::TempDir*& root, ContentServer*& server) {
    delete server;
    server = nullptr;
    delete root;
    root = nullptr;
}

// The app's configuration takes every key of `config` (a server's appConfig()).
inline void useAppConfig(const core::Json& config) {
    for (const auto& [key, value] : config.items())
        core::Config::shared().set(key, value);
}

inline void pointAppAt(ContentServer& server) {
    server.protocol().reset();
    useAppConfig(server.appConfig());
}

} // namespace content_server
