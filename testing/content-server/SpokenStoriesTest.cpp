#include "testing/content-server/SpokenStories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "app/protocol/wire/WupPacketCodec.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/CourseCatalogue.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/StoryTexts.h"
#include "testing/content-server/StoryVideos.h"
#include "testing/content-server/StoryWalkTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

// The sample pictures' text goes through Pango and Fontconfig, which keep process-lifetime caches that
// LeakSanitizer reports at exit; they are not ours. (This program does not link the UI layer, which
// carries the same list for the programs that do.)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libglib\n";
}

namespace content_server {
namespace {

namespace fs = std::filesystem;

// The start times of an LRC's lines, in file order (the tags are ASCII in UTF-8 and GB 18030 alike).
std::vector<double> lineTimes(const std::string& lrc) {
    std::vector<double> times;
    static const std::regex tag(R"(\[(\d\d):(\d\d)\.(\d\d)\])");
    for (auto it = std::sregex_iterator(lrc.begin(), lrc.end(), tag); it != std::sregex_iterator(); ++it) {
        times.push_back(std::stoi((*it)[1]) * 60 + std::stoi((*it)[2]) + std::stoi((*it)[3]) / 100.0);
    }
    return times;
}

TEST(StoryTextsTest, EnoughStoriesAndRhymesEachSplitIntoSentences) {
    const auto texts = StoryTexts::all();
    ASSERT_GE(StoryTexts::storyCount(), 40u);
    ASSERT_GE(texts.size() - StoryTexts::storyCount(), 8u) << "rhymes for the song categories";
    std::set<std::string> titles;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].title);
        EXPECT_EQ(texts[i].kind == StoryText::Kind::Story, i < StoryTexts::storyCount()) << "stories first";
        EXPECT_TRUE(titles.insert(texts[i].title).second) << "titles are distinct";
        const auto sentences = StoryTexts::sentences(texts[i].text);
        ASSERT_GE(sentences.size(), 4u);
        std::string joined;
        for (const auto& s : sentences) {
            EXPECT_FALSE(s.empty());
            joined += s;
        }
        EXPECT_EQ(joined, texts[i].text) << "splitting loses nothing";
    }
}

TEST(StoryTextsTest, SentencesKeepTheirClosingQuoteAndEndAtEveryMark) {
    struct Case {
        const char* text;
        std::vector<std::string> sentences;
    } cases[] = {
        {"他说：“好！”我们走吧。", {"他说：“好！”", "我们走吧。"}},
        {"真的吗？！是的。没有句号", {"真的吗？！", "是的。", "没有句号"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoryTexts::sentences(c.text), c.sentences) << c.text;
    }
}

TEST(SpokenStoriesTest, OneShortTextIsSpokenEncodedAndDecodesToItsLength) {
    SpokenStories::Settings settings;
    ASSERT_TRUE(SpokenStories::available(settings)) << "espeak-ng is installed by scripts/setup";
    const std::vector<std::string> sentences = {"从前有一只小白兔。", "它住在森林里。"};
    auto speech = SpokenStories::synthesise(sentences, "小白兔", settings);
    ASSERT_TRUE(speech.ok()) << speech.error().message;
    ASSERT_EQ(speech->sentenceStarts.size(), 2u);
    EXPECT_EQ(speech->sentenceStarts[0], 0.0);
    EXPECT_GT(speech->sentenceStarts[1], 0.5) << "the first sentence takes time to say";
    EXPECT_LT(speech->sentenceStarts[1], speech->seconds - 0.5);
    EXPECT_GT(speech->seconds, 1.5);
    EXPECT_LT(speech->seconds, 15.0);
    const DecodedMp3 decoded = decodeMp3(speech->mp3);
    EXPECT_FALSE(decoded.failed);
    EXPECT_EQ(decoded.rate, 22050);
    EXPECT_EQ(decoded.channels, 1);
    // LAME pads the start and the end by up to a couple of frames.
    EXPECT_NEAR(decoded.seconds, speech->seconds, 0.15);

    const std::string lrc = SpokenStories::lrc("小白兔", "月亮阿姨", sentences, speech->sentenceStarts);
    EXPECT_EQ(lrc.rfind("[ti:小白兔]\n[ar:月亮阿姨]\n[00:00.00]从前有一只小白兔。\n", 0), 0u) << lrc;
    EXPECT_EQ(lineTimes(lrc).size(), 2u);
}

TEST(SpokenStoriesTest, AProgramThatFailsIsAnErrorNotAnEmptyStory) {
    SpokenStories::Settings settings;
    settings.program = "storyapp-no-such-speech-program";
    EXPECT_FALSE(SpokenStories::available(settings));
    auto speech = SpokenStories::synthesise({"你好。"}, "你好", settings);
    EXPECT_FALSE(speech.ok());
}

// Sample data with speech for three short rhymes (the whole set takes minutes), checked as data: every
// spoken story has its MP3 and its lyrics, whose times rise and stay inside the story; the library's
// stories of those texts play them; a second generation takes everything from the cache; the story lists
// walked as the app walks them hold together with spoken and tone stories side by side.
class SpokenSampleDataTest : public StoryWalkSuite {
protected:
    static void SetUpTestSuite() {
        SampleData::Options options;
        options.speech = true;
        const size_t first = StoryTexts::storyCount();
        // Three rhymes, and the text of the discovery pool's first video story (a short rhyme too), so
        // that a video story is spoken.
        const auto& pool = LibraryCatalogue::shared();
        videoText = pool.storiesOfAlbum(LibraryCatalogue::kPoolVideoAlbumID).front().textIndex;
        options.speechSettings.only = {first, first + 1, first + 2, videoText};
        options.progress = &progress;
        startServer(options, [](const fs::path& root, SampleData::Options& prepared) {
            prepared.speechSettings.cacheDir = (root / "cache").string();
        });
        catalogue = core::Json::parse(core::files::readAll((data() / "catalogue.json").string()).value_or(""),
                                      nullptr, false);
    }
    // Calls a story-servant function as the app does; the reply's record `name`, or nothing.
    template <typename Reply, typename Request>
    static std::optional<Reply> call(const std::string& function, const Request& req) {
        const std::optional<UniPacket> reply = storyCall(function, req);
        if (!reply) return std::nullopt;
        auto record = reply->getObjectAttr<Reply>("rsp");
        if (!record) record = reply->getObjectAttr<Reply>("resp");
        return record ? std::optional<Reply>(*record) : std::nullopt;
    }
    static SComm clientComm() {
        SComm comm;
        comm.uLC = kStoryClientCode;
        comm.uCount = 50;
        comm.ePic = 3;
        return comm;
    }
    // The decoded length of a file of the data folder, in seconds (0 when it is missing).
    static double secondsOf(const std::string& path) {
        const auto mp3 = core::files::readAll((data() / path).string());
        return mp3 ? decodeMp3(*mp3).seconds : 0.0;
    }

    static inline std::ostringstream progress;
    static inline core::Json catalogue;
    static inline size_t videoText = 0;
};

TEST_F(SpokenSampleDataTest, EverySpokenStoryHasItsMp3AndLyricsInsideItsLength) {
    ASSERT_TRUE(catalogue.contains("spoken"));
    ASSERT_EQ(catalogue["spoken"].size(), server_->sampleOptions().speechSettings.only.size());
    std::set<std::string> encodings;
    for (const auto& s : catalogue["spoken"]) {
        SCOPED_TRACE(s.dump());
        const auto mp3 = core::files::readAll((data() / s.value("audio", "")).string());
        ASSERT_TRUE(mp3);
        EXPECT_EQ(mp3->size(), s.value("size", size_t{0}));
        const DecodedMp3 decoded = decodeMp3(*mp3);
        EXPECT_FALSE(decoded.failed);
        EXPECT_EQ(decoded.channels, 1);
        const double seconds = decoded.seconds;
        ASSERT_GT(seconds, 5.0);
        EXPECT_NEAR(seconds, s.value("duration", 0.0), 1.2) << "the duration is rounded up";
        const auto lrc = core::files::readAll((data() / s.value("lrc", "")).string());
        ASSERT_TRUE(lrc);
        const auto times = lineTimes(*lrc);
        const auto text =
            StoryTexts::all()[static_cast<size_t>(s.value("id", 0) - SpokenStories::kFirstSpokenStory)];
        EXPECT_EQ(times.size(), StoryTexts::sentences(text.text).size());
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GT(times[i], times[i - 1]);
        EXPECT_LT(times.back(), seconds);
        encodings.insert(s.value("lrcEncoding", ""));
    }
    EXPECT_EQ(encodings, (std::set<std::string>{"UTF-8", "GB18030"}));
}

TEST_F(SpokenSampleDataTest, LibraryStoriesOfASpokenTextPlayItWithItsLyrics) {
    const std::string base = "http://127.0.0.1:1/";
    size_t spoken = 0, tones = 0;
    for (const auto& story : LibraryCatalogue::shared().stories()) {
        if (story.type != 0) continue;
        const SStory wire = LibraryCatalogue::wireStory(story, base, catalogue);
        const core::Json* record = LibraryCatalogue::spokenRecord(story, catalogue);
        if (record) {
            ++spoken;
            ASSERT_EQ((*wire.vecRes)[0].strUrl, base + record->value("audio", ""));
            ASSERT_TRUE(wire.sLrc);
            ASSERT_EQ(wire.sLrc->strUrl, base + record->value("lrc", ""));
            ASSERT_EQ(wire.uSeconds, record->value("duration", 0u));
            ASSERT_EQ(wire.strName.rfind(record->value("name", ""), 0), 0u) << "named after its text";
        } else {
            ++tones;
            ASSERT_EQ((*wire.vecRes)[0].strUrl, base + story.media) << "texts not spoken keep the tones";
            ASSERT_FALSE(wire.sLrc);
        }
    }
    EXPECT_GT(spoken, 0u);
    EXPECT_GT(tones, 0u);
}

TEST_F(SpokenSampleDataTest, ASecondGenerationTakesTheSpeechFromTheCache) {
    EXPECT_NE(progress.str().find("espeak-ng"), std::string::npos) << "the first run says what it does";
    std::ostringstream second;
    SampleData::Options again = server_->sampleOptions();
    again.progress = &second;
    again.speechSettings.program = "storyapp-no-such-speech-program"; // would fail if it were called
    ASSERT_TRUE(SampleData::generate((root_->path() / "again").string(), again).ok());
    EXPECT_EQ(second.str(), "");
    for (const auto& s : catalogue["spoken"]) {
        const std::string audio = s.value("audio", "");
        EXPECT_EQ(core::files::readAll((root_->path() / "again" / audio).string()),
                  core::files::readAll((data() / audio).string()))
            << audio;
    }
}

TEST_F(SpokenSampleDataTest, EveryLibraryPictureAddressAnswersAPicture) {
    const auto& library = LibraryCatalogue::shared();
    std::set<std::string> names;
    for (const auto& c : library.categories())
        names.insert(c.pictureName);
    for (const auto& a : library.albums())
        names.insert(a.pictureName);
    for (const auto& s : library.stories())
        names.insert(s.pictureName);
    for (int id = 1001; id <= 1004; ++id)
        names.insert("story_" + std::to_string(id)); // the tone sample stories' logos
    EXPECT_GT(names.size(), library.albums().size()) << "a cover per album, topic and text";
    for (const auto& name : names) {
        for (const char* size : LibraryCatalogue::kPictureSizes) {
            const auto png = core::files::readAll((data() / "images" / "lib" / name / size).string());
            ASSERT_TRUE(png) << name << "/" << size;
            ASSERT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
        }
    }
}

TEST(CoverArtTest, SameIdSamePictureOtherIdOtherPicture) {
    testing_support::TempDir dir;
    auto draw = [&](const char* file, uint32_t id, const char* title) {
        const std::string path = (dir.path() / file).string();
        EXPECT_TRUE(CoverArt::draw(path, 64, 64, id, title, CoverArt::Style::Cover).ok());
        return core::files::readAll(path).value_or("");
    };
    const std::string a = draw("a.png", 7, "龟兔赛跑");
    EXPECT_EQ(a, draw("b.png", 7, "龟兔赛跑"));
    EXPECT_NE(a, draw("c.png", 8, "龟兔赛跑"));
    EXPECT_NE(a, draw("d.png", 7, "乌鸦喝水")) << "the initial character is drawn";
    EXPECT_EQ(CoverArt::firstCharacter("龟兔"), "龟");
    EXPECT_EQ(CoverArt::firstCharacter("ab"), "a");
    EXPECT_EQ(CoverArt::firstCharacter(""), "");
}

} // namespace
} // namespace content_server

namespace content_server {
namespace {

// The small samples (1001 to 1004) are read aloud like the library: their words are their titles' texts,
// their lyrics are those sentences in Chinese at the times they are said, and the sealed copies carry the
// spoken file.
TEST_F(SpokenSampleDataTest, SmallSamplesAreSpokenWithChineseLyricsThatFollowThem) {
    const auto samples = StoryTexts::samples();
    ASSERT_EQ(samples.size(), 4u);
    std::set<std::string> encodings;
    for (size_t n = 0; n < samples.size(); ++n) {
        const int id = 1001 + static_cast<int>(n);
        SCOPED_TRACE(id);
        const auto it = std::find_if(catalogue["stories"].begin(), catalogue["stories"].end(),
                                     [&](const core::Json& s) { return s.value("id", 0) == id; });
        ASSERT_NE(it, catalogue["stories"].end());
        const core::Json& story = *it;
        EXPECT_EQ(story.value("name", ""), samples[n].title);
        EXPECT_EQ(story.value("narrator", ""), samples[n].narrator);
        const auto mp3 = core::files::readAll((data() / story.value("audio", "")).string());
        ASSERT_TRUE(mp3);
        EXPECT_EQ(mp3->size(), story.value("size", size_t{0}));
        const double seconds = decodeMp3(*mp3).seconds;
        EXPECT_GT(seconds, 5.0) << "spoken, not a few seconds of tones";
        EXPECT_NEAR(seconds, story.value("duration", 0.0), 1.2) << "the duration is the audio's, rounded up";
        const auto sealed = core::files::readAll(
            (data() / SampleData::sealedPath(id, SampleData::SealedKind::Algorithm0)).string());
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->size(), mp3->size() + 20) << "the sealed copy holds the spoken file";

        const auto lrc = core::files::readAll((data() / story.value("lrc", "")).string());
        ASSERT_TRUE(lrc);
        const auto sentences = StoryTexts::sentences(samples[n].text);
        const auto times = lineTimes(*lrc);
        ASSERT_EQ(times.size(), sentences.size());
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GT(times[i], times[i - 1]);
        EXPECT_LT(times.back(), seconds);
        const std::string encoding = story.value("lrcEncoding", "");
        encodings.insert(encoding);
        if (encoding == "UTF-8") {
            std::istringstream lines(*lrc);
            size_t matched = 0;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("[0", 0) != 0) continue; // the title and artist tags
                const std::string words = line.substr(line.find(']') + 1);
                EXPECT_EQ(words, sentences[matched]);
                EXPECT_FALSE(std::any_of(words.begin(), words.end(), [](char c) { return std::isalpha(c); }))
                    << words;
                ++matched;
            }
            EXPECT_EQ(matched, sentences.size());
        }
    }
    EXPECT_EQ(encodings, (std::set<std::string>{"UTF-8", "GB18030"}));
}

// One story id is one story: the album list and the course lists send a sample story with the same name,
// length, address and size, and the length is the file's.
TEST_F(SpokenSampleDataTest, ASampleStoryIsTheSameStoryInItsAlbumAndInTheCourses) {
    std::map<uint32_t, SStory> fromAlbums;
    for (uint32_t album : {101u, 102u}) {
        SGetAlbumStorysReq req;
        req.uAlbumID = album;
        req.sComm = clientComm();
        auto rsp = call<SGetAlbumStorysResp>("getAlbumStorys", req);
        ASSERT_TRUE(rsp && rsp->vecStorys);
        for (const auto& s : *rsp->vecStorys)
            fromAlbums[s.uID] = s;
    }
    ASSERT_EQ(fromAlbums.size(), 4u);
    SGetCoursesReq req;
    req.uHomeID = CourseCatalogue::kHomeID;
    req.sComm = clientComm();
    auto courses = call<SGetCoursesRsp>("getCourses", req);
    ASSERT_TRUE(courses);
    size_t compared = 0;
    for (const auto& course : courses->list) {
        for (const auto& x : course.vecStorys.value_or(std::vector<SStoryx>{})) {
            SCOPED_TRACE(x.sStory.uID);
            ASSERT_TRUE(fromAlbums.count(x.sStory.uID));
            const SStory& a = fromAlbums[x.sStory.uID];
            EXPECT_EQ(x.sStory.strName, a.strName);
            EXPECT_EQ(x.sStory.strAnnouncer, a.strAnnouncer);
            EXPECT_EQ(x.sStory.uSeconds, a.uSeconds);
            EXPECT_EQ((*x.sStory.vecRes)[0].strUrl, (*a.vecRes)[0].strUrl);
            EXPECT_EQ((*x.sStory.vecRes)[0].uSize, (*a.vecRes)[0].uSize);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
    for (const auto& [id, s] : fromAlbums) {
        const std::string path = (*s.vecRes)[0].strUrl.substr(server_->baseUrl().size() + 1);
        EXPECT_NEAR(secondsOf(path), s.uSeconds, 1.2) << id;
    }
}

// The listening course's audio is its lesson's talk, spoken, and the course announces the talk's length.
TEST_F(SpokenSampleDataTest, AudioCoursesReadTheirLessonAndAnnounceItsLength) {
    size_t audio = 0;
    for (const auto& c : catalogue["courses"]) {
        if (c.value("type", 0) != 1) continue;
        SCOPED_TRACE(c.value("name", ""));
        const double seconds = secondsOf(c.value("media", ""));
        EXPECT_GT(seconds, 5.0) << "a spoken talk, not two seconds of tones";
        EXPECT_NEAR(seconds, c.value("seconds", 0.0), 1.2);
        const size_t lesson = c.value("id", 0u) - 7001;
        ASSERT_LT(lesson, StoryTexts::lessons().size());
        EXPECT_NE(c.value("name", "").find(StoryTexts::lessons()[lesson].title), std::string::npos);
        ++audio;
    }
    EXPECT_EQ(audio, StoryTexts::lessons().size());
}

// The walk of every story list (StoryWalkSuite) over spoken sample data: a story spoken in one list is the
// same spoken story, of the same length, in every other (a pool story once lasted 3 s in the rank list and
// its text's whole length in its album), and the small samples and course lessons are spoken too.
TEST_F(SpokenSampleDataTest, EveryStoryListHoldsTogetherWithSpokenStories) {
    walkEverything();
    size_t spokenPool = 0;
    for (const auto& story : LibraryCatalogue::shared().poolStories()) {
        const core::Json* record = LibraryCatalogue::spokenRecord(story, catalogue);
        if (!record || !sawStory(story.id)) continue;
        ++spokenPool;
        EXPECT_EQ(stories().at(story.id).seconds, record->value("duration", 0u)) << story.id;
    }
    EXPECT_GT(spokenPool, 0u) << "no spoken story of the discovery pool was listed";
    ASSERT_TRUE(sawStory(1001));
    EXPECT_GT(stories().at(1001).seconds, 5u) << "the small sample stories are spoken";
}

} // namespace
} // namespace content_server

namespace content_server {
namespace {

// Every video a list announces is a story, not a test clip: the video courses read their lessons and a
// video story of a spoken text reads that text, each over a picture of its own (not the colour bars), as
// long as the lists announce (the walk decodes it). Video stories of the texts this suite does not speak
// keep the test clips, as their audio stories keep tones.
TEST_F(SpokenSampleDataTest, EveryVideoReadsItsStoryOverItsOwnPictureForTheLengthAnnounced) {
    walkCourses(CourseCatalogue::kHomeID, "courses");
    walkAlbum(LibraryCatalogue::kPoolVideoAlbumID, "pool");
    const auto& library = LibraryCatalogue::shared();
    for (const auto& c : library.categories()) {
        if (c.type == 1) {
            walkAlbum(c.albumIDs.front(), "video category " + std::to_string(c.id));
            break;
        }
    }
    const std::string base = server_->baseUrl() + "/";
    size_t courses = 0, storyVideos = 0, clips = 0;
    for (const auto& [url, seen] : videos()) {
        SCOPED_TRACE(url + " (" + seen.where + ")");
        if (url.rfind(base + VideoFiles::kFolder, 0) == 0) {
            ++clips;
            continue;
        }
        const bool course = url.rfind(base + "video/course_", 0) == 0;
        EXPECT_TRUE(course || url.rfind(base + "video/story_", 0) == 0) << "a video of no story";
        ++(course ? courses : storyVideos);
        EXPECT_FALSE(seen.testPattern) << "its first picture is the test pattern";
        EXPECT_LT(seen.toneShare, 0.5) << "its sound is one tone, not speech";
        EXPECT_GT(seen.seconds, 5.0) << "a spoken story lasts longer than a test clip";
    }
    EXPECT_EQ(courses, 10u) << "every video course";
    EXPECT_GT(storyVideos, 0u) << "the spoken text's video stories";
    EXPECT_GT(clips, 0u) << "the video stories of texts not spoken here";
    // The pool's first video story plays its own text's video, which is the spoken text's length.
    const LibraryStory& first = library.storiesOfAlbum(LibraryCatalogue::kPoolVideoAlbumID).front();
    ASSERT_TRUE(sawStory(first.id));
    const std::string video = base + StoryVideos::storyVideoPath(SpokenStories::kFirstSpokenStory +
                                                                 static_cast<uint32_t>(videoText));
    EXPECT_EQ(stories().at(first.id).media, video);
    const core::Json* record = LibraryCatalogue::spokenRecord(first, catalogue);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(stories().at(first.id).seconds, record->value("duration", 0u));
}

// The video's sound is the spoken story's own: decoded from the video and from the story's MP3, the two
// agree sample for sample near the start (within what AAC's coding leaves of them).
TEST_F(SpokenSampleDataTest, AStoryVideoSoundsAsItsSpokenStory) {
    const uint32_t id = SpokenStories::kFirstSpokenStory + static_cast<uint32_t>(videoText);
    const DecodedVideo video = decodeVideo((data() / StoryVideos::storyVideoPath(id)).string());
    ASSERT_FALSE(video.failed);
    auto spoken = VideoFiles::decodeAudio((data() / ("audio/" + std::to_string(id) + ".mp3")).string());
    ASSERT_TRUE(spoken.ok());
    ASSERT_EQ(video.sound.sampleRate, spoken->sampleRate);
    // AAC starts late by its priming samples, which the MP4 may or may not trim: the best lag of the few
    // possible ones is taken.
    const auto& a = video.sound.samples;
    const auto& b = spoken->samples;
    const size_t from = static_cast<size_t>(spoken->sampleRate),
                 span = static_cast<size_t>(spoken->sampleRate);
    ASSERT_GT(b.size(), from + span + 4096);
    ASSERT_GT(a.size(), from + span + 4096);
    double best = 0;
    for (size_t lag : {size_t{0}, size_t{1024}, size_t{2048}}) {
        double dot = 0, aa = 0, bb = 0;
        for (size_t n = from; n < from + span; ++n) {
            dot += a[n + lag] * b[n];
            aa += a[n + lag] * a[n + lag];
            bb += b[n] * b[n];
        }
        if (aa > 0 && bb > 0) best = std::max(best, dot / std::sqrt(aa * bb));
    }
    EXPECT_GT(best, 0.8) << "the video's sound is not the spoken story's";
}

} // namespace
} // namespace content_server
