/*
 * Checks gunzip against output from gzip() and from zlib's own compress(): what it joins, which
 * error code each kind of damage gets, and where the size cap takes effect.
 */
#include "platform/core/Gzip.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// compress() produces zlib framing, not gzip. The size goes in as the buffer's capacity and comes
// back as the length actually written.
std::string zlibOf(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

TEST(GzipTest, RoundTripsAndJoinsEveryMember) {
    EXPECT_EQ(*core::gunzip(core::gzip("one story")), "one story");
    EXPECT_EQ(*core::gunzip(core::gzip("")), "");
    EXPECT_EQ(*core::gunzip(zlibOf("zlib framing")), "zlib framing");
    // Several members are one stream (RFC 1952): all of them, never only the first.
    EXPECT_EQ(*core::gunzip(core::gzip("first ") + core::gzip("second ") + core::gzip("third")),
              "first second third");
}

TEST(GzipTest, RefusesBadInputWithTheReason) {
    std::string whole = core::gzip(std::string(1000, 'a'));
    // A gzip member ends in an 8-byte trailer, so dropping 3 bytes loses no data but still counts
    // as truncated. Keeping 12 bytes of the second member leaves its 10-byte header and 2 bytes of
    // body.
    struct Case {
        const char* name;
        std::string input;
        int code;
    } cases[] = {
        {"empty", "", core::kGzipTruncated},
        {"not gzip", "plain text, not compressed", core::kGzipCorrupt},
        {"cut inside", whole.substr(0, whole.size() / 2), core::kGzipTruncated},
        {"cut before the trailer", whole.substr(0, whole.size() - 3), core::kGzipTruncated},
        {"garbage after a member", whole + "trailing", core::kGzipCorrupt},
        {"a second member cut", whole + core::gzip("more").substr(0, 12), core::kGzipTruncated},
        {"bytes after a zlib stream", zlibOf("x") + zlibOf("y"), core::kGzipCorrupt},
    };
    for (const auto& c : cases) {
        auto r = core::gunzip(c.input);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().code, c.code) << c.name;
        EXPECT_EQ(r.error().domain, core::kGzipErrorDomain) << c.name;
    }
}

TEST(GzipTest, CapBindsAcrossMembersAndExactSizeIsAllowed) {
    std::string kb(1024, 'z');
    // The cap is inclusive: 1024 bytes pass a cap of 1024 and fail one of 1023.
    EXPECT_TRUE(core::gunzip(core::gzip(kb), 1024));
    auto over = core::gunzip(core::gzip(kb), 1023);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().code, core::kGzipTooLarge);
    // Two members of 1 KiB each pass a 1.5 KiB cap only one at a time.
    auto joined = core::gunzip(core::gzip(kb) + core::gzip(kb), 1536);
    // The first member leaves 512 bytes of room, so the second is refused.
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error().code, core::kGzipTooLarge);
    // A bomb: 64 MiB of zeros compress to ~64 KiB and are refused under the default cap.
    auto bomb = core::gunzip(core::gzip(std::string(64 << 20, '\0')));
    // Inflation stops at the 16 MiB cap, so the 64 MiB are never all held as output.
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().code, core::kGzipTooLarge);
}

} // namespace
