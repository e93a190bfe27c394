#include "testing/content-server/SpokenStories.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "platform/core/Files.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/StoryTexts.h"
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
// stories of those texts play them; a second generation takes everything from the cache.
class SpokenSampleDataTest : public ContentServerSuite {
protected:
    static void SetUpTestSuite() {
        SampleData::Options options;
        options.speech = true;
        const size_t first = StoryTexts::storyCount();
        options.speechSettings.only = {first, first + 1, first + 2};
        options.progress = &progress;
        startServer(options, [](const fs::path& root, SampleData::Options& prepared) {
            prepared.speechSettings.cacheDir = (root / "cache").string();
        });
        catalogue = core::Json::parse(core::files::readAll((data() / "catalogue.json").string()).value_or(""),
                                      nullptr, false);
    }
    static inline std::ostringstream progress;
    static inline core::Json catalogue;
};

TEST_F(SpokenSampleDataTest, EverySpokenStoryHasItsMp3AndLyricsInsideItsLength) {
    ASSERT_TRUE(catalogue.contains("spoken"));
    ASSERT_EQ(catalogue["spoken"].size(), 3u);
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
