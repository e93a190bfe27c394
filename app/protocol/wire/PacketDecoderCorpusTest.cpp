// The packet decoder on hostile bytes: replays the fuzz target's seed corpus (real packets as the server
// sends them) and mutations of it, and checks the body transforms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/PacketDecoderFuzzHarness.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StatServant.h"

namespace {

namespace fs = std::filesystem;

// Built from the source folder set at compile time, so the tests find the corpus from whatever
// folder they are started in.
fs::path corpusFolder() {
    return fs::path(STORYAPP_SOURCE_DIR) / "app" / "protocol" / "wire" / "fuzz-corpus" /
           "packet_decoder_fuzz";
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty result and
// no error, so it shows up later as a failed decode.
JceBytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return JceBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A failed putObjectAttr marks the running test as failed but the packet is still returned, so the
// seeds after it are built too.
UniPacket reply(const std::string& function, const std::string& attribute, const JceObject& response) {
    UniPacket packet;
    packet.sServantName = "story";
    packet.sFuncName = function;
    packet.attributes().setInt(0, "");
    EXPECT_TRUE(packet.putObjectAttr(attribute, response));
    return packet;
}

// The seeds: replies of several families, a request, and a reply that is not enciphered.
std::vector<std::pair<std::string, JceBytes>> makeSeeds() {
    std::vector<std::pair<std::string, JceBytes>> seeds;
    auto add = [&](const std::string& name, const UniPacket& packet) {
        seeds.emplace_back(name, *WupPacketCodec::encode(packet, kPacketFuzzKey));
    };
    SGetAgePlansResp ages;
    ages.uStamp = 7;
    SAgePlan plan;
    plan.uID = 99;
    plan.strName = "全部";
    plan.sLogo = SPFile{};
    plan.sLogo->strUrl = "http://127.0.0.1/age.png";
    ages.vecAgePlans = std::vector<SAgePlan>{plan, plan};
    add("reply-getAgePlans", reply("getAgePlans", "resp", ages));

    SGetStoryxsResp stories;
    stories.uTotal = 2;
    SStoryx story;
    story.sStory.uID = 1001;
    story.sStory.strName = "Three bears";
    SRFile file;
    file.strUrl = "http://127.0.0.1/1001.mp3";
    file.uSize = 4096;
    story.sStory.vecRes = std::vector<SRFile>{file};
    story.strAlbumName = "Bears";
    stories.vecStorys = std::vector<SStoryx>{story, story};
    add("reply-getCollectionStorys", reply("getCollectionStorys", "resp", stories));

    SGetSpecialistCourseRsp courses;
    SCourse course;
    course.strName = "Sleep well";
    course.sSpecialist = SSpecialist{};
    courses.opens = {course};
    courses.next = SCourseNext{};
    add("reply-teacher-courses", reply("getSpecialistCourse", "rsp", courses));

    SISResponse scene;
    SISResource resource;
    // Too large for 32 bits, so this seed also covers the eight-byte integer form.
    resource.lID = 5000000000LL;
    resource.sUrl = "http://127.0.0.1/scene.zip";
    scene.vRES = {resource};
    add("reply-getInteractiveScene", reply("getInteractiveScene", "rsp", scene));

    UniPacket clients;
    clients.sServantName = "story";
    clients.sFuncName = "getRadioClients";
    clients.attributes().setInt(256, "");
    // A bare number stands under "rsp" where other replies hold a structure, so no response object
    // can be expected from this seed.
    clients.attributes().setNumber(JceNumber::int32(1234), "rsp");
    add("reply-getRadioClients-failure", clients);

    SReportsReq reports;
    SReportActionLog log;
    log.vecLogs = {1, 2, 3};
    reports.vecActoinsLog = {log};
    UniPacket request;
    request.sServantName = "stat";
    request.sFuncName = "reports";
    EXPECT_TRUE(request.putObjectAttr("req", reports));
    add("request-stat-reports", request);

    // Goes straight from toData into the list without the codec's gzip and cipher. It must stay
    // last, because the mutation test reads it through seeds.back().
    seeds.emplace_back("plain-packet-getAgePlans", *reply("getAgePlans", "resp", ages).toData());
    return seeds;
}

} // namespace

// Writes the seed corpus into the source tree; run by hand after a format change:
//   app_protocol_tests --gtest_also_run_disabled_tests --gtest_filter='*RegenerateSeeds'
TEST(PacketDecoderCorpus, DISABLED_RegenerateSeeds) {
    fs::create_directories(corpusFolder());
    for (const auto& [name, bytes] : makeSeeds()) {
        // Overwrites a seed of the same name but removes nothing, so the file of a renamed or
        // dropped seed stays in the folder and is still replayed.
        std::ofstream out(corpusFolder() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

TEST(PacketDecoderCorpus, SeedsDecodeThroughEveryStage) {
    ASSERT_TRUE(fs::is_directory(corpusFolder()));
    int seeds = 0;
    for (const auto& entry : fs::directory_iterator(corpusFolder())) {
        JceBytes bytes = readFile(entry.path());
        std::string name = entry.path().filename().string();
        PacketDecodeOutcome outcome = decodeHostilePacket(bytes.data(), bytes.size());
        ++seeds;
        if (name.rfind("reply-", 0) == 0 || name.rfind("request-", 0) == 0) {
            EXPECT_TRUE(outcome.deciphered) << name;
            EXPECT_TRUE(outcome.inflated) << name;
            EXPECT_GE(outcome.packets, 1) << name;
        } else {
            // Decipherment fails here, and the harness then hands the raw bytes to the packet
            // stage, so a packet is still counted.
            EXPECT_FALSE(outcome.deciphered) << name;
            EXPECT_GE(outcome.packets, 1) << name;
        }
        if (name.find("getRadioClients") == std::string::npos) {
            EXPECT_GE(outcome.objects, 1) << name;
        }
    }
    // makeSeeds yields six enciphered packets and a plain one; fewer files mean that the corpus is
    // incomplete.
    EXPECT_GE(seeds, 7);

    // The committed reply still decodes to the structure it was made from.
    JceBytes ages = readFile(corpusFolder() / "reply-getAgePlans");
    auto packet = WupPacketCodec::decode(ages, kPacketFuzzKey);
    ASSERT_TRUE(packet);
    // The codec returns a pointer to the base class, and the cast gives null if the decoded object
    // is of another class.
    auto resp = std::dynamic_pointer_cast<SGetAgePlansResp>(
        WupPacketCodec::responseObject(*packet, "SGetAgePlansResp"));
    ASSERT_TRUE(resp);
    ASSERT_TRUE(resp->vecAgePlans);
    EXPECT_EQ((*resp->vecAgePlans)[0].strName, "全部");
    JceBytes failure = readFile(corpusFolder() / "reply-getRadioClients-failure");
    auto clients = WupPacketCodec::decode(failure, kPacketFuzzKey);
    ASSERT_TRUE(clients);
    EXPECT_EQ(clients->attributes().intValueWithName(""), 256);
    EXPECT_EQ(clients->attributes().numberWithName("rsp")->integer, 1234);
}

TEST(PacketDecoderCorpus, MutatedPacketsFailCleanly) {
    // Every truncation and a flipped bit at every position of a real packet: decoding never crashes, and a
    // packet whose length prefix no longer matches is refused.
    auto seeds = makeSeeds();
    // A reference into the seeds vector, which must therefore outlive it and not grow while it is
    // in use.
    const JceBytes& plain = seeds.back().second;
    for (size_t cut = 0; cut < plain.size(); ++cut) {
        JceBytes truncated(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(UniPacket::fromData(truncated)) << cut;
        decodeHostilePacket(truncated.data(), truncated.size());
    }
    for (size_t i = 0; i < plain.size(); ++i) {
        JceBytes flipped = plain;
        // The flipped bit moves with the position, from bit 0 at byte 0 to bit 7 at byte 7 and
        // round again. A flip inside a text or number can leave a valid packet, so no result is
        // asserted, only that decoding returns.
        flipped[i] ^= static_cast<uint8_t>(1u << (i % 8));
        decodeHostilePacket(flipped.data(), flipped.size());
    }
    const JceBytes& enciphered = seeds.front().second;
    for (size_t i = 0; i < enciphered.size(); i += 3) {
        JceBytes flipped = enciphered;
        flipped[i] ^= 0x10;
        // Unlike the plain packet, an enciphered one must be refused wherever the bit was flipped;
        // every third byte is tried.
        EXPECT_FALSE(WupPacketCodec::decode(flipped, kPacketFuzzKey)) << i;
    }
}

TEST(WupPacketCodec, GzipRoundTripsAndRefusesBadOrOversizedData) {
    JceBytes data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i % 251);
    JceBytes zipped = WupPacketCodec::gzip(data);
    // A gzip stream has at least a 10-byte header and an 8-byte trailer.
    ASSERT_GE(zipped.size(), 18u);
    EXPECT_EQ(zipped[0], 0x1F);
    EXPECT_EQ(WupPacketCodec::gunzip(zipped), data);

    // Ten bytes take away the whole 8-byte trailer and the last two bytes of compressed data.
    JceBytes truncated(zipped.begin(), zipped.end() - 10);
    EXPECT_FALSE(WupPacketCodec::gunzip(truncated));
    EXPECT_FALSE(WupPacketCodec::gunzip(JceBytes{}));
    EXPECT_FALSE(WupPacketCodec::gunzip(JceBytes{1, 2, 3, 4}));
    // A small body that inflates past the cap is refused instead of filling memory.
    JceBytes bomb = WupPacketCodec::gzip(JceBytes(WupPacketCodec::kMaxInflatedSize + 1, 0));
    EXPECT_LT(bomb.size(), 100000u);
    EXPECT_FALSE(WupPacketCodec::gunzip(bomb));
    // The limit is inclusive: 5000 bytes pass a limit of 5000 and are refused at 4999.
    EXPECT_TRUE(WupPacketCodec::gunzip(WupPacketCodec::gzip(data), data.size()));
    EXPECT_FALSE(WupPacketCodec::gunzip(WupPacketCodec::gzip(data), data.size() - 1));
}

TEST(WupPacketCodec, RequestsTravelGzippedAndEnciphered) {
    SListenStoryReq listen;
    listen.vecListens = {SListenStory{}};
    UniPacket packet;
    packet.sServantName = "stat";
    packet.sFuncName = "listenStory";
    ASSERT_TRUE(packet.putObjectAttr("req", listen));
    const std::string key = GWTeaKeyGenerator::teaKeyOfStat();
    auto body = WupPacketCodec::encode(packet, key);
    ASSERT_TRUE(body);
    // The layers peel off in order: TEA, then gzip, then the packet.
    auto inflated = WupPacketCodec::gunzip(*GWCrypt::decrypt(*body, key));
    ASSERT_TRUE(inflated);
    EXPECT_EQ(*inflated, *packet.toData());
    auto back = WupPacketCodec::decode(*body, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getObjectAttr<SListenStoryReq>("req"), listen);
    // The right body under another key must give nothing, not a garbled packet.
    EXPECT_FALSE(WupPacketCodec::decode(*body, GWTeaKeyGenerator::teaKeyOfCID()));
}
