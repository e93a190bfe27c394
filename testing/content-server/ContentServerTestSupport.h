#pragma once
// A content server for a whole test suite, and the calls its servants' tests make on it as the app does.
//
// ContentServerSuite starts one server with generated sample data (the options given, tones by default)
// in a temporary folder before the suite's first test and stops it after its last; every test starts with
// the protocol dispatch's recordings and answers reset. A suite with other sample options defines its own
// SetUpTestSuite() that calls startServer(options). The suites of a test program run one after another, so
// one slot serves them all.
//
// Thread contract: the test's thread.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <string>

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Config.h"
#include "platform/core/Gzip.h"
#include "platform/core/Json.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SampleData.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {

// Who sends a command and how: the signed-in user, the family's "api_version" (3: the photo wall's and the
// community's commands, 4: the micro-cloud services'), and whether the body goes plain or gzipped and sealed
// (with "Content-Encoding" and "Content-Encrypt" saying so).
struct CommandCaller {
    int64_t user = 4242;
    int apiVersion = 3;
    bool sealed = false;
};

class ContentServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startServer(SampleData::Options()); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override { server_->protocol().reset(); }

    static void startServer(SampleData::Options options) {
        root_ = new testing_support::TempDir();
        server_ = new ContentServer();
        server_->setSampleOptions(std::move(options));
        ASSERT_TRUE(server_->start((root_->path() / "data").string()).ok());
    }

    static httplib::Client client() { return httplib::Client("127.0.0.1", server_->port()); }

    // `bytes` enciphered with `key` (the command-id key by default), as the app seals its JSON bodies.
    static std::string seal(const std::string& bytes,
                            const std::string& key = core::Config::shared().string("tea.key.cid")) {
        auto sealed =
            GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), key);
        return std::string(sealed.begin(), sealed.end());
    }

    // A command on the micro-cloud path with the envelope members the app sends; the whole reply, or null
    // when no 200 reply came.
    static core::Json command(int64_t cid, const core::Json& request, const CommandCaller& caller = {}) {
        const core::Json envelope = {
            {"cid", cid},      {"stamp", 0},        {"lc", 141},     {"user", caller.user},
            {"device", "d"},   {"ticket", "tk"},    {"openid", "o"}, {"api_version", caller.apiVersion},
            {"definition", 2}, {"request", request}};
        auto res =
            caller.sealed
                ? client().Post(ServerPaths::kMicroCloudJson,
                                {{"Content-Encrypt", "qencrypt"}, {"Content-Encoding", "gzip"}},
                                seal(core::gzip(envelope.dump())), "application/octet-stream")
                : client().Post(ServerPaths::kMicroCloudJson, envelope.dump(), "application/octet-stream");
        if (!res || res->status != 200) return nullptr;
        return core::Json::parse(res->body, nullptr, false);
    }

    static inline testing_support::TempDir* root_ = nullptr;
    static inline ContentServer* server_ = nullptr;
};

} // namespace content_server
