// Picture buffers: uninitialised, large ones packed on whole 2-MiB pages, kept for reuse once freed.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "platform/media/PictureBuffers.h"

namespace media {
namespace {

using Picture = std::vector<uint8_t, PictureAllocator>;
constexpr size_t kPage = PictureAllocator::kPageBytes;
constexpr size_t kSmallVideo = 640 * 360 * 4;
constexpr size_t kLargeVideo = 1280 * 720 * 4;

void fill(Picture& p, uint8_t seed) {
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t(i * 31 + seed);
}
bool holds(const Picture& p, size_t n, uint8_t seed) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != uint8_t(i * 31 + seed)) return false;
    }
    return true;
}

class PictureBuffersTest : public ::testing::Test {
protected:
    void SetUp() override {
        PictureAllocator::releaseKept();
        ASSERT_EQ(PictureAllocator::mappedBytes(), 0u) << "a picture of another test is still held";
    }
    void TearDown() override { PictureAllocator::releaseKept(); }
};

TEST_F(PictureBuffersTest, PicturesOfEverySizeHoldTheirOwnBytes) {
    const size_t sizes[] = {
        64,                                // small: the plain allocator
        PictureAllocator::kLargeBytes - 1, // the largest small one
        PictureAllocator::kLargeBytes,     // the smallest large one: four to a page
        kSmallVideo,                       // two to a page
        kPage,                             // exactly a page: two pages for two
        kLargeVideo + 4,                   // over a page boundary, not a multiple of the alignment
    };
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        PictureAllocator::releaseKept();
        const bool large = n >= PictureAllocator::kLargeBytes;
        // Pictures side by side in one region: writing each whole leaves its neighbours as they were.
        std::vector<Picture> pictures;
        for (uint8_t i = 0; i < 5; ++i) {
            pictures.emplace_back(n);
            fill(pictures.back(), i);
        }
        for (uint8_t i = 0; i < 5; ++i)
            EXPECT_TRUE(holds(pictures[i], n, i));
        if (large) {
            EXPECT_EQ(PictureAllocator::mappedBytes() % kPage, 0u);
            EXPECT_GE(PictureAllocator::mappedBytes(), 5 * n);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(pictures[0].data()) % 64, 0u);
        } else {
            EXPECT_EQ(PictureAllocator::mappedBytes(), 0u);
        }
        // Growing copies what was there.
        pictures[2].resize(n + kPage);
        EXPECT_TRUE(holds(pictures[2], n, 2));
        EXPECT_TRUE(holds(pictures[1], n, 1));
        EXPECT_TRUE(holds(pictures[3], n, 3));
        // A picture freed between others gives its place to the next one of its size.
        const uint8_t* freed = pictures[1].data();
        pictures[1] = Picture();
        Picture again(n);
        if (large) EXPECT_EQ(again.data(), freed);
        fill(again, 9);
        EXPECT_TRUE(holds(pictures[0], n, 0));
        EXPECT_TRUE(holds(pictures[3], n, 3));
    }
}

TEST_F(PictureBuffersTest, ASizeNoRegionCanHoldIsRefused) {
    PictureAllocator allocator;
    for (size_t n : {SIZE_MAX / 4 + 1, SIZE_MAX / 2 + 1, SIZE_MAX - 10}) {
        EXPECT_THROW(allocator.allocate(n), std::bad_alloc) << n;
    }
    EXPECT_EQ(PictureAllocator::mappedBytes(), 0u);
}

TEST_F(PictureBuffersTest, TwoSmallVideoPicturesShareALargePage) {
    std::vector<Picture> pictures;
    for (int i = 1; i <= 6; ++i) {
        pictures.emplace_back(kSmallVideo);
        EXPECT_EQ(PictureAllocator::mappedBytes(), size_t((i + 1) / 2) * kPage) << i << " pictures";
    }
    EXPECT_EQ(PictureAllocator::keptBytes(), 0u);
}

TEST_F(PictureBuffersTest, FreedRegionsAreKeptUpToTheBoundReusedForAnySizeTheyHoldAndReleasedOnRequest) {
    auto pictures = [](size_t count) {
        std::vector<Picture> made;
        for (size_t i = 0; i < count; ++i)
            made.emplace_back(kSmallVideo);
        return made;
    };
    pictures(20); // ten pages, freed
    // Kept up to the bound, the rest unmapped.
    EXPECT_EQ(PictureAllocator::keptBytes(), PictureAllocator::kKeptBytes);
    EXPECT_EQ(PictureAllocator::mappedBytes(), PictureAllocator::kKeptBytes);

    // The next video's pictures take the kept pages: nothing new is mapped.
    auto next = pictures(4);
    EXPECT_EQ(PictureAllocator::mappedBytes(), PictureAllocator::kKeptBytes);
    EXPECT_EQ(PictureAllocator::keptBytes(), PictureAllocator::kKeptBytes - 2 * kPage);
    // A smaller size cuts a kept region again; one larger than a kept region maps its own.
    Picture smaller(PictureAllocator::kLargeBytes);
    EXPECT_EQ(PictureAllocator::mappedBytes(), PictureAllocator::kKeptBytes);
    EXPECT_EQ(PictureAllocator::keptBytes(), PictureAllocator::kKeptBytes - 3 * kPage);
    Picture larger(kLargeVideo);
    EXPECT_EQ(PictureAllocator::mappedBytes(), PictureAllocator::kKeptBytes + 4 * kPage);

    // A memory warning returns what is kept; pictures in use stay.
    fill(larger, 7);
    PictureAllocator::releaseKept();
    EXPECT_EQ(PictureAllocator::keptBytes(), 0u);
    EXPECT_EQ(PictureAllocator::mappedBytes(), 2 * kPage + kPage + 4 * kPage);
    EXPECT_TRUE(holds(larger, kLargeVideo, 7));
}

TEST_F(PictureBuffersTest, PicturesMadeOnOneThreadAreFreedOnAnother) {
    for (int round = 0; round < 3; ++round) {
        std::vector<Picture> pictures;
        std::thread maker([&] {
            for (uint8_t i = 0; i < 8; ++i) {
                pictures.emplace_back(kSmallVideo);
                fill(pictures.back(), i);
            }
        });
        maker.join();
        for (uint8_t i = 0; i < 8; ++i)
            EXPECT_TRUE(holds(pictures[i], kSmallVideo, i));
        std::thread freer([&] { pictures.clear(); });
        freer.join();
        EXPECT_EQ(PictureAllocator::mappedBytes(), PictureAllocator::keptBytes());
        EXPECT_EQ(PictureAllocator::keptBytes(), 4 * kPage) << "the same pages every round";
    }
}

} // namespace
} // namespace media
