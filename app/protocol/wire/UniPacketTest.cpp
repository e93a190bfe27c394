/*
 * Exercises the packet format from both ends: a packet is filled, turned into bytes with toData,
 * read back with fromData and compared with what went in. The first test pins the exact bytes
 * under a fixed clock, and the second varies the length prefix against the real size. The others
 * cover the attribute map, partly through a whole packet and partly on a bare UniAttribute, where
 * the typed setters choose a type name and the getters judge only the stored bytes.
 */
#include "app/protocol/wire/UniPacket.h"

#include <gtest/gtest.h>

#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/StatServant.h"
#include "platform/core/Clock.h"

namespace {

// Takes whole byte strings rather than single bytes, so literal head bytes and text can be mixed
// in wire order.
JceBytes concat(std::initializer_list<JceBytes> parts) {
    JceBytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

JceBytes text(const std::string& s) {
    return JceBytes(s.begin(), s.end());
}

} // namespace

// The clock must be fixed before the packet is built, because the request id is taken at creation.
// The extra 0.75 seconds shows that the id drops the fraction.
TEST(UniPacket, EmptyStatPacketHasTheDocumentedLayout) {
    // 2001-01-01 + 0x01020304 seconds: the request id.
    core::ManualClockScope clock(core::fromSecondsSince2001(0x01020304 + 0.75));
    UniPacket packet;
    packet.sServantName = "stat";
    packet.sFuncName = "regist";
    auto data = packet.toData();
    ASSERT_TRUE(data);
    // In a head byte the high half is the tag and the low half the wire type: 0x42 is tag 4,
    // followed by four value bytes. A zero needs no value byte, so 0x2C and 0x3C are complete
    // fields for tags 2 and 3.
    JceBytes body = concat({
        {0x10, 0x02, 0x2C, 0x3C},       // version 2, packet type 0, message type 0
        {0x42, 0x01, 0x02, 0x03, 0x04}, // request id
        {0x56, 0x04},
        text("stat"), //
        {0x66, 0x06},
        text("regist"),                       //
        {0x7D, 0x00, 0x00, 0x02, 0x08, 0x0C}, // the attribute bytes of an empty map
        {0x8C, 0x98, 0x0C, 0xA8, 0x0C},       // time-out 0, two empty maps
    });
    // The prefix counts its own four bytes: the body is 34 bytes, so the last prefix byte is 38.
    // Filling only that byte works while the total stays below 256.
    JceBytes expected = concat({{0, 0, 0, static_cast<uint8_t>(body.size() + 4)}, body});
    EXPECT_EQ(*data, expected);

    auto back = UniPacket::fromData(*data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sServantName, "stat");
    EXPECT_EQ(back->sFuncName, "regist");
    EXPECT_EQ(back->iRequestId, 0x01020304);
    EXPECT_TRUE(back->attributes().uniAttributes.empty());
}

TEST(UniPacket, LengthPrefixMustMatchTheSize) {
    UniPacket packet;
    packet.sServantName = "story";
    SComm comm;
    ASSERT_TRUE(packet.putObjectAttr("req", comm));
    JceBytes data = *packet.toData();
    ASSERT_TRUE(UniPacket::fromData(data));
    // The patching below touches only byte 3, which is enough because this packet's size fits in
    // one byte.
    EXPECT_EQ(data[3], data.size());

    // The old prefix now says one byte less than the data holds; the shorter copy below fails the
    // other way round.
    JceBytes longer = data;
    longer.push_back(0);
    EXPECT_FALSE(UniPacket::fromData(longer));
    JceBytes shorter(data.begin(), data.end() - 1);
    EXPECT_FALSE(UniPacket::fromData(shorter));
    JceBytes relabelled = longer;
    relabelled[3] = static_cast<uint8_t>(longer.size());
    EXPECT_TRUE(UniPacket::fromData(relabelled)); // a trailing byte inside the counted length is ignored
    // Three bytes cannot hold the prefix. The next case has a prefix that agrees with its size of
    // 4, but none of the required envelope fields follow.
    EXPECT_FALSE(UniPacket::fromData(JceBytes{0, 0, 0}));
    EXPECT_FALSE(UniPacket::fromData(JceBytes{0, 0, 0, 4}));
}

TEST(UniPacket, ReturnCodeAndIntegerAttributesReadTheirFullWidth) {
    struct Case {
        int32_t stored;
        int32_t read;
    };
    // 256 and 259 are failures: they must not read as 0 and 3.
    const Case cases[] = {{0, 0},
                          {3, 3},
                          {256, 256},
                          {259, 259},
                          {-200, -200},
                          {-1, -1},
                          {INT32_MAX, INT32_MAX},
                          {INT32_MIN, INT32_MIN}};
    for (const auto& c : cases) {
        UniPacket packet;
        // The empty name is an ordinary key in the map; the return code is stored under it.
        packet.attributes().setInt(c.stored, "");
        auto back = UniPacket::fromData(*packet.toData());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->attributes().intValueWithName(""), c.read) << c.stored;
    }
    // From here the values are read from the map directly, without a packet around them, but they
    // still pass through the JCE encoding of the setters and getters.
    UniAttribute attributes;
    EXPECT_EQ(attributes.intValueWithName(""), 0); // a missing return code is 0
    attributes.setShort(-300, "s");
    attributes.setChar(-5, "c");
    attributes.setBool(true, "b");
    attributes.setLonglong(INT64_MIN, "l");
    // Both this value and the double below are exact in binary, so comparing with equality is
    // sound.
    attributes.setFloat(2.5f, "f");
    attributes.setDouble(-1.25, "d");
    EXPECT_EQ(attributes.shortValueWithName("s"), -300);
    EXPECT_EQ(attributes.charValueWithName("c"), -5);
    EXPECT_TRUE(attributes.boolValueWithName("b"));
    EXPECT_EQ(attributes.longlongValueWithName("l"), INT64_MIN);
    EXPECT_EQ(attributes.floatValueWithName("f"), 2.5f);
    EXPECT_EQ(attributes.doubleValueWithName("d"), -1.25);
    EXPECT_EQ(attributes.floatValueWithName("d"), 0); // a double does not read as a float
    EXPECT_EQ(attributes.uniAttributes["s"].begin()->first, "short");
    // The narrow getters keep their own type's width too: reading only the low byte would turn a short of
    // 300 into 44 and a flag of 256 into false, the same fault as a return code of 256 reading as 0.
    attributes.setShort(300, "s");
    EXPECT_EQ(attributes.shortValueWithName("s"), 300);
    // The int32 replaces the bool stored under this name. The getter goes by the integer in the
    // bytes, not by the type name, so a non-zero 256 is true although its low byte is 0.
    attributes.setInt(256, "b");
    EXPECT_TRUE(attributes.boolValueWithName("b"));

    // A number stored through setNumber is labelled with its kind's letter, here "q", whereas
    // setLonglong labels the same width "int64".
    attributes.setNumber(JceNumber::int64(7), "n");
    EXPECT_EQ(attributes.uniAttributes["n"].begin()->first, "q");
    EXPECT_EQ(attributes.numberWithName("n")->integer, 7);
    EXPECT_FALSE(attributes.numberWithName("missing"));
    // Bytes that do not decode read like an absent attribute.
    attributes.setAttrValue(JceBytes{0x02, 0x01}, "broken", "int32");
    // The head byte 0x02 announces a four-byte integer at tag 0, but only one byte follows.
    EXPECT_EQ(attributes.intValueWithName("broken"), 0);
    EXPECT_FALSE(attributes.stringWithName("broken"));
}

TEST(UniPacket, AttributesReplaceByNameAndIgnoreTypeNames) {
    UniAttribute attributes;
    attributes.setString("first", "x");
    attributes.setData(JceBytes{1, 2}, "x");
    // One entry is left because setting a name drops the earlier type as well; otherwise "string"
    // and "list<char>" would stand side by side.
    ASSERT_EQ(attributes.uniAttributes["x"].size(), 1u);
    EXPECT_EQ(attributes.uniAttributes["x"].begin()->first, "list<char>");
    EXPECT_EQ(attributes.dataWithName("x"), (JceBytes{1, 2}));
    EXPECT_EQ(attributes.attrValueWithName("x", "whatever"), attributes.attrValueWithName("x"));
    EXPECT_FALSE(attributes.stringWithName("x")); // holds bytes now
}

TEST(UniPacket, StructuresTravelAsAttributes) {
    SGetAlbumsResp resp;
    resp.uStamp = 99;
    resp.uTotal = 2;
    SAlbum album;
    album.uID = 5;
    album.strName = "Bears";
    // The logo is optional, so it has to be given a value before its address can be assigned.
    album.sLogo = SPFile{};
    album.sLogo->strUrl = "http://pic/a";
    // The second album keeps its defaults, so the list also carries a structure in which nothing
    // was set.
    resp.vecAlbums = std::vector<SAlbum>{album, SAlbum{}};

    UniPacket packet;
    packet.sServantName = "story";
    packet.sFuncName = "getAlbums";
    packet.attributes().setInt(0, "");
    ASSERT_TRUE(packet.putObjectAttr("resp", resp));
    EXPECT_EQ(packet.attributes().uniAttributes["resp"].begin()->first, "GW.SGetAlbumsResp");
    // The same kind of structure can travel under a label of the caller's choice; the read of
    // "other" below still succeeds, since the label is not checked.
    ASSERT_TRUE(packet.putObjectAttr("other", "custom.type", album));
    EXPECT_EQ(packet.attributes().uniAttributes["other"].begin()->first, "custom.type");

    auto back = UniPacket::fromData(*packet.toData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getObjectAttr<SGetAlbumsResp>("resp"), resp);
    // The registry is asked for the bare class name, while the stored type name and jceType()
    // carry the "GW." prefix.
    auto dynamic = back->getObjectAttr("resp", "SGetAlbumsResp");
    ASSERT_TRUE(dynamic);
    EXPECT_EQ(dynamic->jceType(), "GW.SGetAlbumsResp");
    // The lookup returns a base pointer, so it is cast to the concrete class before the fields can
    // be compared.
    EXPECT_EQ(*std::dynamic_pointer_cast<SGetAlbumsResp>(dynamic), resp);
    // An attribute read as a class it does not fit, an unknown class or an absent name: nothing.
    EXPECT_FALSE(back->getObjectAttr("resp", "SReportReq"));
    EXPECT_FALSE(back->getObjectAttr("resp", "NoSuchClass"));
    EXPECT_FALSE(back->getObjectAttr("rsp", "SGetAlbumsResp"));
    EXPECT_EQ(back->getObjectAttr<SAlbum>("other"), album);
    EXPECT_NE(back->packetDescription().find("servant-name: \"story\""), std::string::npos);
}
