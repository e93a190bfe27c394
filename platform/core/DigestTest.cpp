/*
 * Tests the digests against published values and against each other, then Base64 and
 * percent-escaping. Known vectors pin the in-memory functions first. The file and stream tests
 * then use those functions as their reference, so a wrong chunk boundary shows up as a mismatch.
 */
#include "platform/core/Digest.h"

#include <gtest/gtest.h>

#include "platform/core/Base64.h"
#include "platform/core/Files.h"
#include "platform/core/Url.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace digest = core::digest;

TEST(DigestTest, KnownVectors) {
    EXPECT_EQ(digest::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(digest::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(digest::sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(digest::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // RFC 2202 test cases 1 and 2.
    EXPECT_EQ(digest::hmacSha1Hex(std::string(20, '\x0b'), "Hi There"),
              "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(digest::hmacSha1Hex("Jefe", "what do ya want for nothing?"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // The raw form has 20 bytes, half the length of the hexadecimal text.
    EXPECT_EQ(digest::hmacSha1("Jefe", "x").size(), 20u);
}

TEST(DigestTest, FileDigestsReadInChunksAndFailWithoutAFile) {
    testing_support::TempDir dir;
    // 5000 bytes take four full reads and a last one of 904, so a partly filled buffer is covered
    // too.
    std::string big(5000, 'a'); // more than one 1024-byte read
    ASSERT_TRUE(core::files::writeAtomically((dir / "big").string(), big).ok());
    ASSERT_TRUE(core::files::writeAtomically((dir / "empty").string(), "").ok());
    EXPECT_EQ(digest::md5HexOfFile((dir / "big").string()), digest::md5Hex(big));
    EXPECT_EQ(digest::sha1HexOfFile((dir / "big").string()), digest::sha1Hex(big));
    // An empty file has a valid digest and must be told apart from a missing one, which has none.
    EXPECT_EQ(digest::md5HexOfFile((dir / "empty").string()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_FALSE(digest::md5HexOfFile((dir / "missing").string()).has_value());
    EXPECT_FALSE(digest::sha1HexOfFile(dir.str()).has_value()); // a folder is not a file
}

TEST(DigestTest, AStreamedSha1TellsTheDigestSoFarAndGoesOn) {
    digest::Sha1Stream stream;
    EXPECT_EQ(stream.hexSoFar(), digest::sha1Hex(""));
    std::string all;
    // The digest is asked for after each piece, which proves that asking does not disturb the
    // stream; the empty piece must leave it unchanged.
    for (const char* piece : {"a", "bc", "", "defghijklmnopqrstuvwxyz"}) {
        stream.add(piece);
        all += piece;
        EXPECT_EQ(stream.hexSoFar(), digest::sha1Hex(all)) << all;
    }
    // After a restart "abc" must give its known vector, with no trace of the alphabet added
    // before.
    stream.restart();
    stream.add("abc");
    EXPECT_EQ(stream.hexSoFar(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Base64Test, RoundTripAndRejection) {
    EXPECT_EQ(core::base64::encode(""), "");
    EXPECT_EQ(core::base64::encode("f"), "Zg==");
    EXPECT_EQ(core::base64::encode("foobar"), "Zm9vYmFy");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    std::string binary("\x00\xff\x10\x80", 4);
    EXPECT_EQ(core::base64::decode(core::base64::encode(binary)), binary);
    EXPECT_EQ(core::base64::decode("Zm9v\nYmFy"), "foobar");
    // In turn: too little padding, a lone character that carries only 6 bits, a character outside
    // the alphabet, and data after the padding.
    for (const char* bad : {"Zg=", "Z", "Zm9v!", "Zg==Zg=="}) {
        EXPECT_FALSE(core::base64::decode(bad).has_value()) << bad;
    }
}

TEST(UrlTest, EscapesUnsafeAndReservedCharacters) {
    // These are escaped in addition to characters such as the space, quotes and angle brackets,
    // which are escaped without being listed.
    const std::string reserved = "!*'();:@&=+$,/?%#[]";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a b", "a%20b"},   {"x&y=z", "x%26y%3Dz"},       {"故", "%E6%95%85"},   {"A-z_0.9~", "A-z_0.9~"},
        {"100%", "100%25"}, {"a/b?c#d", "a%2Fb%3Fc%23d"}, {"\"<>", "%22%3C%3E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::url::percentEscape(c.in, reserved), c.out) << c.in;
        EXPECT_EQ(core::url::percentUnescape(c.out), c.in);
    }
    // Without extra reserved characters, those legal in an address stay.
    EXPECT_EQ(core::url::percentEscape("a/b?c=d&e f"), "a/b?c=d&e%20f");
    // The first three lack two hexadecimal digits after the percent sign. "%FF" is well formed,
    // but the byte 0xFF never occurs in UTF-8.
    for (const char* bad : {"%", "%4", "%zz", "%FF"}) {
        EXPECT_FALSE(core::url::percentUnescape(bad).has_value()) << bad;
    }
}

} // namespace
