// What FfmpegSource agrees to open: only the containers the app plays are tried, so bytes of any other kind
// (a reply that is not what its address says) fail as an unsupported format instead of reaching a reader
// that may unpack them whole.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "platform/media/AudioFormat.h"
#include "platform/media/FfmpegSource.h"
#include "platform/media/MediaTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace media {
namespace {

void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A plain PCM WAVE file: a container FFmpeg reads but the app never plays through this road.
std::string waveBytes(const PcmBuffer& pcm) {
    const auto dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    std::string out = "RIFF";
    putLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, static_cast<uint32_t>(pcm.channels), 2);
    putLE(out, static_cast<uint32_t>(pcm.sampleRate), 4);
    putLE(out, static_cast<uint32_t>(pcm.sampleRate * pcm.channels * 2), 4);
    putLE(out, static_cast<uint32_t>(pcm.channels * 2), 2);
    putLE(out, 16, 2);
    out += "data";
    putLE(out, dataBytes, 4);
    out.append(reinterpret_cast<const char*>(pcm.samples.data()), dataBytes);
    return out;
}

struct Outcome {
    bool opened = false;
    int64_t errorCode = 0;
};

// Opens `path` and answers how the open ended (bounded wait; a hang fails the test).
Outcome openOutcome(const std::string& path) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto settled = std::make_shared<std::atomic<bool>>(false);
    FfmpegSource::Listener listener;
    listener.opened = [promise, settled](const SourceInfo&) {
        if (!settled->exchange(true)) promise->set_value({true, 0});
    };
    listener.failed = [promise, settled](core::Error error) {
        if (!settled->exchange(true)) promise->set_value({false, error.code});
    };
    auto future = promise->get_future();
    auto source = FfmpegSource::start(path, std::move(listener));
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the source neither opened nor failed";
        return {};
    }
    return future.get();
}

TEST(FfmpegSourceProbeTest, OnlyTheContainersTheAppPlaysAreOpened) {
    testing_support::TempDir dir;
    PcmBuffer tone = makeTone(22050, 1, 440.0, 1.0, 0.5);
    auto mp3 = testing::encodeTone(tone);
    ASSERT_FALSE(mp3.empty());
    struct Case {
        std::string name;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"tone.mp3", std::string(mp3.begin(), mp3.end()), true},
        {"tone.wav", waveBytes(tone), false},
        // An MP3 stream under a video's name still opens: the contents decide among the allowed formats.
        {"tone_save.mp4", std::string(mp3.begin(), mp3.end()), true},
        {"text.mp4", std::string(4096, 'x'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        Outcome outcome = openOutcome(path);
        EXPECT_EQ(outcome.opened, c.opens);
        if (!c.opens) EXPECT_EQ(outcome.errorCode, kErrorUnsupportedFormat);
    }
}

} // namespace
} // namespace media
