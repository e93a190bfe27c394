#include "app/home/MWBannerHelper.h"

#include <gtest/gtest.h>

#include "platform/ui/Application.h"

namespace {

class MWBannerHelperTest : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::reset(); }
    void TearDown() override { ui::Application::reset(); }
};

TEST_F(MWBannerHelperTest, OpensOnlyWebAddresses) {
    struct Case {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://example.com/page", true},
        {"https://example.com/page", true},
        {"HTTPS://example.com/upper", true}, // schemes are case-insensitive
        {"ftp://example.com/file", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"self://story?id=1", false},
        {"https://", false},
        {"https:///no-host", false},
        {"https://exa mple.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        ui::Application::reset();
        EXPECT_EQ(MWBannerHelper::jumpWithExternalUrl(c.address), c.opens) << c.address;
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), c.opens ? 1u : 0u) << c.address;
    }
}

} // namespace
