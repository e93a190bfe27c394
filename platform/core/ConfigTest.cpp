/*
 * Checks the typed lookups and the lifetime of overrides against the real bundle file and the
 * process-wide instance.
 */
#include "platform/core/Config.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigTest, ReadsTheBundleFileAndAnswersFallbacksForMissingOrMistypedKeys) {
    auto& config = core::Config::shared();
    // The instance is shared, so overrides left by earlier tests must go first.
    config.reload();
    EXPECT_EQ(config.string("app.name"), "storyapp");
    EXPECT_EQ(config.string("no.such.key", "fallback"), "fallback");
    EXPECT_EQ(config.integer("app.name", 7), 7); // a string is not an integer
    EXPECT_FALSE(config.has("no.such.key"));
}

TEST(ConfigTest, OverridesLastUntilReload) {
    auto& config = core::Config::shared();
    config.set("host.story", "127.0.0.1:9999");
    EXPECT_EQ(config.string("host.story"), "127.0.0.1:9999");
    // Also leaves no override for later tests.
    config.reload();
    EXPECT_NE(config.string("host.story"), "127.0.0.1:9999");
}

} // namespace
