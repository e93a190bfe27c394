#include "platform/media/NowPlaying.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media {
namespace {

// A long listening session sets a value with a cover picture for every story: the centre holds one picture
// (the current one) and a bounded history, however many stories were played.
TEST(NowPlayingHistoryTest, ManyPlaysKeepOneCoverPictureAndABoundedHistory) {
    NowPlayingInfoCenter::destroyInstance();
    auto center = NowPlayingInfoCenter::defaultCenter();
    std::vector<std::weak_ptr<std::vector<char>>> pictures;
    constexpr int kPlays = 200;
    for (int i = 0; i < kPlays; ++i) {
        auto picture = std::make_shared<std::vector<char>>(size_t{1} << 16);
        pictures.push_back(picture);
        NowPlayingInfo info;
        info.albumTitle = "story " + std::to_string(i);
        info.artwork = picture;
        center->setNowPlayingInfo(std::nullopt); // cleared before each update, as the app does
        center->setNowPlayingInfo(info);
    }
    size_t alive = 0;
    for (const auto& p : pictures)
        alive += p.expired() ? 0 : 1;
    EXPECT_EQ(alive, 1u) << "only the current cover picture is held";
    EXPECT_FALSE(pictures.back().expired());

    auto history = center->history();
    ASSERT_EQ(history.size(), NowPlayingInfoCenter::kHistoryLimit);
    ASSERT_TRUE(history.back());
    EXPECT_EQ(history.back()->albumTitle, "story " + std::to_string(kPlays - 1));
    EXPECT_TRUE(history.back()->artwork.has_value());
    EXPECT_FALSE(history[history.size() - 2]) << "the clearing before the last value";
    ASSERT_TRUE(history[history.size() - 3]);
    EXPECT_EQ(history[history.size() - 3]->albumTitle, "story " + std::to_string(kPlays - 2));
    EXPECT_FALSE(history[history.size() - 3]->artwork.has_value());
    ASSERT_TRUE(center->nowPlayingInfo());
    EXPECT_TRUE(center->nowPlayingInfo()->artwork.has_value());
    NowPlayingInfoCenter::destroyInstance();
}

} // namespace
} // namespace media
