// A reply that never ends, from the content server, to a request the app keeps in memory (the command
// mode's catalogue, capped at 4 MiB): the request fails at its cap with the HTTP client's clear reason, and
// the command says so instead of waiting or growing without end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver/CommandServerTestSupport.h"

namespace endless_reply_test {

class EndlessReplyTest : public CommandServerTest {
protected:
    void TearDown() override {
        server_->clearFileFaults();
        CommandServerTest::TearDown();
    }
};

TEST_F(EndlessReplyTest, TheCatalogueFailsAtTheCapOfARepliesKeptInMemory) {
    launchLater();
    content_server::FileFault endless;
    endless.mode = content_server::FileFault::Mode::Endless;
    server_->setFileFault("/catalogue.json", endless);
    auto lines = run("catalogue\n");
    ASSERT_EQ(lines.size(), 2u); // ready, the failure
    EXPECT_EQ(lines[1].rfind("failed: catalogue: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("larger than the 4194304 bytes allowed in memory"), std::string::npos)
        << lines[1];

    // The fault was for one request: the next catalogue is the server's own.
    lines = run("catalogue\n");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "ok");
    EXPECT_EQ(lines[1].rfind("category ", 0), 0u) << lines[1];
}

} // namespace endless_reply_test
