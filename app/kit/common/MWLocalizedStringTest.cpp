// The kits' English keys show in the app's own language through the bundle's table; a key the table does
// not hold shows as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kit/common/MWLocalizedString.h"

namespace {

TEST(LocalizedStringTest, KitKeysAnswerTheAppsLanguageAndUnknownKeysThemselves) {
    struct Case {
        std::string key;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"Saved!", "分享成功"},
        {"Saving to %@", "正在分享到%@"},
        {"A key nobody translated", "A key nobody translated"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWLocalizedString(c.key), c.shown) << c.key;
    }
}

} // namespace
