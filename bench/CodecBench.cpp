// The wire codec against protobuf on the same data, in one run.
//
// A reply page of 100 stories (SGetStoryxsResp, every field filled as the server fills it, Chinese and
// ASCII text) is encoded and decoded with the JCE structures and, as the same data, with a protobuf
// message (CodecBench.proto). BM_Jce_* and BM_Proto_* give each figure alone; BM_Ratio_* runs both in turn
// in every iteration and reports the codec's speed relative to protobuf (jce/proto, goal >= 1.0). The peer
// is called as its users call it: SerializeToString into a fresh string (protobuf sizes the message first and
// writes it once) and ParseFromString, with the generated code of the default (speed) optimisation.
//
// The body road: a reply packet (UniPacket with the page under "resp") encoded as the server sends it
// (packet bytes, gzip, TEA) and decoded as the app reads it (TEA, gunzip, packet, structure), in MB/s of
// packet bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "bench/CodecBench.pb.h"

namespace {

constexpr int kStories = 100;
constexpr const char* kKey = "bench-codec-key!";

SGetStoryxsResp makeReply() {
    SGetStoryxsResp resp;
    resp.uStamp = 1400000000;
    resp.uTotal = 2345;
    resp.vecStorys.emplace();
    for (int i = 0; i < kStories; ++i) {
        SStoryx x;
        SStory& s = x.sStory;
        s.uID = 100000 + static_cast<uint32_t>(i) * 37;
        s.strName = "小熊睡觉的故事 第" + std::to_string(i) + "集";
        s.eType = i % 7 == 0 ? 1 : 0;
        s.strAnnouncer = "Storyteller " + std::to_string(i % 9);
        s.uSeconds = 180 + static_cast<uint32_t>(i) * 13;
        s.uAgeBegin = 2;
        s.uAgeEnd = 6;
        s.uStamp = 1400000000 + static_cast<uint32_t>(i);
        s.sLogo = SPFile{};
        s.sLogo->strUrl = "http://pic.example.com/story/logo/" + std::to_string(s.uID) + ".png";
        s.sLogo->uVer = 3;
        s.sPic = SPFile{};
        s.sPic->strUrl = "http://pic.example.com/story/pic/" + std::to_string(s.uID) + ".jpg";
        s.sPic->uVer = 1;
        SRFile low;
        low.strUrl = "http://audio.example.com/" + std::to_string(s.uID) + "_32k.mp3";
        low.uSize = 700000 + static_cast<uint32_t>(i) * 1000;
        low.uVer = 2;
        SRFile high = low;
        high.strUrl = "http://audio.example.com/" + std::to_string(s.uID) + "_128k.mp3";
        high.uSize = low.uSize * 4;
        s.vecRes = std::vector<SRFile>{low, high};
        x.uAlbumID = 5000 + static_cast<uint32_t>(i / 10);
        x.strAlbumName = "睡前故事精选";
        x.uOrderby = static_cast<uint32_t>(i);
        x.uHitCount = 123456 + static_cast<uint32_t>(i);
        resp.vecStorys->push_back(std::move(x));
    }
    return resp;
}

void copyFile(const SPFile& from, codecbench::PFile* to) {
    to->set_url(from.strUrl);
    to->set_ver(from.uVer);
}

codecbench::StoryxsResp toProto(const SGetStoryxsResp& resp) {
    codecbench::StoryxsResp out;
    out.set_stamp(resp.uStamp);
    out.set_total(resp.uTotal);
    for (const SStoryx& x : *resp.vecStorys) {
        codecbench::Storyx* px = out.add_storys();
        codecbench::Story* ps = px->mutable_story();
        const SStory& s = x.sStory;
        ps->set_id(s.uID);
        ps->set_name(s.strName);
        ps->set_type(s.eType);
        ps->set_announcer(s.strAnnouncer);
        ps->set_seconds(s.uSeconds);
        ps->set_age_begin(s.uAgeBegin);
        ps->set_age_end(s.uAgeEnd);
        ps->set_stamp(s.uStamp);
        if (s.sLogo) copyFile(*s.sLogo, ps->mutable_logo());
        if (s.sPic) copyFile(*s.sPic, ps->mutable_pic());
        if (s.sLrc) copyFile(*s.sLrc, ps->mutable_lrc());
        for (const SRFile& r : *s.vecRes) {
            codecbench::RFile* pr = ps->add_res();
            pr->set_url(r.strUrl);
            pr->set_size(r.uSize);
            pr->set_ver(r.uVer);
        }
        px->set_album_id(x.uAlbumID);
        px->set_album_name(x.strAlbumName);
        px->set_orderby(x.uOrderby);
        px->set_hit_count(x.uHitCount);
    }
    return out;
}

struct Fixture {
    SGetStoryxsResp reply = makeReply();
    codecbench::StoryxsResp proto = toProto(reply);
    JceBytes jceBytes = *reply.toData();
    std::string protoBytes = proto.SerializeAsString();
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

void jceEncode(const Fixture& f) {
    auto bytes = f.reply.toData();
    benchmark::DoNotOptimize(bytes);
}

void protoEncode(const Fixture& f) {
    std::string bytes;
    f.proto.SerializeToString(&bytes);
    benchmark::DoNotOptimize(bytes);
}

void jceDecode(const Fixture& f) {
    auto reply = JceObject::fromData<SGetStoryxsResp>(f.jceBytes);
    if (!reply) std::abort();
    benchmark::DoNotOptimize(reply);
}

void protoDecode(const Fixture& f) {
    codecbench::StoryxsResp reply;
    if (!reply.ParseFromString(f.protoBytes)) std::abort();
    benchmark::DoNotOptimize(reply);
}

void BM_Jce_Encode(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        jceEncode(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.jceBytes.size()));
}
BENCHMARK(BM_Jce_Encode);

void BM_Proto_Encode(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        protoEncode(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.protoBytes.size()));
}
BENCHMARK(BM_Proto_Encode);

void BM_Jce_Decode(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        jceDecode(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.jceBytes.size()));
}
BENCHMARK(BM_Jce_Decode);

void BM_Proto_Decode(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state)
        protoDecode(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.protoBytes.size()));
}
BENCHMARK(BM_Proto_Decode);

// Both codecs in every iteration, the order alternating; the counters give each one's time per reply and
// the ratio of speeds (protobuf time / codec time: above 1 means the codec is faster).
template <void (*Jce)(const Fixture&), void (*Proto)(const Fixture&)> void ratio(benchmark::State& state) {
    const Fixture& f = fixture();
    using Clock = std::chrono::steady_clock;
    Clock::duration jce{}, proto{};
    bool jceFirst = true;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round) {
            auto start = Clock::now();
            if (jceFirst == (round == 0)) {
                Jce(f);
                jce += Clock::now() - start;
            } else {
                Proto(f);
                proto += Clock::now() - start;
            }
        }
        jceFirst = !jceFirst;
    }
    double n = static_cast<double>(state.iterations());
    double jceUs = std::chrono::duration<double, std::micro>(jce).count() / n;
    double protoUs = std::chrono::duration<double, std::micro>(proto).count() / n;
    state.counters["jce_us"] = jceUs;
    state.counters["proto_us"] = protoUs;
    state.counters["jce_vs_proto"] = protoUs / jceUs;
}

void BM_Ratio_Encode(benchmark::State& state) {
    ratio<jceEncode, protoEncode>(state);
}
BENCHMARK(BM_Ratio_Encode);

void BM_Ratio_Decode(benchmark::State& state) {
    ratio<jceDecode, protoDecode>(state);
}
BENCHMARK(BM_Ratio_Decode);

UniPacket replyPacket(const SGetStoryxsResp& reply) {
    UniPacket packet;
    packet.sServantName = "story";
    packet.sFuncName = "getCollectionStorys";
    packet.attributes().setInt(0, "");
    if (!packet.putObjectAttr("resp", reply)) std::abort();
    return packet;
}

void BM_Road_Encode(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t packetBytes = replyPacket(f.reply).toData()->size();
    for (auto _ : state) {
        auto body = WupPacketCodec::encode(replyPacket(f.reply), kKey);
        if (!body) std::abort();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packetBytes));
}
BENCHMARK(BM_Road_Encode);

void BM_Road_Decode(benchmark::State& state) {
    const Fixture& f = fixture();
    UniPacket packet = replyPacket(f.reply);
    size_t packetBytes = packet.toData()->size();
    JceBytes body = *WupPacketCodec::encode(packet, kKey);
    state.counters["body_bytes"] = static_cast<double>(body.size());
    for (auto _ : state) {
        auto decoded = WupPacketCodec::decode(body, kKey);
        if (!decoded) std::abort();
        auto reply = decoded->getObjectAttr<SGetStoryxsResp>("resp");
        if (!reply) std::abort();
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packetBytes));
}
BENCHMARK(BM_Road_Decode);

} // namespace

BENCHMARK_MAIN();
