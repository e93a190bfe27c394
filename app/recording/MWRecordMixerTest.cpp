// The mixer and the music decoding: the sample mix and its clipping, the looping background block by block,
// formats (rates, mono, too many channels), what the listener hears and in which order, and the decoding of
// music files (MP3 of any rate or channel count, and files that are not MP3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/recording/MWRecordConvertOp.h"
#include "app/recording/RecordingTestSupport.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/media/Mp3Encoder.h"

namespace {

// Records what a mix tells its listener and its delegate, in one sequence, with the thread.
struct Listener : MWRecordConvertDelegate, MWRecordBgMusicDelegate {
    void recordDidConvertData(std::string_view data) override {
        events.push_back("data");
        bytes.emplace_back(data);
        // Sticky: one piece heard on another thread leaves it false for good.
        onMain = onMain && core::isMainThread();
    }
    void recordFinishConvert() override { events.push_back("finish"); }
    void compositionStart() override { events.push_back("start"); }
    void compositionSuccess() override { events.push_back("success"); }
    void compositionFailed() override { events.push_back("failed"); }
    // Success or failed is the last message a mix queues, so once it is here the pieces and the
    // finish have been handled too.
    bool ended() const {
        return !events.empty() && (events.back() == "success" || events.back() == "failed");
    }
    std::vector<std::string> events;
    std::vector<std::string> bytes;
    bool onMain = true;
};

// One object takes both roles, so the messages of the two interfaces land in a single sequence.
// The manager keeps only weak pointers to it; the fixture's shared_ptr is what keeps it alive.
class MWRecordMixerTest : public RecordingTestHome {
protected:
    void SetUp() override {
        RecordingTestHome::SetUp();
        recorder(); // the recordings folder
        manager = MWRecordBgMusicManager::shareInstance();
        listener = std::make_shared<Listener>();
        manager->setConvertAndPlayDelegate(listener);
        manager->setDelegate(listener);
    }
    // The source name is also the target name, so the mix of "voice" lands in "voicebg". The mix
    // itself runs to its end in this call, but its messages are only queued; running the loop
    // delivers them before the caller looks at the events.
    long mixNow(float rate, const std::string& source, const std::string& background) {
        const long status = manager->StartmixAudio(rate, source, background, source);
        core::RunLoop::main()->runUntilIdle();
        return status;
    }
    // The samples of the mix of `stamp`, read back.
    static media::PcmBuffer mixOf(const std::string& stamp) {
        auto pcm = media::readWav(recordsFile(stamp + "bg"));
        // EXPECT and not ASSERT, since a fatal assertion can only return from a void function. An
        // unreadable mix fails here and gives an empty buffer.
        EXPECT_TRUE(pcm);
        return pcm ? *pcm : media::PcmBuffer{};
    }
    // The mixer takes the background as a whole path, whereas source and target are plain names
    // inside the recordings folder.
    std::string bgFile(const std::string& name) {
        return MWRecordBgMusicManager::bgMusicFolder() + "/" + name;
    }

    std::shared_ptr<MWRecordBgMusicManager> manager;
    std::shared_ptr<Listener> listener;
};

// The edges: 32767 with itself gives 65534 - 32766 = 32768, cut to 32767, and -32768 with itself
// gives -65536 + 32768 = -32768, raised to -32767. A zero has sign 0, so next to any other value
// it takes the opposite-sign formula, which hands back the other sample: for 0 and 5000, 2 * 70536
// - 37768 - 98304 = 5000.
TEST_F(MWRecordMixerTest, SampleMixSaturatesAndNeverGivesMinus32768) {
    struct Case {
        int16_t a, b, mixed;
    };
    // Same signs: 1000 and 2000 give 3000 - (2000000 >> 15) = 3000 - 61 = 2939. Opposite signs
    // work on samples offset by 32768: 1000 and -1000 become 33768 and 31768, and 2 * 65536 -
    // 32737 - 98304 = 31, so the formula does not cancel them to exactly 0.
    const Case cases[] = {{1000, 2000, 2939},    {20000, 20000, 27793},
                          {32767, 32767, 32767}, {-32768, -32768, -32767},
                          {0, 5000, 5000},       {0, -5000, -5000},
                          {1000, -1000, 31},     {32767, -32768, 32766},
                          {-32768, 0, -32767},   {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MWRecordBgMusicManager::mix(c.a, c.b), c.mixed) << c.a << " " << c.b;
    }
}

// A block is 1024 bytes, which is 256 frames of two 16-bit channels. All lengths here are whole
// blocks, so one expected value covers a whole block.
TEST_F(MWRecordMixerTest, TheMusicLoopsUnderTheRecordingBlockByBlock) {
    // 10 blocks of recording (1000 in every sample) over 3 blocks of music (2000).
    writePcm(recordsFile("voice"), 11025, 2, 10 * 256, 1000);
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    writePcm(bgFile("m"), 11025, 2, 3 * 256, 2000);
    // Rate 0 takes the larger of the two files' rates, here 11025 for both.
    ASSERT_EQ(mixNow(0, "voice", bgFile("m")), 0);
    EXPECT_TRUE(manager->bConFinish());

    const auto pcm = mixOf("voice");
    ASSERT_EQ(pcm.frames(), 10u * 256);
    EXPECT_EQ(pcm.sampleRate, 11025);
    const int16_t mixed = MWRecordBgMusicManager::mix(1000, 2000);
    // The fourth read of the music finds nothing: that block is the voice alone while the file is
    // reopened, and the fifth starts the music again. The pattern therefore repeats every four
    // blocks, with 1000 in blocks 4 and 8.
    const int16_t expected[10] = {mixed, mixed, mixed, 1000, mixed, mixed, mixed, 1000, mixed, mixed};
    for (size_t block = 0; block < 10; ++block) {
        for (size_t i = 0; i < 512; ++i) {
            ASSERT_EQ(pcm.samples[block * 512 + i], expected[block])
                << "block " << block + 1 << " sample " << i;
        }
    }
    auto info = media::readWavInfo(recordsFile("voicebg"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataOffset, MWStoryRecorder::kPcmHeaderBytes) << "the MP3 converter reads from there";

    // The listener heard the header, one piece per block, then the end; all on the main thread.
    ASSERT_EQ(listener->bytes.size(), 11u);
    EXPECT_EQ(listener->bytes[0].size(), MWStoryRecorder::kPcmHeaderBytes);
    std::string heard;
    for (const auto& piece : listener->bytes)
        heard += piece;
    // The samples are the file's; the header heard first has its sizes open (the mix was still growing).
    const std::string file = *core::files::readAll(recordsFile("voicebg"));
    // Both come to 4096 + 10 * 1024 = 14336 bytes, as each block is sent just as it is gathered
    // for the file.
    EXPECT_TRUE(heard.size() == file.size() && heard.compare(4096, std::string::npos, file, 4096) == 0);
    EXPECT_EQ(heard.substr(0, 4), "RIFF");
    std::vector<std::string> order = {"start"};
    order.insert(order.end(), 11, "data");
    order.insert(order.end(), {"finish", "success"});
    // Start and success are posted straight to the delegate, the pieces and the finish through
    // tellListener. Both ways queue on the main run loop, which is why one fixed order can be
    // expected.
    EXPECT_EQ(listener->events, order);
    EXPECT_TRUE(listener->onMain);
}

TEST_F(MWRecordMixerTest, AShortLastBlockIsFollowedByTheMusicAlone) {
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    // 356 frames: the first block is full, the second has 100 frames of voice and 256 of music. A
    // block is as long as its longer input, so the mix has 512 frames; the next read of the voice
    // gives nothing and ends the loop.
    writePcm(recordsFile("voice"), 11025, 2, 256 + 100, 1000);
    writePcm(bgFile("m"), 11025, 2, 4 * 256, 2000);
    ASSERT_EQ(mixNow(0, "voice", bgFile("m")), 0);
    const auto pcm = mixOf("voice");
    ASSERT_EQ(pcm.frames(), 512u);
    const int16_t mixed = MWRecordBgMusicManager::mix(1000, 2000);
    // Samples are interleaved, so index 355 * 2 = 710 is the left sample of the last voice frame
    // and 712 the first of the music alone.
    EXPECT_EQ(pcm.samples[(256 + 99) * 2], mixed);
    EXPECT_EQ(pcm.samples[(256 + 100) * 2], 2000);
    EXPECT_EQ(pcm.samples.back(), 2000);
}

TEST_F(MWRecordMixerTest, FormatsOfTheInputs) {
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    struct Case {
        const char* what;
        int voiceRate, voiceChannels, musicRate, musicChannels;
        int mixRate, mixChannels;
        size_t frames;
    };
    const Case cases[] = {
        {"the larger rate wins", 11025, 2, 22050, 2, 22050, 2, 2 * 1000},
        {"mono music under a stereo recording", 11025, 2, 11025, 1, 11025, 2, 1000},
        {"mono music at 8 kHz", 11025, 2, 8000, 1, 11025, 2, 1000},
        {"mono over mono stays mono", 11025, 1, 11025, 1, 11025, 1, 1000},
    };
    for (const auto& c : cases) {
        writePcm(recordsFile("voice"), c.voiceRate, c.voiceChannels, 1000 * size_t(c.voiceRate) / 11025,
                 1000);
        // Shorter than the recording, so the music runs out and is reopened during the mix: 300
        // frames at 8 kHz last only about 413 frames at 11025 Hz.
        writePcm(bgFile("m"), c.musicRate, c.musicChannels, 300, 2000);
        ASSERT_EQ(mixNow(0, "voice", bgFile("m")), 0) << c.what;
        const auto pcm = mixOf("voice");
        EXPECT_EQ(pcm.sampleRate, c.mixRate) << c.what;
        EXPECT_EQ(pcm.channels, c.mixChannels) << c.what;
        // The count is loose because the music can fill the last block past the recording's end:
        // 1000 stereo frames are three blocks of 256 and 232 more, which the music stretches to
        // 1024 in all.
        EXPECT_NEAR(double(pcm.frames()), double(c.frames), 260) << c.what;
        // Both channels of a mono music carry it: the first frame of a stereo mix is mixed on both sides.
        if (c.mixChannels == 2) {
            // The left and the right sample of frame 500.
            EXPECT_EQ(pcm.samples[1000], pcm.samples[1001]) << c.what;
        }
    }
}

TEST_F(MWRecordMixerTest, RefusedInputsEndTheMixWithItsStatusAndFreeTheMixer) {
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    writePcm(recordsFile("voice"), 11025, 2, 1000, 1000);
    writePcm(bgFile("three"), 11025, 3, 1000, 2000);
    writePcm(bgFile("m"), 11025, 2, 1000, 2000);
    struct Case {
        const char* what;
        std::string source, background;
        long status;
    };
    // Each input is refused at its own step: three channels after both files have opened, a
    // missing file at its opening, and a name with a path in it before mixFiles is called at all.
    const Case cases[] = {
        {"three channels", "voice", bgFile("three"), MWRecordBgMusicManager::kStatusBadFormat},
        {"missing music", "voice", bgFile("none"), MWRecordBgMusicManager::kStatusFileError},
        {"missing recording", "nothing", bgFile("m"), MWRecordBgMusicManager::kStatusFileError},
        {"a name that is a path", "../voice", bgFile("m"), MWRecordBgMusicManager::kStatusFileError},
    };
    for (const auto& c : cases) {
        // The listener is shared by the cases, so what the last one left must go before the next
        // is compared.
        listener->events.clear();
        listener->bytes.clear();
        EXPECT_EQ(mixNow(0, c.source, c.background), c.status) << c.what;
        // The flag goes false as a mix starts and must come back to true on refusals as well as on
        // success.
        EXPECT_TRUE(manager->bConFinish()) << c.what;
        EXPECT_FALSE(core::files::exists(recordsFile(c.source + "bg"))) << c.what;
        // No data event, because the header is sent only after both inputs are accepted and the
        // output is open. The finish comes even for a refused mix, so a listener that waits for
        // the end gets one.
        EXPECT_EQ(listener->events, (std::vector<std::string>{"start", "finish", "failed"})) << c.what;
    }
    // Each entry is a file name. A mix is written to the target's name plus ".mixing" and renamed
    // when whole; the cases above end before that file is opened.
    for (const auto& folder : core::files::list(MWStoryRecorder::recordsPath())) {
        EXPECT_EQ(folder.find(".mixing"), std::string::npos) << "no half-made mix is left";
    }

    // Without a name nothing happens at all.
    listener->events.clear();
    // An empty name returns before the flag is touched or a message queued, so this 0 does not
    // mean that a mix was written.
    EXPECT_EQ(manager->StartmixAudio(0, "voice", bgFile("m"), ""), 0);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(listener->events.empty());
    EXPECT_FALSE(core::files::exists(recordsFile("bg")));
}

TEST_F(MWRecordMixerTest, AnOperationMixesOnItsOwnThreadAndStopsTellingOnceCancelled) {
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    writePcm(recordsFile("voice"), 11025, 2, 20 * 256, 1000);
    writePcm(bgFile("m"), 11025, 2, 256, 2000);
    auto op = MWRecordConvertOp::create(listener);
    op->beganWithLocal("voice", bgFile("m"), "voice");
    // Waits for the last message and not for the thread: messages are delivered only while this
    // loop runs, so they can lag behind the thread's end. The time limit turns a lost message into
    // a failure instead of a hang.
    ASSERT_TRUE(core::RunLoop::main()->runUntil([&] { return listener->ended(); }, std::chrono::seconds(20)));
    EXPECT_EQ(op->status(), 0);
    EXPECT_TRUE(listener->onMain);
    // The header and 20 blocks. The music is one block long, so every second block finds it at its
    // end and is the voice alone, but is sent all the same.
    EXPECT_EQ(listener->bytes.size(), 21u);
    ASSERT_GE(listener->events.size(), 2u);
    EXPECT_EQ(listener->events[listener->events.size() - 2], "finish");

    // A cancelled operation still completes its file, but nobody hears of it.
    auto quiet = std::make_shared<Listener>();
    auto second = MWRecordConvertOp::create(quiet);
    // Removed so that the file found below can only come from the second mix.
    core::files::remove(recordsFile("voicebg"));
    second->beganWithLocal("voice", bgFile("m"), "voice");
    // The main loop has not run since the start, so whatever is already queued for this listener
    // is still undelivered. It is dropped on arrival, because tellListener compares its listener
    // with the one then in the slot.
    second->cancel();
    // Joined before the loop runs, so that everything the mix will ever post is queued when the
    // loop is drained.
    second->waitUntilFinished();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_TRUE(core::files::exists(recordsFile("voicebg")));
    // This listener was only given the conversion role; the start and success of the second mix go
    // to the fixture's listener, which is still the manager's delegate.
    EXPECT_EQ(std::count(quiet->events.begin(), quiet->events.end(), "finish"), 0);
}

TEST_F(MWRecordMixerTest, MusicDecodesTo11025HzInTwoChannelsWhateverItsFormat) {
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    struct Case {
        const char* what;
        int rate, channels;
        double seconds;
    };
    // 44.1 and 22.05 kHz are four times and twice 11025, which the decoder can bring down itself
    // where it supports that. 8 kHz is neither and goes through the resampler.
    const Case cases[] = {
        {"stereo 44.1 kHz", 44100, 2, 2.0}, {"mono 22.05 kHz", 22050, 1, 3.0}, {"mono 8 kHz", 8000, 1, 2.0}};
    for (const auto& c : cases) {
        media::PcmBuffer tone;
        tone.sampleRate = c.rate;
        tone.channels = c.channels;
        tone.samples.assign(size_t(c.seconds * c.rate) * size_t(c.channels), 0);
        // A sawtooth of 50 steps from 0 to 9800. This test checks format and length, not the
        // sound.
        for (size_t i = 0; i < tone.samples.size(); ++i)
            tone.samples[i] = int16_t((i % 50) * 200);
        media::Mp3EncoderSettings settings;
        settings.inSampleRate = c.rate;
        settings.channels = c.channels;
        ASSERT_TRUE(media::Mp3Encoder::encodeToFile(tone, settings, bgFile("music.mp3")));
        // The call names the PCM file; mp3ToPcm adds ".mp3" for its input. Each case replaces the
        // PCM file of the one before by a rename.
        ASSERT_TRUE(MWRecordBgMusicManager::mp3ToPcm(bgFile("music"))) << c.what;
        auto pcm = media::readWav(bgFile("music"));
        ASSERT_TRUE(pcm) << c.what;
        EXPECT_EQ(pcm->sampleRate, 11025) << c.what;
        EXPECT_EQ(pcm->channels, 2) << c.what;
        // The encoder's delay and padding add a few of its frames (72 ms each at 8 kHz).
        EXPECT_NEAR(pcm->duration(), c.seconds, 0.25) << c.what;
        EXPECT_EQ(media::readWavInfo(bgFile("music"))->dataOffset, MWStoryRecorder::kPcmHeaderBytes);
    }

    // Files that are not MP3, and missing files: NO and no file at all.
    core::files::remove(bgFile("music"));
    // No audio frame is written from such bytes, and with none written the temporary file is
    // removed and not renamed.
    ASSERT_TRUE(core::files::writeAtomically(bgFile("music.mp3"), std::string(5000, 'x')));
    EXPECT_FALSE(MWRecordBgMusicManager::mp3ToPcm(bgFile("music")));
    EXPECT_FALSE(core::files::exists(bgFile("music")));
    EXPECT_FALSE(MWRecordBgMusicManager::mp3ToPcm(bgFile("absent")));
    EXPECT_FALSE(MWRecordBgMusicManager::mp3ToPcm(""));
    // Only the input may remain, so a forgotten "music.decoding" would show here as well.
    EXPECT_EQ(core::files::list(MWRecordBgMusicManager::bgMusicFolder()),
              std::vector<std::string>{"music.mp3"});
}

TEST_F(MWRecordMixerTest, MusicIsTakenInMonoAndDecodedWhereverItsFirstFrameLies) {
    core::files::createFolders(MWRecordBgMusicManager::bgMusicFolder());
    struct Case {
        const char* what;
        int rate;
        size_t tagText; // characters of a comment in an ID3v2 tag before the first frame (0: no tag)
    };
    // The tag of the last case is larger than the first piece the decoding reads.
    const Case cases[] = {{"22.05 kHz", 22050, 0},
                          {"44.1 kHz", 44100, 0},
                          {"44.1 kHz after a large tag", 44100, 40000},
                          {"32 kHz", 32000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A tone on the left channel only: the music's one channel carries it at half its level.
        media::PcmBuffer tone = media::makeTone(c.rate, 2, 440, 3.0, 0.6);
        for (size_t f = 0; f < tone.frames(); ++f)
            tone.samples[2 * f + 1] = 0;
        media::Mp3EncoderSettings settings;
        settings.inSampleRate = c.rate;
        settings.writeId3 = c.tagText > 0;
        settings.tags.comment = std::string(c.tagText, 'a');
        auto mp3 = media::Mp3Encoder::encodeAll(tone, settings);
        ASSERT_TRUE(mp3);
        if (c.tagText > 0) {
            // 16384 bytes is the first piece mp3ToPcm reads. With a longer tag that piece holds no
            // audio frame, so the rate must be probed at the tag's end, after which reading goes
            // on from where it was.
            ASSERT_GT(media::id3v2TagSize(mp3->data(), mp3->size()), 16384u);
        }
        ASSERT_TRUE(core::files::writeAtomically(
            bgFile("music.mp3"), std::string_view(reinterpret_cast<const char*>(mp3->data()), mp3->size())));
        // The 32 kHz music is decoded at its own rate and resampled, unlike the other rates where
        // the decoder can reduce them, yet it must pass the same checks.
        ASSERT_TRUE(MWRecordBgMusicManager::mp3ToPcm(bgFile("music")));
        auto pcm = media::readWav(bgFile("music"));
        ASSERT_TRUE(pcm);
        EXPECT_EQ(pcm->sampleRate, 11025);
        EXPECT_NEAR(pcm->duration(), 3.0, 0.25);
        double sum = 0;
        size_t differ = 0;
        // Only the middle half is measured, which keeps the encoder's delay and padding at the
        // ends out of the level.
        const size_t from = pcm->frames() / 4, to = pcm->frames() * 3 / 4;
        for (size_t f = from; f < to; ++f) {
            const double v = pcm->samples[2 * f] / 32768.0;
            sum += v * v;
            differ += pcm->samples[2 * f] != pcm->samples[2 * f + 1];
        }
        EXPECT_EQ(differ, 0u) << "both channels carry the same music";
        // The tone's 0.6 averaged with a silent channel leaves a peak of 0.3, and a sine's RMS is
        // its peak over the root of 2, about 0.212. Taking the left channel alone would give about
        // 0.424.
        EXPECT_NEAR(std::sqrt(sum / double(to - from)), 0.3 / std::sqrt(2.0), 0.03);
        media::PcmBuffer reference = media::makeTone(11025, 1, 440, 3.0, 0.6);
        // The level alone would not notice a wrong speed; the comparison with a 440 Hz tone made
        // at 11025 Hz does.
        EXPECT_GT(media::testing::bestCorrelation(reference, *pcm), 0.97);
    }
}

} // namespace
