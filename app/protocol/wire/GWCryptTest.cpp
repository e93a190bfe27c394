/*
 * Checks the cipher from three sides: round trips through GWCrypt, a look inside the first
 * enciphered block, and messages that were damaged, cut short or read with the wrong key. Tests
 * that need repeatable output go through encipherWith, which takes a fixed random source;
 * GWCrypt::encrypt takes none, so its output varies from call to call. The key tests read the
 * shared configuration, and the one that changes a value reloads it afterwards, so that later
 * tests see the configured keys.
 */
#include "app/protocol/wire/GWCrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/core/Config.h"

namespace {

const std::string kKey = "0123456789abcdef";

// Byte i is (37 * i + 11) mod 256: 11, 48, 85 and so on. As 37 is odd, no value repeats within 256
// bytes, so swapped or shifted bytes show up in a comparison.
JceBytes sample(size_t n) {
    JceBytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i * 37 + 11);
    return out;
}

TeaRandomSource fixedRandom(uint8_t value) {
    return [value](uint8_t* buffer, size_t size) { std::memset(buffer, value, size); };
}

// Calls the mode function directly because GWCrypt::encrypt has no parameter for the random
// source. The zeroed 16-byte buffer pads a short key and the bounded copy cuts a long one.
JceBytes encipherWith(const std::string& key, const JceBytes& plain, const TeaRandomSource& random) {
    uint8_t k[16] = {0};
    std::memcpy(k, key.data(), std::min<size_t>(16, key.size()));
    JceBytes out(teaEncipheredLength(plain.size()));
    size_t length = out.size();
    oi_symmetry_encrypt2(plain.data(), plain.size(), k, out.data(), &length, random);
    out.resize(length);
    return out;
}

} // namespace

TEST(GWCrypt, EncipheredLengthsFollowThePadding) {
    // Lengths on both sides of a block edge: 6 + 10 = 16 fits exactly, while 7 + 10 = 17 rounds up
    // to 24.
    const std::pair<size_t, size_t> cases[] = {{0, 16},  {6, 16},     {7, 24},     {14, 24},
                                               {15, 32}, {998, 1008}, {1000, 1016}};
    for (auto [plain, cipher] : cases) {
        EXPECT_EQ(GWCrypt::encrypt(sample(plain), kKey).size(), cipher) << plain;
    }
}

TEST(GWCrypt, DeciphersWhatItEnciphersForEveryLength) {
    for (size_t n = 0; n <= 80; ++n) {
        JceBytes plain = sample(n);
        auto back = GWCrypt::decrypt(GWCrypt::encrypt(plain, kKey), kKey);
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(*back, plain) << n;
    }
}

TEST(GWCrypt, HeaderCarriesThePaddingLengthAndRandomBytesVary) {
    // With the chaining values all zero, the first output block is the block cipher of the first plaintext
    // block: header, padding and salt.
    for (size_t n : {0u, 6u, 7u, 13u}) {
        JceBytes cipher = encipherWith(kKey, sample(n), fixedRandom(0xFF));
        uint8_t first[8];
        TeaDecryptECB(cipher.data(), reinterpret_cast<const uint8_t*>(kKey.data()), first);
        // The outer remainder turns 8 into 0 when n + 10 is already a multiple of 8: n = 6 gives
        // 0, n = 7 gives 7.
        size_t p = (8 - (n + 10) % 8) % 8;
        // The 0xFF source sets the upper five bits and the length replaces the lower three: n = 0
        // has p = 6, so the header is 0xFE.
        EXPECT_EQ(first[0], 0xF8 | p) << n;
        // Header, p padding bytes and two salt bytes. With p = 7 the salt runs into the second
        // block, hence the limit of 8.
        for (size_t i = 1; i < std::min<size_t>(8, 1 + p + 2); ++i)
            EXPECT_EQ(first[i], 0xFF);
    }
    std::set<JceBytes> outputs;
    // The set merges equal outputs, so a size above 1 shows that the same text and key gave
    // different messages.
    for (int i = 0; i < 8; ++i)
        outputs.insert(GWCrypt::encrypt(sample(20), kKey));
    EXPECT_GT(outputs.size(), 1u) << "the random header must come from a real random source";
}

TEST(GWCrypt, BlockCipherInvertsAndMixes) {
    const uint8_t* key = reinterpret_cast<const uint8_t*>(kKey.data());
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8], back[8];
    TeaEncryptECB(block, key, out);
    EXPECT_NE(std::memcmp(block, out, 8), 0);
    TeaDecryptECB(out, key, back);
    EXPECT_EQ(std::memcmp(block, back, 8), 0);
    // In place.
    TeaEncryptECB(block, key, block);
    EXPECT_EQ(std::memcmp(block, out, 8), 0);
}

TEST(GWCrypt, MessagesThatDoNotVerifyAreRefused) {
    JceBytes cipher = GWCrypt::encrypt(sample(30), kKey);
    JceBytes tampered = cipher;
    tampered[tampered.size() - 3] ^= 0x40; // the last block: the zero tail no longer verifies
    EXPECT_FALSE(GWCrypt::decrypt(tampered, kKey));
    EXPECT_FALSE(GWCrypt::decrypt(cipher, "another key 1234"));
    // Encipherment cannot produce these lengths: 8 is below the minimum of 16, and 20 is no
    // multiple of 8.
    EXPECT_FALSE(GWCrypt::decrypt(sample(8), kKey));
    EXPECT_FALSE(GWCrypt::decrypt(sample(20), kKey));
    EXPECT_FALSE(GWCrypt::decrypt(JceBytes{}, kKey));
    // Cutting a whole block leaves 32 bytes, a length that could be valid, so only the content can
    // give the damage away.
    JceBytes truncated(cipher.begin(), cipher.end() - 8);
    EXPECT_FALSE(GWCrypt::decrypt(truncated, kKey));
    // Room for the plaintext is checked too.
    uint8_t out[4];
    size_t room = sizeof out;
    EXPECT_FALSE(oi_symmetry_decrypt2(cipher.data(), cipher.size(),
                                      reinterpret_cast<const uint8_t*>(kKey.data()), out, &room));
}

TEST(GWCrypt, OnlyTheFirstSixteenKeyCharactersCount) {
    JceBytes plain = sample(25);
    // Both sides need the same fixed source; with random padding the outputs would differ even
    // under equal keys.
    EXPECT_EQ(encipherWith(kKey + "EXTRA", plain, fixedRandom(7)), encipherWith(kKey, plain, fixedRandom(7)));
    EXPECT_NE(encipherWith("0123456789abcdeF", plain, fixedRandom(7)),
              encipherWith(kKey, plain, fixedRandom(7)));
    auto back = GWCrypt::decrypt(GWCrypt::encrypt(plain, kKey + "tail"), kKey);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
}

TEST(GWTeaKeyGenerator, KeysComeFromTheConfiguration) {
    std::string stat = GWTeaKeyGenerator::teaKeyOfStat();
    std::string cid = GWTeaKeyGenerator::teaKeyOfCID();
    std::string image = GWTeaKeyGenerator::teaKeyOfUploadImage();
    for (const auto& key : {stat, cid, image}) {
        EXPECT_EQ(key.size(), 16u);
        for (char c : key)
            EXPECT_TRUE(c > 0x20 && c < 0x7F);
    }
    // A set of three means that no two of the configured keys are equal.
    EXPECT_EQ((std::set<std::string>{stat, cid, image}).size(), 3u);

    core::Config::shared().set("tea.key.cid", "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(GWTeaKeyGenerator::teaKeyOfCID(), "ABCDEFGHIJKLMNOP");
    core::Config::shared().reload();
    EXPECT_EQ(GWTeaKeyGenerator::teaKeyOfCID(), cid);
}

TEST(GWTeaKeyGenerator, SpellsValuesMostSignificantByteFirst) {
    const uint32_t values[4] = {0x41424344, 0x45464748, 0x494A4B4C, 0x4D4E4F50};
    EXPECT_EQ(GWTeaKeyGenerator::getKey(values), "ABCDEFGHIJKLMNOP");
    // The first value spells 41 42 00 43: the zero byte ends the text, so the 0x43 behind it is
    // dropped.
    const uint32_t shortKey[4] = {0x41420043, 0, 0, 0};
    EXPECT_EQ(GWTeaKeyGenerator::getKey(shortKey), "AB");
    EXPECT_EQ(GWTeaKeyGenerator::getTeaKey({0x61626364}), "abcd");
}
