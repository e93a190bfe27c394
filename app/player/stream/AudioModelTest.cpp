#include "app/player/stream/AudioModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWStoryEncryAndDec.h"
#include "app/player/stream/StreamTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/SuiteServerTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

namespace fs = std::filesystem;
using content_server::ContentServer;
using content_server::FileFault;
using content_server::SampleData;
using Kind = SampleData::SealedKind;

// A loader whose feeding thread the clock driver can wait for.
class TestLoader : public AudioModel {
public:
    bool feederSettled() const { return isFeederSettled(); }
};

std::string kindName(Kind kind) {
    switch (kind) {
    case Kind::Algorithm0:
        return "algorithm 0";
    case Kind::Algorithm2:
        return "algorithm 2";
    case Kind::Algorithm3:
        return "algorithm 3";
    case Kind::Headerless:
        break;
    }
    return "headerless";
}

// One content server with generated samples for the suite; each test has its own home (play cache), a
// manual clock (retry pauses and the fetch time-out follow it) and counts the download-queue notices.
class AudioModelTest : public stream_testing::StreamServerTest<AudioModelTest> {
protected:
    AudioModelTest() {
        core::files::createFolders(MWUtilityClass::getStoryCacheFolderPath());
        core::files::setFreeSpaceSource(
            [](const std::string&) { return std::optional<uint64_t>(1ull << 40); });
        pauseToken_ = core::NotificationCenter::defaultCenter().addObserver(
            kPauseDownloadQueueNotification, [this](const core::Notification&) { ++pauses_; });
        resumeToken_ = core::NotificationCenter::defaultCenter().addObserver(
            kResumeDownloadQueueNotification, [this](const core::Notification&) { ++resumes_; });
    }
    ~AudioModelTest() override {
        for (auto& loader : loaders_) {
            loader->stop();
        }
        server->clearFileFaults();
        core::RunLoop::main()->runUntilIdle();
        core::RunLoop::main()->clear();
        core::files::setFreeSpaceSource(nullptr);
    }

    static std::string mp3(int id = 1001) { return StreamServerTest::mp3(id); }
    static std::string sealed(Kind kind, int id = 1001) {
        return readFile(data() / SampleData::sealedPath(id, kind));
    }
    static std::string urlOf(const std::string& path) { return server->baseUrl() + "/" + path; }
    static std::string cachePath(int quality, int id = 1001) {
        return MWUtilityClass::fileWithCacheFolderPath("cache_" + std::to_string(quality) + "_" +
                                                       std::to_string(id) + ".mp3");
    }

    // A loader that deciphers like the story engine's and, unless told, loads without playing.
    std::shared_ptr<TestLoader> makeLoader(bool decipher = true, bool startPause = true) {
        auto loader = std::make_shared<TestLoader>();
        loader->setAllowCache(true);
        loader->setStartPause(startPause);
        if (decipher) {
            loader->setDecryptMethod([this](std::string_view bytes, const core::Json& settings) {
                lengths_.push_back(settings.value(MWStoryEncryAndDec::kLengthKey, uint64_t{0}));
                return MWStoryEncryAndDec::decryptData(bytes, settings);
            });
        }
        loaders_.push_back(loader);
        return loader;
    }

    // Waits until the loader has scheduled its retry; answers the pause in seconds.
    double waitForRetry() {
        auto loop = core::RunLoop::main();
        if (!waitFor([&] { return loop->nextDueTime().has_value(); })) return -1;
        return *loop->nextDueTime() - clock_.now();
    }
    core::ObserverToken pauseToken_, resumeToken_;
    int pauses_ = 0;
    int resumes_ = 0;
    std::vector<uint64_t> lengths_; // "length" of every decipher call
    std::vector<std::shared_ptr<TestLoader>> loaders_;
};

// The server seals its story files itself; the app's decipher must give each MP3 back, whole and in chunks.
TEST_F(AudioModelTest, ServerSealingAndAppDecipherAgree) {
    const std::string plain = mp3();
    for (auto kind : {Kind::Algorithm0, Kind::Algorithm2, Kind::Algorithm3, Kind::Headerless}) {
        SCOPED_TRACE(kindName(kind));
        const std::string file = sealed(kind);
        auto settings = AudioModel::composeDicWithData(file);
        auto whole = MWStoryEncryAndDec::decryptData(file, settings);
        ASSERT_TRUE(whole.ok());
        EXPECT_TRUE(*whole == plain);
        std::string pieces;
        for (size_t at = 0; at < file.size(); at = std::min(file.size(), at == 0 ? 20 + 7 : at + 1001)) {
            size_t end = std::min(file.size(), at == 0 ? size_t{27} : at + 1001);
            auto part = MWStoryEncryAndDec::decryptData(std::string_view(file).substr(at, end - at),
                                                        AudioModel::transportWithDic(settings, at));
            ASSERT_TRUE(part.ok());
            pieces += *part;
        }
        EXPECT_TRUE(pieces == plain);
    }
}

// A fresh fetch of every container form holds the plain MP3, the raw file as sent, a length without the
// header (the story would never end otherwise), and a complete cache entry; the download queue is held
// back once and let go once.
TEST_F(AudioModelTest, FreshFetchOfEveryFormHoldsThePlainFileAndCachesItComplete) {
    const std::string plain = mp3();
    struct Case {
        std::string name;
        std::string path;
        bool decipher;
        bool withoutLength;
        std::string expectedRaw;
    };
    std::vector<Case> cases;
    for (auto kind : {Kind::Algorithm0, Kind::Algorithm2, Kind::Algorithm3, Kind::Headerless}) {
        cases.push_back({kindName(kind), SampleData::sealedPath(1001, kind), true, false, sealed(kind)});
    }
    cases.push_back({"algorithm 2 without Content-Length", SampleData::sealedPath(1001, Kind::Algorithm2),
                     true, true, sealed(Kind::Algorithm2)});
    cases.push_back({"plain MP3, no hook", "audio/1001.mp3", false, false, plain});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(MWUtilityClass::getStoryCacheFolderPath());
        core::files::createFolders(MWUtilityClass::getStoryCacheFolderPath());
        pauses_ = resumes_ = 0;
        if (c.withoutLength) server->setFileFault("/" + c.path, {FileFault::Mode::None, 0, 500, true});
        auto loader = makeLoader(c.decipher);
        loader->setURL(urlOf(c.path), cachePath(1), false);
        EXPECT_EQ(pauses_, 1);
        ASSERT_TRUE(waitLoaded(loader));
        EXPECT_TRUE(loader->isFinishLoading());
        EXPECT_TRUE(loader->tempAudioDataCopy() == plain);
        EXPECT_TRUE(loader->cacheData() == c.expectedRaw);
        EXPECT_EQ(loader->fileLength(), static_cast<int32_t>(plain.size()));
        EXPECT_FALSE(loader->dataReceive());
        EXPECT_EQ(loader->state(), SoundPipe::StateInitialized); // startPause: never started by the loader
        EXPECT_FALSE(fs::exists(cachePath(1)));
        EXPECT_TRUE(readFile(cachePath(0)) == c.expectedRaw);
        EXPECT_EQ(resumes_, 1);
        loader->stop();
        EXPECT_EQ(resumes_, 1) << "stop after the fetch ended lets nothing go twice";
    }
}

// Saving what plays: only while saving is on, to the path named while it was on, enciphered by the hook
// when one is set; the saved bytes decipher back to the story.
TEST_F(AudioModelTest, SaveToFileWritesTheHeldBytesThroughTheEncipherHook) {
    const std::string plain = mp3();
    auto loader = makeLoader();
    loader->setURL(urlOf(SampleData::sealedPath(1001, Kind::Algorithm2)), cachePath(1), false);
    ASSERT_TRUE(waitLoaded(loader));
    ASSERT_TRUE(loader->tempAudioDataCopy() == plain);
    const std::string target = (dir_.path() / "saved.mp3").string();

    loader->savingPath(target);
    EXPECT_EQ(loader->savingPath(), cachePath(1)) << "a path is taken only while saving is on";
    EXPECT_FALSE(loader->saveToFile()) << "saving is off";
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(cachePath(1))) << "nor is the play-cache path written";

    loader->setIsSavingWhenPlaying(true);
    loader->savingPath(target);
    EXPECT_EQ(loader->savingPath(), target);
    loader->setEncryptMethod([](std::string_view bytes) { return MWStoryEncryAndDec::encryptData(bytes); });
    ASSERT_TRUE(loader->saveToFile());
    const std::string saved = readFile(target);
    EXPECT_EQ(saved.size(), plain.size());
    EXPECT_FALSE(saved == plain) << "enciphered";
    const std::string back = (dir_.path() / "back.mp3").string();
    ASSERT_TRUE(MWStoryEncryAndDec::decryptWithSourcePath(target, back).ok());
    EXPECT_TRUE(readFile(back) == plain);

    loader->setEncryptMethod(nullptr);
    ASSERT_TRUE(loader->saveToFile());
    EXPECT_TRUE(readFile(target) == plain) << "without a hook the bytes are saved as they play";

    // A folder that cannot be written leaves the earlier file alone.
    loader->savingPath((dir_.path() / "missing" / "x.mp3").string());
    EXPECT_FALSE(loader->saveToFile());

    loader->setConvertData("mixed");
    EXPECT_EQ(loader->convertData(), "mixed");
}

// Resuming an incomplete cache file of algorithm 2 or 3: the range starts at the file's raw size, the rest
// deciphers with the cache file's settings from that position, and nothing is duplicated.
TEST_F(AudioModelTest, ResumedCacheFileContinuesWithItsOwnSettings) {
    const std::string plain = mp3();
    for (auto kind : {Kind::Algorithm2, Kind::Algorithm3}) {
        SCOPED_TRACE(kindName(kind));
        const std::string file = sealed(kind);
        const std::string path = SampleData::sealedPath(1001, kind);
        server->clearFileFaults();
        fs::remove(cachePath(0));
        ASSERT_TRUE(core::files::writeAtomically(cachePath(1), file.substr(0, 5003)));
        lengths_.clear();
        auto loader = makeLoader();
        loader->setURL(urlOf(path), cachePath(1), false);
        EXPECT_EQ(loader->getTmpDataLength(), 5003u - 20u);
        EXPECT_EQ(loader->algorithmDic(), AudioModel::composeDicWithData(file));
        ASSERT_TRUE(waitLoaded(loader));
        EXPECT_EQ(server->filesRequested("/" + path), std::vector<std::string>{"bytes=5003-"});
        ASSERT_GE(lengths_.size(), 2u);
        EXPECT_EQ(lengths_[0], 0u);    // the cache file, whole
        EXPECT_EQ(lengths_[1], 5003u); // the first resumed chunk
        EXPECT_TRUE(loader->tempAudioDataCopy() == plain);
        EXPECT_TRUE(loader->cacheData() == file);
        EXPECT_EQ(loader->fileLength(), static_cast<int32_t>(plain.size()));
        EXPECT_TRUE(readFile(cachePath(0)) == file);
        EXPECT_FALSE(fs::exists(cachePath(1)));
    }
}

// What a resumed fetch accepts: a 206 at the held length continues; a 200 starts the file over (held
// bytes dropped, deciphered from its own header); an error page or a range elsewhere is a failure, never
// appended or cached, and is asked again after the first pause.
TEST_F(AudioModelTest, ResumedFetchAcceptsOnlyAContinuationOrTheWholeFile) {
    const std::string plain = mp3();
    const std::string file = sealed(Kind::Algorithm2);
    const std::string path = "/" + SampleData::sealedPath(1001, Kind::Algorithm2);
    struct Case {
        std::string name;
        FileFault fault;
        bool retried;
    };
    const std::vector<Case> cases = {
        {"200 whole file", {FileFault::Mode::IgnoreRange}, false},
        {"500 error page", {FileFault::Mode::ErrorPage, 0, 500}, true},
        {"404 error page", {FileFault::Mode::ErrorPage, 0, 404}, true},
        {"200 without length", {FileFault::Mode::IgnoreRange, 0, 500, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearFileFaults();
        fs::remove(cachePath(0));
        ASSERT_TRUE(core::files::writeAtomically(cachePath(1), file.substr(0, 4000)));
        server->setFileFault(path, c.fault);
        auto loader = makeLoader();
        loader->setURL(urlOf(path.substr(1)), cachePath(1), false);
        if (c.retried) {
            double pause = waitForRetry();
            EXPECT_DOUBLE_EQ(pause, 2.0);
            EXPECT_TRUE(loader->cacheData() == file.substr(0, 4000)) << "the error body was appended";
            EXPECT_EQ(loader->tempAudioDataLength(), 4000u - 20u);
            EXPECT_FALSE(loader->isFinishLoading());
            EXPECT_FALSE(fs::exists(cachePath(0)));
            fireRetry(pause);
        }
        ASSERT_TRUE(waitLoaded(loader));
        EXPECT_TRUE(loader->tempAudioDataCopy() == plain);
        EXPECT_TRUE(loader->cacheData() == file);
        EXPECT_EQ(loader->fileLength(), static_cast<int32_t>(plain.size()));
        EXPECT_TRUE(readFile(cachePath(0)) == file);
        auto asked = server->filesRequested(path);
        EXPECT_EQ(asked.size(), c.retried ? 2u : 1u);
        for (const auto& range : asked)
            EXPECT_EQ(range, "bytes=4000-");
    }
}

// A connection cut mid-file: the retry asks from the raw length held, and the held file is byte-exact.
// A stall past the 20 s time-out is a failure too, retried the same way.
TEST_F(AudioModelTest, CutOrStalledFetchResumesFromTheRawLengthHeld) {
    const std::string plain = mp3();
    const std::string file = sealed(Kind::Algorithm3);
    const std::string path = "/" + SampleData::sealedPath(1001, Kind::Algorithm3);
    for (auto mode : {FileFault::Mode::CutAfter, FileFault::Mode::Stall}) {
        SCOPED_TRACE(mode == FileFault::Mode::CutAfter ? "cut" : "stall");
        server->clearFileFaults();
        fs::remove(cachePath(0));
        fs::remove(cachePath(1));
        server->setFileFault(path, {mode, 7001});
        pauses_ = resumes_ = 0;
        auto loader = makeLoader();
        loader->setURL(urlOf(path.substr(1)), cachePath(1), false);
        ASSERT_TRUE(waitFor([&] { return loader->cacheDataLength() == 7001; }));
        // While it loads, the length counts the playable bytes only: the header is not part of the story.
        EXPECT_EQ(loader->fileLength(), static_cast<int32_t>(plain.size()));
        EXPECT_EQ(loader->tempAudioDataLength(), 7001u - 20u);
        if (mode == FileFault::Mode::Stall) {
            core::RunLoop::main()->runUntilIdle();
            EXPECT_FALSE(core::RunLoop::main()->nextDueTime()) << "no retry while bytes may still come";
            // The client notes the last bytes' arrival on its own thread, maybe just after this test saw
            // them: a second silence of the whole time-out is then needed.
            for (int i = 0; i < 3 && !core::RunLoop::main()->nextDueTime(); ++i) {
                clock_.advance(AudioModel::kTimeOutSeconds + 0.5);
                core::RunLoop::main()->runUntil(
                    [] { return core::RunLoop::main()->nextDueTime().has_value(); },
                    std::chrono::milliseconds(1000));
            }
        }
        double pause = waitForRetry();
        EXPECT_DOUBLE_EQ(pause, 2.0);
        EXPECT_FALSE(fs::exists(cachePath(0)));
        fireRetry(pause);
        ASSERT_TRUE(waitLoaded(loader));
        EXPECT_EQ(server->filesRequested(path), (std::vector<std::string>{"", "bytes=7001-"}));
        EXPECT_TRUE(loader->cacheData() == file);
        EXPECT_TRUE(loader->tempAudioDataCopy() == plain);
        EXPECT_TRUE(readFile(cachePath(0)) == file);
        EXPECT_EQ(pauses_, 1);
        EXPECT_EQ(resumes_, 1);
        server->releaseStalls();
    }
}

// Failures in a row pause longer each time, up to a cap, and end the player with an error after a bounded
// number of attempts; the download queue is let go once.
TEST_F(AudioModelTest, RetriesBackOffAndGiveUp) {
    const std::string path = "/" + SampleData::sealedPath(1002, Kind::Algorithm0);
    server->setFileFault(path, {.mode = FileFault::Mode::ErrorPage, .status = 503, .times = -1});
    auto loader = makeLoader();
    loader->setURL(urlOf(path.substr(1)), cachePath(1, 1002), false);
    std::vector<double> pauses;
    for (int i = 0; i < AudioModel::kMaxRetryAttempts; ++i) {
        double pause = waitForRetry();
        ASSERT_GT(pause, 0) << "attempt " << i;
        pauses.push_back(pause);
        fireRetry(pause - 0.1);
        EXPECT_EQ(server->filesRequested(path).size(), static_cast<size_t>(i + 1)) << "asked again too early";
        fireRetry(0.1);
    }
    EXPECT_EQ(pauses, (std::vector<double>{2, 4, 8, 16, 30, 30, 30, 30}));
    ASSERT_TRUE(waitFor([&] { return loader->state() == SoundPipe::StateStopped; }));
    EXPECT_EQ(loader->stopReason(), SoundPipe::StopReasonError);
    EXPECT_EQ(loader->errorCode(), SoundPipe::NetworkConnectionFailed);
    EXPECT_EQ(server->filesRequested(path).size(), static_cast<size_t>(AudioModel::kMaxRetryAttempts + 1));
    fireRetry(300);
    EXPECT_EQ(server->filesRequested(path).size(), static_cast<size_t>(AudioModel::kMaxRetryAttempts + 1));
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(resumes_, 1);
    EXPECT_FALSE(loader->isFinishLoading());
    EXPECT_FALSE(fs::exists(cachePath(0, 1002)));
}

// Stopping a loader mid-fetch lets the download queue go (once), and no retry or callback follows.
TEST_F(AudioModelTest, StopMidFetchResumesTheDownloadQueueOnce) {
    const std::string path = "/" + SampleData::sealedPath(1003, Kind::Algorithm2);
    server->setFileFault(path, {FileFault::Mode::Stall, 3000});
    auto loader = makeLoader();
    loader->setURL(urlOf(path.substr(1)), cachePath(1, 1003), false);
    ASSERT_TRUE(waitFor([&] { return loader->cacheDataLength() == 3000; }));
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(resumes_, 0);
    loader->stop();
    EXPECT_EQ(resumes_, 1);
    loader->stop();
    server->releaseStalls();
    clock_.advance(AudioModel::kTimeOutSeconds + 60);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(resumes_, 1);
    EXPECT_EQ(server->filesRequested(path).size(), 1u);
    EXPECT_EQ(loader->cacheDataLength(), 3000u);
    EXPECT_FALSE(fs::exists(cachePath(0, 1003)));
}

// A server that ends a reply early while claiming a longer file: the fetch is not finished, the cache entry
// is not marked complete, and the rest is asked for.
TEST_F(AudioModelTest, CacheEntryIsCompleteOnlyWhenEveryByteIsHeld) {
    const std::string file = sealed(Kind::Algorithm2, 1004);
    const std::string path = "/short/1004.mp3";
    auto calls = std::make_shared<std::atomic<int>>(0);
    server->handle("GET", path, [calls, file](const httplib::Request& req, httplib::Response& res) {
        int call = ++*calls;
        uint64_t from = 0;
        auto range = req.get_header_value("Range");
        if (!range.empty()) from = std::stoull(range.substr(6));
        // The first answer announces the whole file but sends all but its last 20 bytes.
        uint64_t end = call == 1 ? file.size() - 20 : file.size();
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(end - 1) +
                                            "/" + std::to_string(file.size()));
        res.set_content(file.substr(from, end - from), "audio/mpeg");
    });
    auto loader = makeLoader();
    loader->setURL(urlOf(path.substr(1)), cachePath(1, 1004), false);
    double pause = waitForRetry();
    EXPECT_DOUBLE_EQ(pause, 2.0);
    EXPECT_FALSE(loader->isFinishLoading());
    EXPECT_FALSE(fs::exists(cachePath(0, 1004)));
    fireRetry(pause);
    ASSERT_TRUE(waitLoaded(loader));
    EXPECT_EQ(calls->load(), 2);
    EXPECT_TRUE(loader->cacheData() == file);
    EXPECT_TRUE(loader->tempAudioDataCopy() == mp3(1004));
    EXPECT_TRUE(readFile(cachePath(0, 1004)) == file);
}

// A complete cache file with no address plays from the cache alone; a header naming an unknown transform
// ends the player with an error instead of playing noise, and caches nothing.
TEST_F(AudioModelTest, CompleteCacheFilePlaysAloneAndABadHeaderIsRefused) {
    const std::string plain = mp3(1002);
    ASSERT_TRUE(core::files::writeAtomically(cachePath(0, 1002), sealed(Kind::Algorithm3, 1002)));
    auto cached = makeLoader(true, /*startPause=*/false);
    cached->setURL("", cachePath(0, 1002), false);
    EXPECT_EQ(pauses_, 0);
    EXPECT_EQ(resumes_, 1);
    EXPECT_TRUE(cached->isFinishLoading());
    EXPECT_TRUE(cached->tempAudioDataCopy() == plain);
    EXPECT_EQ(cached->fileLength(), static_cast<int32_t>(plain.size()));
    EXPECT_EQ(cached->getTmpDataLength(), plain.size());
    EXPECT_NE(cached->state(), SoundPipe::StateInitialized) << "not started";

    std::string bad = sealed(Kind::Algorithm3, 1002);
    bad[16] = 7; // no such algorithm
    fs::create_directories(data() / "bad");
    ASSERT_TRUE(core::files::writeAtomically((data() / "bad/1002.mp3").string(), bad));
    auto refused = makeLoader();
    refused->setURL(urlOf("bad/1002.mp3"), cachePath(1, 1001), false);
    ASSERT_TRUE(waitFor([&] { return refused->state() == SoundPipe::StateStopped; }));
    EXPECT_EQ(refused->stopReason(), SoundPipe::StopReasonError);
    EXPECT_EQ(refused->tempAudioDataLength(), 0u);
    fireRetry(300);
    EXPECT_EQ(server->filesRequested("/bad/1002.mp3").size(), 1u) << "a refused file is not asked again";
    EXPECT_EQ(resumes_, 2);
    EXPECT_FALSE(fs::exists(cachePath(0, 1001)));
    EXPECT_FALSE(fs::exists(cachePath(1, 1001)));
}

// The older entry reads the quality digit from the cache file's name: complete files play as they are,
// incomplete ones resume with a range.
TEST_F(AudioModelTest, OlderEntryResumesOrPlaysByTheCacheFileName) {
    const std::string file = sealed(Kind::Algorithm0);
    const std::string path = SampleData::sealedPath(1001, Kind::Algorithm0);
    ASSERT_TRUE(core::files::writeAtomically(cachePath(2), file));
    auto complete = makeLoader();
    complete->setURLString(urlOf(path), cachePath(2));
    EXPECT_TRUE(complete->tempAudioDataCopy() == mp3());
    EXPECT_EQ(resumes_, 1);
    EXPECT_TRUE(server->filesRequested("/" + path).empty());

    ASSERT_TRUE(core::files::writeAtomically(cachePath(3), file.substr(0, 2500)));
    auto partial = makeLoader();
    partial->setURLString(urlOf(path), cachePath(3));
    partial->setSavingPath(cachePath(3));
    EXPECT_EQ(pauses_, 1);
    ASSERT_TRUE(waitLoaded(partial));
    EXPECT_EQ(server->filesRequested("/" + path), std::vector<std::string>{"bytes=2500-"});
    EXPECT_TRUE(partial->tempAudioDataCopy() == mp3());
    EXPECT_TRUE(readFile(cachePath(2)) == file);
}

// The converter's pieces start the player only past 5120 bytes; the end of the mix fixes the length and
// announces itself with the loader.
TEST_F(AudioModelTest, ConverterCallbacksStartPastTheThresholdAndAnnounceTheEnd) {
    auto loader = makeLoader(false, /*startPause=*/false);
    std::shared_ptr<AudioModel> announced;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kOneAudioConvertFinishNotification, [&](const core::Notification& n) {
            if (auto p = n.userObjectAs<std::shared_ptr<AudioModel>>()) announced = *p;
        });
    loader->recordDidConvertData(std::string(5120, 'x'));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(loader->state(), SoundPipe::StateInitialized);
    EXPECT_FALSE(loader->dataReceive());
    loader->recordDidConvertData(std::string(1, 'x'));
    EXPECT_TRUE(loader->dataReceive());
    core::RunLoop::main()->runUntilIdle();
    EXPECT_NE(loader->state(), SoundPipe::StateInitialized);
    loader->recordFinishConvert();
    EXPECT_EQ(loader->fileLength(), 5121);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(announced, loader);
    EXPECT_FALSE(loader->isConverting());
}

// The converter entry hands the mixer the names and plays what it mixes: the length stays open and the
// rate is the mix's from the start; stopping the loader while it mixes lets go of the mix, which cancels it.
TEST_F(AudioModelTest, ConverterEntryPlaysTheGrowingMixAndStopCancelsIt) {
    auto loader = makeLoader(false, /*startPause=*/false);
    struct Mix {
        std::string recordName, bgPath, saveName;
        AudioModel::MixListener listener;
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    } mix;
    loader->playLocal("rec1", "/music/bg.pcm", "rec1",
                      [&mix](const std::string& recordName, const std::string& bgPath,
                             const std::string& saveName, AudioModel::MixListener listener) {
                          mix.recordName = recordName;
                          mix.bgPath = bgPath;
                          mix.saveName = saveName;
                          mix.listener = std::move(listener);
                          return std::shared_ptr<void>(
                              nullptr, [cancelled = mix.cancelled](void*) { *cancelled = true; });
                      });
    EXPECT_EQ(mix.recordName, "rec1");
    EXPECT_EQ(mix.bgPath, "/music/bg.pcm");
    EXPECT_EQ(mix.saveName, "rec1");
    EXPECT_TRUE(loader->isConverting());
    EXPECT_TRUE(loader->isRecordAudio());
    EXPECT_EQ(loader->fileLength(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(loader->sampleRate(), 11025.0);
    EXPECT_EQ(loader->tempAudioDataLength(), 0u);

    mix.listener.didConvertData(std::string(2000, 'x'));
    EXPECT_EQ(loader->tempAudioDataLength(), 2000u);
    EXPECT_FALSE(*mix.cancelled);

    loader->stop();
    EXPECT_TRUE(*mix.cancelled);
    EXPECT_FALSE(loader->isConverting());
}

// End to end: each container form streams from the server, deciphers and plays to its end (stop reason 1);
// once all is held, the loading progress is the whole duration.
TEST_F(AudioModelTest, PlaysEveryContainerFormToTheEnd) {
    for (auto kind : {Kind::Algorithm0, Kind::Algorithm2, Kind::Algorithm3, Kind::Headerless}) {
        SCOPED_TRACE(kindName(kind));
        fs::remove(cachePath(0, 1003));
        auto loader = makeLoader(true, /*startPause=*/false);
        stream_testing::StatusRecorder recorder(loader);
        stream_testing::StreamClock driver(clock_.clock(), [&] { return loader->feederSettled(); });
        loader->setURL(urlOf(SampleData::sealedPath(1003, kind)), cachePath(1, 1003), false);
        ASSERT_TRUE(waitLoaded(loader));
        ASSERT_TRUE(driver.advanceUntil([&] { return loader->progress() > 0.5; }, 5)) << recorder.describe();
        EXPECT_NEAR(loader->duration(), 3.0, 0.2);
        EXPECT_NEAR(loader->loadingProgress(), loader->duration(), 0.01);
        ASSERT_TRUE(driver.playsToTheEnd(*loader, 10)) << recorder.describe();
        EXPECT_EQ(loader->errorCode(), SoundPipe::NoError);
        EXPECT_TRUE(recorder.passedThrough({SoundPipe::StatePlaying, SoundPipe::StateStopped}));
    }
}

// A cut while playing: the player runs out of data and pauses (reason 4), a failed retry is followed by a
// longer pause, the next retry brings the rest from the raw length held, the loader resumes the player,
// and the story plays to its end. The story is long enough for the player to start before the cut.
TEST_F(AudioModelTest, PlayerWaitsOutACutAndPlaysOn) {
    stream_testing::Mp3Options options;
    options.seconds = 12;
    const std::string plain = stream_testing::makeStoryMp3(options);
    const std::string file = SampleData::sealStory(plain, SampleData::sealSettings(Kind::Algorithm2));
    ASSERT_GT(file.size(), 40000u);
    const std::string path = "/long/cut.mp3";
    struct Log {
        std::mutex mutex;
        std::vector<std::string> ranges;
    };
    auto log = std::make_shared<Log>();
    constexpr size_t kCut = 34000;
    server->handle("GET", path, [log, file](const httplib::Request& req, httplib::Response& res) {
        size_t call = 0;
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            log->ranges.push_back(req.get_header_value("Range"));
            call = log->ranges.size();
        }
        if (call == 1) { // the whole file announced, the connection dropped after kCut bytes
            res.set_content_provider(
                file.size(), "audio/mpeg", [file](size_t offset, size_t, httplib::DataSink& sink) {
                    return offset < kCut && sink.write(file.data() + offset, kCut - offset);
                });
        } else if (call == 2) {
            res.status = 500;
            res.set_content("<html><body>busy</body></html>", "text/html");
        } else {
            uint64_t from = std::stoull(req.get_header_value("Range").substr(6));
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                std::to_string(file.size() - 1) + "/" +
                                                std::to_string(file.size()));
            res.set_content(file.substr(from), "audio/mpeg");
        }
    });
    auto loader = makeLoader(true, /*startPause=*/false);
    stream_testing::StatusRecorder recorder(loader);
    stream_testing::StreamClock driver(clock_.clock(), [&] { return loader->feederSettled(); });
    loader->setURL(urlOf(path.substr(1)), cachePath(1, 1005), false);
    // The network runs in real time, the player on the clock: the clock moves on only while no request
    // is out, so every reply is taken in at the clock time it was asked for.
    auto settleNetwork = [&] { EXPECT_TRUE(waitFor([&] { return !loader->isFetching(); })); };
    ASSERT_TRUE(driver.advanceUntil(
        [&] { return loader->isPaused() && loader->pauseReason() == SoundPipe::PauseReasonNoData; }, 10, 0.05,
        settleNetwork))
        << recorder.describe() << " held " << loader->tempAudioDataLength() << " state " << loader->state();
    EXPECT_FALSE(loader->isFinishLoading());
    ASSERT_TRUE(driver.advanceUntil([&] { return loader->isStopped(); }, 20, 0.05, settleNetwork))
        << recorder.describe();
    EXPECT_EQ(loader->stopReason(), SoundPipe::StopReasonEOF);
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        EXPECT_EQ(log->ranges, (std::vector<std::string>{"", "bytes=34000-", "bytes=34000-"}));
    }
    EXPECT_TRUE(recorder.passedThrough(
        {SoundPipe::StatePlaying, SoundPipe::StatePaused, SoundPipe::StatePlaying, SoundPipe::StateStopped}))
        << recorder.describe();
    EXPECT_TRUE(readFile(cachePath(0, 1005)) == file);
}

// With startPause the loader never starts the player, however much it loads; the owner starts it.
TEST_F(AudioModelTest, StartPauseLeavesTheStartToTheOwner) {
    auto loader = makeLoader(true, /*startPause=*/true);
    stream_testing::StreamClock driver(clock_.clock(), [&] { return loader->feederSettled(); });
    loader->setURL(urlOf(SampleData::sealedPath(1002, Kind::Algorithm3)), cachePath(1, 1002), false);
    ASSERT_TRUE(waitLoaded(loader));
    driver.advance(1);
    EXPECT_EQ(loader->state(), SoundPipe::StateInitialized);
    EXPECT_FALSE(loader->dataReceive());
    loader->start();
    ASSERT_TRUE(driver.playsToTheEnd(*loader, 10));
}

// The recording entry plays a recording kept on the device; without one it fetches the recording plainly
// and keeps it there for the next time.
TEST_F(AudioModelTest, RecordingEntryPlaysTheKeptFileOrFetchesAndKeepsIt) {
    const std::string recording = mp3(1003);
    const std::string kept = (dir_ / "recording.mp3").string();
    int saved = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        kSaveRecordCacheFileSuccessfulNotification, [&](const core::Notification&) { ++saved; });
    auto fetched = makeLoader(false);
    EXPECT_TRUE(fetched->startWithZazizUvuzoURL(urlOf("audio/1003.mp3"), "cookie", kept));
    EXPECT_TRUE(fetched->isRecordAudio());
    EXPECT_EQ(pauses_, 1);
    ASSERT_TRUE(waitLoaded(fetched));
    EXPECT_TRUE(fetched->tempAudioDataCopy() == recording);
    EXPECT_TRUE(readFile(kept) == recording);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(resumes_, 1);
    EXPECT_TRUE(core::files::list(MWUtilityClass::getStoryCacheFolderPath()).empty()) << "not a story";

    auto local = makeLoader(false);
    EXPECT_TRUE(local->startWithZazizUvuzoURL(urlOf("audio/missing.mp3"), "", kept));
    EXPECT_TRUE(local->isFinishLoading());
    EXPECT_TRUE(local->tempAudioDataCopy() == recording);
    EXPECT_EQ(local->fileLength(), static_cast<int32_t>(recording.size()));
    EXPECT_EQ(pauses_, 1) << "nothing fetched";
    EXPECT_TRUE(server->filesRequested("/audio/missing.mp3").empty());
}

// An incomplete-named cache file that already holds the whole file (its rename failed once): the server
// has nothing left to send (416 with the file's size), so the held bytes are the story and the entry is
// marked complete.
TEST_F(AudioModelTest, IncompleteNamedCacheFileThatIsWholeCompletesWithoutRefetching) {
    const std::string file = sealed(Kind::Algorithm3, 1004);
    const std::string path = "/" + SampleData::sealedPath(1004, Kind::Algorithm3);
    ASSERT_TRUE(core::files::writeAtomically(cachePath(1, 1004), file));
    auto loader = makeLoader();
    loader->setURL(urlOf(path.substr(1)), cachePath(1, 1004), false);
    ASSERT_TRUE(waitLoaded(loader));
    EXPECT_TRUE(loader->isFinishLoading());
    EXPECT_EQ(server->filesRequested(path),
              std::vector<std::string>{"bytes=" + std::to_string(file.size()) + "-"});
    EXPECT_TRUE(loader->tempAudioDataCopy() == mp3(1004));
    EXPECT_EQ(loader->fileLength(), static_cast<int32_t>(mp3(1004).size()));
    EXPECT_TRUE(readFile(cachePath(0, 1004)) == file);
    EXPECT_FALSE(fs::exists(cachePath(1, 1004)));
    EXPECT_EQ(resumes_, 1);
}

} // namespace
