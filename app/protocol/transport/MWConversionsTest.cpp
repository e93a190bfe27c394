// The action base's conversions and the list result's home filter.
#include <gtest/gtest.h>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWGVData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWRequestData.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "testing/support/TempDirTestSupport.h"

namespace {

// Members are built in declaration order and destroyed in reverse, so dir_ must stay first: home_
// is built from its path and must end before the folder does. The clock stands at 1.5e9 seconds,
// which makes times taken from "now" exact in the expectations.
class MWConversionsTest : public ::testing::Test {
protected:
    MWConversionsTest() : home_(dir_.str()), clock_(1.5e9) {}
    testing_support::TempDir dir_;
    core::AppHomeScope home_;
    core::ManualClockScope clock_;
};

TEST_F(MWConversionsTest, JceStoryAudioAddressesByResourceCount) {
    struct Case {
        size_t resources;
        std::optional<std::string> low, high;
    };
    // With one resource its address serves both qualities; with two, the first is the low one and
    // the second the high one.
    for (const Case& c : {Case{0, std::nullopt, std::nullopt}, Case{1, "a0", "a0"}, Case{2, "a0", "a1"}}) {
        SStory record;
        record.uID = 5;
        record.uSeconds = 61;
        record.eType = 2;
        // For zero resources vecRes stays absent altogether, so this case covers a missing list,
        // not an empty one.
        if (c.resources) {
            record.vecRes.emplace();
            for (size_t i = 0; i < c.resources; ++i) {
                SRFile f;
                f.strUrl = "a" + std::to_string(i);
                record.vecRes->push_back(f);
            }
        }
        auto story = MWBaseAction::getStoryWithJceStory(record, 9, "Album", 3);
        EXPECT_EQ(story->lstory(), c.low);
        EXPECT_EQ(story->hstory(), c.high);
        EXPECT_EQ(story->isVideo(), false);
        EXPECT_EQ(story->timeLength(), "61");
        EXPECT_EQ(story->albumid(), 9);
        EXPECT_EQ(story->categoryName(), "Album");
        // The record carries no time of its own here; the expected value is the fixture's clock.
        EXPECT_EQ(story->storyUpdateTime(), 1500000000);
    }
}

// A story in its album: the album's fields come from the wrapper, the pictures get their size suffixes
// (icon 110, playing-screen picture 580), eType 1 marks a video, and the stored file is plain.
TEST_F(MWConversionsTest, JceStoryInItsAlbum) {
    SStoryx record;
    record.uAlbumID = 77;
    record.strAlbumName = "Album";
    record.uOrderby = 4;
    SStory& s = record.sStory;
    s.uID = 9;
    s.strName = "Story";
    s.strAnnouncer = "Anc";
    s.eType = 1;
    s.uAgeBegin = 2;
    s.uAgeEnd = 5;
    s.uStamp = 1400000000;
    s.sLogo.emplace();
    // The two picture addresses differ in form on purpose. This one ends in a slash and gets the
    // size appended; the one below ends in "/0", and there the size takes the place of the 0.
    s.sLogo->strUrl = "http://p.example/logo/";
    s.sLogo->uVer = 3;
    s.sPic.emplace();
    s.sPic->strUrl = "http://p.example/pic/0";
    s.sLrc.emplace();
    s.sLrc->strUrl = "lrc/path";
    s.sLrc->uVer = 2;
    auto story = MWBaseAction::getStoryWithJceStoryX(record);
    EXPECT_EQ(story->storyID(), 9);
    EXPECT_EQ(story->albumid(), 77);
    EXPECT_EQ(story->categoryName(), "Album");
    EXPECT_EQ(story->orderby(), 4);
    EXPECT_EQ(story->speakerName(), "Anc");
    EXPECT_EQ(story->updateTime(), 1400000000);
    EXPECT_EQ(story->spic(), "http://p.example/logo/110");
    EXPECT_EQ(story->picversion(), 3);
    EXPECT_EQ(story->bpic(), "http://p.example/pic/580");
    // Unlike the pictures, the lyrics address is passed on as received, with neither host nor
    // suffix added.
    EXPECT_EQ(story->lrcaddress(), "lrc/path");
    EXPECT_EQ(story->lrcVer(), 2);
    EXPECT_EQ(story->isVideo(), true);
    EXPECT_EQ(story->encrypt(), 0);
    EXPECT_EQ(story->ageBegin(), 2);
    EXPECT_EQ(story->ageEnd(), 5);
}

// Items with missing or mistyped members still become stories; only the affected field stays
// absent. The domain sits at the top of the reply, beside "response", and is copied to the story.
TEST_F(MWConversionsTest, JsonStoryItems) {
    core::Json reply = {{"domain", "d.example"},
                        {"response",
                         {{"itemlist",
                           {{{"id", 1}, {"slen", 30}, {"bpic", "not-an-array"}, {"hstory", "h"}},
                            {{"id", 2}, {"type", true}, {"hstory", "h"}, {"bpic", {"p0", "p1"}}}}}}}};
    auto stories = MWBaseAction::transformToNewStoryDataWithDic(reply);
    ASSERT_EQ(stories.size(), 2u);
    // "bpic" must be an array to count, so the plain text of the first item gives no picture.
    EXPECT_EQ(stories[0]->bpic(), std::nullopt);
    EXPECT_EQ(stories[0]->hstory(), "h");
    EXPECT_EQ(stories[0]->timeLength(), "30");
    EXPECT_EQ(stories[0]->domain(), "d.example");
    EXPECT_EQ(stories[1]->hstory(), std::nullopt); // a video item without "video"
    // Only the first address of the array is used.
    EXPECT_EQ(stories[1]->bpic(), "p0");
    // A reply without "response" gives an empty list, not a failure.
    EXPECT_TRUE(MWBaseAction::transformToNewStoryDataWithDic(core::Json::object()).empty());
}

// Mixes well-formed, mistyped and null entries to fix how lenient the conversion is, member by
// member.
TEST_F(MWConversionsTest, RankEntries) {
    core::Json entries = {
        {{"id", 3},
         {"picurl", ""},
         {"zoompicurl", ""},
         {"audurl", "https://a.example/x.mp3"},
         {"user", {{"id", "42"}, {"district", 7}, {"photos", {"p", {{"url", "q"}}, 5}}}}},
        nullptr,
        {{"id", 4}, {"picurl", "http://p/"}, {"zoompicurl", "http://z/"}, {"user", {{"id", {1}}}}},
        // A bare scrambled path is built into an address on the domain, named after the entry.
        {{"id", 5}, {"audurl", MWResourcePathScramble("contest/2014")}, {"intro", "hello"}, {"online", 3}},
    };
    auto out = MWBaseAction::convertToRankMetaData(entries, "d.example");
    // The null entry is dropped without leaving a gap, so four inputs give three results: out[1]
    // is id 4 and out[2] is id 5.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2]->audioUrl, "http://d.example/contest/2014/5.mp3");
    EXPECT_EQ(out[2]->summary, "hello");
    EXPECT_EQ(out[2]->onLineDate, 3u);
    // An empty "picurl" yields no sized address, while basepicurl keeps the received text, even
    // when empty.
    EXPECT_EQ(out[0]->picUrl, std::nullopt);
    EXPECT_EQ(out[0]->basepicurl, "");
    EXPECT_EQ(out[0]->iconPicUrl, std::nullopt);
    // A full address passes through unchanged, although a domain is given.
    EXPECT_EQ(out[0]->audioUrl, "https://a.example/x.mp3");
    // Types are converted both ways: the text "42" becomes a number, and the district number 7
    // becomes text.
    EXPECT_EQ(out[0]->authorID, 42);
    EXPECT_EQ(out[0]->userDistrict, "7");
    // A photo may be a plain string or an object with "url"; the number 5 is neither and is
    // skipped.
    EXPECT_EQ(out[0]->userPhotos, std::vector<std::string>({"p", "q"}));
    // Both addresses end in a slash, so the suffix is simply appended: "0" for the picture, "210"
    // for the icon.
    EXPECT_EQ(out[1]->picUrl, "http://p/0");
    EXPECT_EQ(out[1]->iconPicUrl, "http://z/210");
    // An id that is an array cannot be read as a number and falls back to 0.
    EXPECT_EQ(out[1]->authorID, 0);
}

// Walks one answer through four states: no domain, with a domain, an empty list and a malformed
// list. The same object is changed in place, so the order of the steps matters.
TEST_F(MWConversionsTest, ContestPage) {
    core::Json answer = {
        {"stamp", 9},
        {"response", {{"total", 12}, {"itemlist", {{{"id", 7}, {"spic", ""}, {"name", "n"}}}}}}};
    auto page = MWBaseAction::saveResponseData(answer);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->stamp, 9u);
    EXPECT_EQ(page->total, 12u);
    ASSERT_EQ(page->itemList.size(), 1u);
    EXPECT_EQ(page->itemList[0]->recordName, "n");
    EXPECT_EQ(page->itemList[0]->iconPicUrl, std::nullopt); // empty "spic"
    EXPECT_EQ(page->itemList[0]->audioUrl, std::nullopt);   // no domain

    // With a domain, every address names its resource after the entry's id.
    const std::string path = MWResourcePathScramble("contest/2014");
    answer["domain"] = "res.example";
    answer["response"]["itemlist"] = {
        {{"id", 7}, {"bpic", path}, {"spic", path}, {"audurl", path}, {"praise", 3}, {"count", 4}}};
    page = MWBaseAction::saveResponseData(answer);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->itemList.size(), 1u);
    EXPECT_EQ(page->itemList[0]->picUrl, "http://res.example/contest/2014/7.png");
    // Picture and icon come from the same path here; the "icon_" prefix alone keeps their
    // addresses apart.
    EXPECT_EQ(page->itemList[0]->iconPicUrl, "http://res.example/contest/2014/icon_7.png");
    EXPECT_EQ(page->itemList[0]->audioUrl, "http://res.example/contest/2014/7.mp3");
    EXPECT_EQ(page->itemList[0]->perPraiseCount, 3);
    EXPECT_EQ(page->itemList[0]->perPlayCount, 4);

    // An empty list is a valid page without entries, so the result can be dereferenced directly.
    answer["response"]["itemlist"] = core::Json::array();
    EXPECT_TRUE(MWBaseAction::saveResponseData(answer)->itemList.empty());
    // One entry that is not an object rejects the whole page, even though the first entry is
    // usable. convertToRankMetaData(), by contrast, skips a null entry and keeps the rest.
    answer["response"]["itemlist"] = {{{"id", 1}}, "not an entry"};
    EXPECT_EQ(MWBaseAction::saveResponseData(answer), nullptr);
}

TEST_F(MWConversionsTest, OldEnvelopeMembersAndTheRequestThatWins) {
    MWRequestData data(312);
    core::Json e = data.envelope();
    // envelope() returns a snapshot of the current members, so the test calls it again after each
    // change.
    EXPECT_EQ(e["cid"], 312);
    EXPECT_EQ(e["stamp"], 0);
    EXPECT_EQ(e["machine"], MWUtilityClass::getDeviceVersion());
    EXPECT_EQ(e["version"], MWUtilityClass::getBundleVersion());
    EXPECT_EQ(e["identifier"], MWUtilityClass::cfUUIDfromKeyChain());
    // The comparison above would also hold if both identifiers were empty; this check rules that
    // out.
    EXPECT_FALSE(e["identifier"].get<std::string>().empty());
    EXPECT_EQ(e["channel"], 213001);
    EXPECT_EQ(e["app"], 1);
    EXPECT_TRUE(e.contains("os"));
    EXPECT_FALSE(e.contains("request")); // neither request form set

    data.requestArray = core::Json::array({1, 2});
    EXPECT_EQ(data.envelope()["request"], core::Json::array({1, 2}));
    // requestArray is still set at this point, so both forms compete for the "request" member.
    data.request = core::Json{{"k", "v"}};
    EXPECT_EQ(data.envelope()["request"], (core::Json{{"k", "v"}})); // the object wins over the array

    // A member without a value is left out, not sent as null.
    data.stamp.reset();
    data.os.reset();
    core::Json partial = data.envelope();
    EXPECT_FALSE(partial.contains("stamp"));
    EXPECT_FALSE(partial.contains("os"));
    // Eight members plus "request" make nine; without "stamp" and "os" seven remain. The exact
    // count also catches a member added to the envelope unnoticed.
    EXPECT_EQ(partial.size(), 7u);

    EXPECT_EQ(MWServiceHeaderHelper::theApp(), 1);
    EXPECT_EQ(MWServiceHeaderHelper::theChannel(), 213001);
    EXPECT_EQ(MWServiceHeaderHelper::theIdentifier(), MWUtilityClass::cfUUIDfromKeyChain());
}

// A minimal entry type: the list holds values of any registered kind, and the filter needs only a
// home id from them.
struct HomeEntry {
    std::string homeID;
};

TEST_F(MWConversionsTest, ListFilterFollowsTheHomeSwitches) {
    // Tells the list how to get the home id out of a HomeEntry; it is registered before any entry
    // is filtered.
    MWListInfo::registerHomeIdReader<HomeEntry>([](const HomeEntry& e) { return e.homeID; });
    MWListInfo list;
    EXPECT_EQ(list.countInDataManager(), 0);
    EXPECT_TRUE(list.filteredResult().empty());
    for (const char* id : {"1", "2", "3"})
        list.editableResult().push_back(MWCacheValue(std::make_shared<HomeEntry>(HomeEntry{id})));

    // Keeps the address, not a copy, so that the later call can be compared with it.
    const auto* first = &list.filteredResult();
    EXPECT_EQ(first->size(), 3u); // no switch list: all on
    // Switches off home "2" only. Homes "1" and "3" are not named in the switch list and stay on.
    MWUserDefaults::setValue({{"2", {{"ConfigureSwitchStatus", false}}}}, "ConfigureSwitchList");
    const auto* second = &list.filteredResult();
    // The filtered list is rebuilt in the same object: a reference from an earlier call now shows
    // the new contents, two entries instead of three. Callers that need the old contents must copy
    // them.
    EXPECT_EQ(first, second);
    ASSERT_EQ(second->size(), 2u);
    EXPECT_EQ((*second)[1].as<HomeEntry>()->homeID, "3");
    // Filtering leaves the full result untouched, so an entry can reappear once its home is
    // switched on again.
    EXPECT_EQ(list.result().size(), 3u);
}

} // namespace
