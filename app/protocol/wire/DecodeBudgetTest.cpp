// The decoder's memory stays bounded on hostile replies: a small compressed body that expands into a huge
// list of minimal structures is refused before its storage is allocated, while real replies of any
// plausible size still decode.
#include <gtest/gtest.h>

#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/WupPacketCodec.h"

namespace {

constexpr const char* kBudgetKey = "budget-test-key!";

// SGetStoryxsResp under tag 0 whose list holds `count` copies of the smallest SStoryx the wire allows:
// every required field present and empty (18 bytes on the wire, hundreds in memory).
JceBytes minimalStoriesAttribute(size_t count) {
    JceOutputStream os;
    os.beginStruct(0);
    os.writeInt(0, 0);
    os.writeTag(2, JCE_TYPE_LIST);
    os.writeInt(static_cast<int64_t>(count), 0);
    const uint8_t story[] = {0x0A, // element head
                             0x0A, 0x0C, 0x16, 0x00, 0x2C, 0x36, 0x00, 0x4C, 0x5C, 0x6C, 0x7C, 0x0B, // sStory
                             0x1C, 0x26, 0x00, 0x3C, 0x0B};
    for (size_t i = 0; i < count; ++i)
        os.writeBytes(story, sizeof story);
    os.endStruct();
    return os.data();
}

std::optional<JceBytes> replyBody(JceBytes attribute) {
    UniPacket packet;
    packet.sServantName = "story";
    packet.sFuncName = "getCollectionStorys";
    packet.attributes().setInt(0, "");
    packet.attributes().setAttrValue(std::move(attribute), "resp", "GW.SGetStoryxsResp");
    return WupPacketCodec::encode(packet, kBudgetKey);
}

TEST(DecodeBudget, ACompressedReplyOfMillionsOfMinimalStoriesIsRefused) {
    // Just under the 16 MiB the codec inflates at most.
    size_t count = (WupPacketCodec::kMaxInflatedSize - 4096) / 18;
    auto body = replyBody(minimalStoriesAttribute(count));
    ASSERT_TRUE(body);
    EXPECT_LT(body->size(), 200u * 1024); // a small download

    auto packet = WupPacketCodec::decode(*body, kBudgetKey);
    ASSERT_TRUE(packet); // the envelope itself is fine
    EXPECT_EQ(WupPacketCodec::responseObject(*packet, "SGetStoryxsResp"), nullptr);
    EXPECT_FALSE(packet->getObjectAttr<SGetStoryxsResp>("resp"));
}

TEST(DecodeBudget, TheListStorageIsChargedBeforeItIsAllocated) {
    // Far fewer stories than above, in a plain stream: still more memory than the input can pay for.
    size_t count = 200000;
    JceBytes bytes = minimalStoriesAttribute(count);
    auto is = JceInputStream::streamWithData(bytes);
    SGetStoryxsResp out;
    try {
        jce::Traits<SGetStoryxsResp>::read(is, out, 0, true);
        FAIL() << "decoded " << (out.vecStorys ? out.vecStorys->size() : 0) << " stories";
    } catch (const JceException& e) {
        EXPECT_STREQ(e.what(), "allocation budget");
    }
    EXPECT_FALSE(out.vecStorys); // nothing was built
}

TEST(DecodeBudget, RealRepliesStillDecode) {
    // Stories as the server fills them, in numbers far beyond any real page; and a handful of minimal ones,
    // which a small reply may legitimately hold.
    SGetStoryxsResp resp;
    resp.uTotal = 5000;
    resp.vecStorys.emplace();
    for (uint32_t i = 0; i < 5000; ++i) {
        SStoryx s;
        s.sStory.uID = i;
        s.sStory.strName = "故事 " + std::to_string(i);
        s.sStory.strAnnouncer = "Reader";
        SRFile file;
        file.strUrl = "http://127.0.0.1/audio/" + std::to_string(i) + ".mp3";
        s.sStory.vecRes = std::vector<SRFile>{file};
        s.strAlbumName = "Album";
        resp.vecStorys->push_back(s);
    }
    UniPacket packet;
    packet.attributes().setInt(0, "");
    ASSERT_TRUE(packet.putObjectAttr("resp", resp));
    auto body = WupPacketCodec::encode(packet, kBudgetKey);
    ASSERT_TRUE(body);
    auto decoded = WupPacketCodec::decode(*body, kBudgetKey);
    ASSERT_TRUE(decoded);
    auto back = decoded->getObjectAttr<SGetStoryxsResp>("resp");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, resp);

    auto few = replyBody(minimalStoriesAttribute(100));
    ASSERT_TRUE(few);
    auto small = WupPacketCodec::decode(*few, kBudgetKey);
    ASSERT_TRUE(small);
    auto minimal = small->getObjectAttr<SGetStoryxsResp>("resp");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->vecStorys->size(), 100u);
}

} // namespace
