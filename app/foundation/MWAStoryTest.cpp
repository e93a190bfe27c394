/*
 * Checks the story object through its public interface: reading from and writing to the dictionary
 * form, identity, observers, the plain-audio factory, derived addresses, file lookup and
 * staleness, and then the path code that the address tests rely on. Stories are mostly built from
 * small dictionaries, so the parsing tested first is also the way values reach the later tests.
 * Order matters inside a test wherever an address is kept after its first read or a file appears
 * between two calls. File tests run under a temporary app home, and the staleness test sets its
 * own clock.
 */
#include "app/foundation/MWAStory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// The ids and counts in the input use the types the writer produces, so the output can be compared
// with the input as a whole. "id" is therefore text here while "lrcver" is a number.
TEST(MWAStoryTest, DictionaryRoundTripKeepsEveryWrittenKeyAndLeavesMissingOnesOut) {
    core::Json in = {{"id", "1234"},
                     {"name", "小兔子乖乖"},
                     {"spic", "s/p"},
                     {"anc", "王老师"},
                     {"albumnm", "儿歌"},
                     {"bpic", "b/p"},
                     {"domain", "d.example"},
                     {"lstory", "l/s"},
                     {"hstory", "h/s"},
                     {"slen", "65"},
                     {"lrc", "l/r"},
                     {"lrcver", 3},
                     {"orderby", 7},
                     {"picversion", 12},
                     {"albumid", 88},
                     {"downloadStamp", 1500000000},
                     {"playCounts", 4},
                     {"isStoryInfoUpdated", 1},
                     {"encryType", 0},
                     {"iconHasExisted", true},
                     {"playViewImageHasExisted", false}};
    MWAStory story(in);
    EXPECT_EQ(story.storyID(), 1234);
    EXPECT_EQ(story.speakerName(), "王老师");
    EXPECT_EQ(story.encrypt(), 0);
    EXPECT_TRUE(story.iconHasExisted());
    core::Json out = story.toDictionary();
    core::Json expected = in;
    expected.erase("picversion"); // read, never written
    EXPECT_EQ(out, expected);

    MWAStory sparse(core::Json{{"id", 5}, {"name", "n"}});
    core::Json sparseOut = sparse.toDictionary();
    // The id is written as text even when it was read as the number 5.
    EXPECT_EQ(sparseOut["id"], "5");
    EXPECT_FALSE(sparseOut.contains("spic"));
    EXPECT_FALSE(sparseOut.contains("lrcver"));
    // Without a cipher mark the downloaded audio counts as enciphered.
    EXPECT_EQ(sparse.encrypt(), 1);
    EXPECT_EQ(sparseOut["encryType"], 1);
}

// The download stamp keeps its fraction; whole seconds written by older builds (numbers or numeric text)
// read as they are.
TEST(MWAStoryTest, TheDownloadStampKeepsItsFractionAndReadsOlderWholeSeconds) {
    // The stored value may be a number, text or null. Text that is not a number, such as "soon",
    // reads as 0.0, while null reads as no stamp, so the two stay distinguishable.
    struct Case {
        core::Json stored;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {1500000000, 1500000000.0},
        {1500000000.75, 1500000000.75},
        {"1500000000", 1500000000.0},
        {"1500000000.5", 1500000000.5},
        {"soon", 0.0},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        MWAStory story(core::Json{{"id", 1}, {"downloadStamp", c.stored}});
        EXPECT_EQ(story.downloadStamp(), c.expected) << c.stored.dump();
        // Written back and read again, the value stays the same.
        EXPECT_EQ(MWAStory(story.toDictionary()).downloadStamp(), c.expected) << c.stored.dump();
    }
}

// The id may come as a number or as text: 42 and "42" give equal stories with equal hashes, as
// unordered containers need, although the names differ.
TEST(MWAStoryTest, EqualityGoesByIdOnly) {
    MWAStory a(core::Json{{"id", 42}, {"name", "a"}});
    MWAStory b(core::Json{{"id", "42"}, {"name", "b"}});
    MWAStory c(core::Json{{"id", 43}});
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(nullptr));
}

// Observers belong to the object: a copy (the engine writes copies on the work queue) tells nobody, and a
// removed observer hears nothing more.
TEST(MWAStoryTest, FieldObserversHearTheirStoryOnlyUntilRemoved) {
    MWAStory story;
    std::vector<std::string> heard;
    // The observer reads the value back from the story it is given, which shows that it is called
    // after the new value is in place.
    const uint64_t token = story.addFieldObserver([&](MWAStory& s, const char* key) {
        heard.push_back(std::string(key) + "=" +
                        (std::string(key) == MWAStory::kStateKey ? std::to_string(s.state())
                                                                 : std::to_string(s.tempProgress())));
    });
    story.setState(2);
    story.setTempProgress(0.5f);
    // The copy and the assigned story take over values such as the progress 0.5 but not the
    // observer, so their setState calls must leave no entry in heard.
    MWAStory copy(story);
    copy.setState(4);
    MWAStory assigned;
    assigned = story;
    assigned.setState(3);
    EXPECT_EQ(copy.state(), 4);
    EXPECT_EQ(assigned.tempProgress(), 0.5f);
    story.removeFieldObserver(token);
    story.setState(1);
    // Only the two changes made between adding and removing the observer are listed.
    // std::to_string prints six decimals, hence "0.500000" for 0.5.
    EXPECT_EQ(heard, (std::vector<std::string>{"state=2", "tempProgress=0.500000"}));
}

// The numbers 1 and 9999 are the accepted ends, 0 and 10000 lie just outside. The last two rows
// have a valid number, so only the empty title or the empty address can cause the refusal.
TEST(MWAStoryTest, StoryWithAudioURLChecksItsArguments) {
    struct Case {
        std::string url, title;
        int number;
        bool made;
    } cases[] = {
        {"http://a/1.mp3", "t", 1, true},  {"http://a/1.mp3", "t", 9999, true},
        {"http://a/1.mp3", "t", 0, false}, {"http://a/1.mp3", "t", 10000, false},
        {"http://a/1.mp3", "", 7, false},  {"", "t", 7, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MWAStory::storyWithAudioURL(c.url, c.title, c.number) != nullptr, c.made)
            << c.number << c.title;
    }
    auto s = MWAStory::storyWithAudioURL("http://a/7.mp3", "七", 7, "http://a/7.png");
    ASSERT_TRUE(s);
    // The negated number becomes the id: 7 gives -7.
    EXPECT_EQ(s->storyID(), -7);
    EXPECT_EQ(s->hstory(), "http://a/7.mp3");
    EXPECT_EQ(s->lstory(), "http://a/7.mp3");
    EXPECT_EQ(s->bpic(), "http://a/7.png");
    EXPECT_FALSE(MWAStory::storyWithAudioURL("http://a/7.mp3", "七", 7)->bpic());
}

// Covers both kinds of resource field. A network address is returned unchanged, while a scrambled
// path is decoded and joined with the domain, the id and an extension.
TEST(MWAStoryTest, AddressesUseNetworkAddressesAsTheyAreAndBuildTheRestFromTheDomain) {
    std::string code = MWResourcePathScramble("audio/2014/03");
    MWAStory story(core::Json{{"id", 77},
                              {"domain", "res.example"},
                              {"hstory", "https://cdn.example/h.mp3"},
                              {"lstory", code},
                              {"spic", ""},
                              {"bpic", code},
                              {"lrc", code},
                              {"lrcver", 2}});
    EXPECT_EQ(story.highAudioDownLoadUrl(), "https://cdn.example/h.mp3");
    EXPECT_EQ(story.lowAudioDownLoadUrl(), "http://res.example/audio/2014/03/77.mp3");
    EXPECT_EQ(story.picDownLoadURL(), "http://res.example/audio/2014/03/77.png");
    // The lyrics version becomes part of the file name: id 77 with version 2 gives "77_V2.lrc".
    EXPECT_EQ(story.lrcShowAddress(), "http://res.example/audio/2014/03/77_V2.lrc");
    EXPECT_FALSE(story.iconURL()); // empty spic: no icon

    // Kept until refresh; the video address survives refresh.
    EXPECT_EQ(story.highVideoDownLoadUrl(), "https://cdn.example/h.mp3");
    // Setting a field does not drop an address already derived from it, so the old value is still
    // returned until refresh() is called.
    story.setHstory(std::string("http://other/h.mp3"));
    EXPECT_EQ(story.highAudioDownLoadUrl(), "https://cdn.example/h.mp3");
    story.refresh();
    EXPECT_EQ(story.highAudioDownLoadUrl(), "http://other/h.mp3");
    EXPECT_EQ(story.highVideoDownLoadUrl(), "https://cdn.example/h.mp3");

    // Without a domain nothing can be built, and nothing is kept.
    MWAStory noDomain(core::Json{{"id", 1}, {"lstory", code}});
    EXPECT_FALSE(noDomain.lowAudioDownLoadUrl());
    // No refresh() is needed here: the failed read kept nothing, so the next read builds the
    // address with the new domain.
    noDomain.setDomain(std::string("d"));
    EXPECT_EQ(noDomain.lowAudioDownLoadUrl(), "http://d/audio/2014/03/1.mp3");

    // An empty high-quality address counts as missing for video, and the low-quality one is used
    // in its place.
    MWAStory emptyHigh(core::Json{{"id", 2}, {"hstory", ""}, {"lstory", "http://l/2.mp4"}});
    EXPECT_EQ(emptyHigh.highVideoDownLoadUrl(), "http://l/2.mp4");
}

// Gives each test its own app home. home_ is built from the path of dir_, so dir_ must stay
// declared first; members are destroyed in reverse order, which ends the home scope before the
// folder object goes.
class MWAStoryFilesTest : public ::testing::Test {
protected:
    // Creates the parent folders first, because std::ofstream does not create them. The temporary
    // stream closes the file at the end of its statement, so the file is complete when the next
    // check runs.
    void touch(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    testing_support::TempDir dir_;
    core::AppHomeScope home_{dir_.str()};
};

TEST_F(MWAStoryFilesTest, CacheStateBitsFollowTheFilesThatExist) {
    MWAStory story(core::Json{{"id", 9}, {"hstory", "http://h/9.mp4"}});
    EXPECT_EQ(story.localAudioCacheState(), 0);
    EXPECT_EQ(story.localAudioWithEncryptFilePath(), MWUtilityClass::fileWithPath("9_1.mp3"));
    EXPECT_EQ(story.lowIncompleteCachePath(), MWUtilityClass::fileWithCacheFolderPath("cache_3_9.mp3"));

    touch(story.highCompleteCachePath());
    touch(story.localAudioFilePath());
    // 17 is 0x01 for the complete high-quality cache plus 0x10 for the downloaded file.
    EXPECT_EQ(story.localAudioCacheState(), 17);
    touch(story.lowIncompleteCachePath());
    touch(story.localAudioWithEncryptFilePath());
    // Two files were added but only the bit 0x08 is new: the second form of the downloaded audio
    // shares 0x10 with the first, so the sum is 25 with both present.
    EXPECT_EQ(story.localAudioCacheState(), 0x01 | 0x08 | 0x10);
    touch(story.highIncompleteCachePath());
    touch(story.lowCompleteCachePath());
    EXPECT_EQ(story.localAudioCacheState(), 0x1F);

    // The file is looked for on each call. The same story first answers with its network address
    // and switches to the local file once that exists, without refresh().
    EXPECT_EQ(story.getVideoURL(), "http://h/9.mp4");
    touch(story.localVideoFilePath());
    EXPECT_EQ(story.getVideoURL(), "file://" + story.localVideoFilePath());
}

// Fifteen days are 15 * 86400 = 1296000 seconds. An age of 1295999 is still fresh and 1296000 is
// stale, which fixes the comparison as "at least".
TEST(MWAStoryStalenessTest, FifteenDaysExactlyIsStale) {
    core::ManualClockScope clock(1.5e9 + 0.75); // fractions of the current second do not count
    MWAStory story;
    EXPECT_TRUE(story.isNeedRePullInfo()); // never refreshed
    story.setStoryUpdateTime(static_cast<int64_t>(1.5e9) - 1295999);
    EXPECT_FALSE(story.isNeedRePullInfo());
    story.setStoryUpdateTime(static_cast<int64_t>(1.5e9) - 1296000);
    EXPECT_TRUE(story.isNeedRePullInfo());

    // A story never refreshed is stale even on a clock less than fifteen days past 1970.
    core::ManualClockScope early(1000);
    EXPECT_TRUE(MWAStory().isNeedRePullInfo());
}

// The lengths 0, 1, 2, 3, 16 and 511 cover empty, very short, odd and even texts. Scrambling must
// keep the length and be undone exactly.
TEST(MWResourcePathCodeTest, UnscrambleInvertsScrambleAndMissingPartsGiveNoAddress) {
    for (const std::string& s :
         std::vector<std::string>{"", "a", "ab", "abc", "audio/2014/03/09", std::string(511, 'z')}) {
        EXPECT_EQ(MWResourcePathUnscramble(MWResourcePathScramble(s)), s);
        EXPECT_EQ(MWResourcePathScramble(s).size(), s.size());
    }
    // The round trip alone would also pass if scrambling changed nothing, so one text is checked
    // to come out different.
    EXPECT_NE(MWResourcePathScramble("abcd"), "abcd");
    // Each call leaves out a different one of the three parts: domain, path code, file name.
    EXPECT_FALSE(MWUtilityClass::getUrlWithDomain(std::nullopt, std::string("c"), std::string("1.mp3")));
    EXPECT_FALSE(MWUtilityClass::getUrlWithDomain(std::string("d"), std::nullopt, std::string("1.mp3")));
    EXPECT_FALSE(MWUtilityClass::getUrlWithDomain(std::string("d"), std::string("c"), std::nullopt));
    EXPECT_TRUE(MWUtilityClass::isNetUrl("https://x"));
    EXPECT_FALSE(MWUtilityClass::isNetUrl("ftp://x"));
}

} // namespace
