/*
 * Exercises the records that MWUtilityClass keeps on disk and in user defaults: seen marks, the
 * tab badge, play and download counts, the local story limit and the media caches. Most cases
 * change state through a MWUtilityClass call and then read the property list itself back, so they
 * pin the stored format as well as the answers. The fixture constructor runs again for each test
 * and lays out folders and empty seen lists first, because marking a story as seen records nothing
 * when its list is absent.
 */
#include <gtest/gtest.h>

#include <thread>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWFoundationTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"

namespace {

using core::Json;

class MWUtilityClassCountersTest : public MWFoundationTestHome {
protected:
    MWUtilityClassCountersTest() {
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath());
        core::files::createFolders(MWUtilityClass::getVideoCacheFolderPath());
        // What the start-up engine creates at launch.
        MWUtilityClass::writeDataToPlistFile(Json::array(), "hasReadStory");
        // Both lists start as empty arrays. Without the story list, setStoryIsOld would store
        // nothing and the [7] expected in the first test would never appear.
        MWUtilityClass::writeDataToPlistFile(Json::array(), "ziruDaziSkinNew");
    }
    // Takes the name with its extension, unlike writeDataToPlistFile, which is given the bare
    // name. A file that cannot be read becomes a null Json, so a comparison with the expected
    // content fails instead of throwing.
    static Json plist(const std::string& name) {
        return core::PropertyList::read(MWUtilityClass::fileWithPath(name)).value_or(Json());
    }
    // The fatal assertion needs a function returning void. When it fails it leaves only this
    // helper, and the calling test carries on.
    static void touch(const std::string& path, size_t bytes) {
        ASSERT_TRUE(core::files::writeAtomically(path, std::string(bytes, 'x')).ok());
    }
};

TEST_F(MWUtilityClassCountersTest, NewStoriesAreStampedAtOrAfterTheLaunchTime) {
    EXPECT_TRUE(MWUtilityClass::isNewStory(7, 0)) << "without LanchTime2 every story is new";
    // The launch time is an inclusive bound: a stamp of 1398900000 is still new, while 1398899999,
    // one second earlier, is not.
    MWUserDefaults::setInteger(1398900000, "LanchTime2");
    EXPECT_TRUE(MWUtilityClass::isNewStory(7, 1398900000));
    EXPECT_FALSE(MWUtilityClass::isNewStory(7, 1398899999));
    MWUtilityClass::setStoryIsOld("7");
    // The text and the integer form must lead to the same entry. Marking story 7 both ways leaves
    // a single numeric 7 in the list, with no duplicate and no string.
    MWUtilityClass::setStoryIsOld(7);
    // The stamp lies far after the launch time, so only the seen mark can make this false: the
    // mark outranks the date.
    EXPECT_FALSE(MWUtilityClass::isNewStory(7, 1500000000));
    EXPECT_EQ(plist("hasReadStory.plist"), Json::array({7}));
}

TEST_F(MWUtilityClassCountersTest, SeenListsThatWereNeverCreatedRecordNothing) {
    core::files::remove(MWUtilityClass::fileWithPath("hasReadStory.plist"));
    // With the list gone, the call must neither fail nor create the file, and the story goes on
    // counting as new.
    MWUtilityClass::setStoryIsOld(9);
    EXPECT_TRUE(MWUtilityClass::isNewStory(9, 0));
    EXPECT_FALSE(core::files::exists(MWUtilityClass::fileWithPath("hasReadStory.plist")));
}

TEST_F(MWUtilityClassCountersTest, SkinsAreNewFromTheCompareStamp) {
    EXPECT_TRUE(MWUtilityClass::checkZiruDaziSkinIsNew(3, 0)) << "no compare stamp";
    MWUserDefaults::setZiruDaziSkinRequestInfo(Json{{"compareNewStamp", 500}});
    EXPECT_TRUE(MWUtilityClass::checkZiruDaziSkinIsNew(3, 500));
    // The compare stamp of 500 is inclusive too, so 500 is new and 499 is not.
    EXPECT_FALSE(MWUtilityClass::checkZiruDaziSkinIsNew(3, 499));
    MWUtilityClass::setZiruDaziSkinHasRead(3);
    EXPECT_FALSE(MWUtilityClass::checkZiruDaziSkinIsNew(3, 900));
    // Skin 4 has the same stamp as skin 3 but was not marked, which shows that the mark applies to
    // one id and not to the whole list.
    EXPECT_TRUE(MWUtilityClass::checkZiruDaziSkinIsNew(4, 900));
}

TEST_F(MWUtilityClassCountersTest, BookMarksClearOnlyExistingEntries) {
    Json book = {{"12_home", {{"plistBookShowNew", true}, {"plistBookUpdateTime", "x"}}}};
    ASSERT_TRUE(MWUtilityClass::writeDataToPlistFile(book, "bookFile"));
    EXPECT_TRUE(MWUtilityClass::isNewBook("12_home"));
    EXPECT_FALSE(MWUtilityClass::isNewBook("13_home"));
    // Marking a book without an entry must leave the file equal to what was written. An entry
    // added for 13_home would break the next comparison.
    MWUtilityClass::setBookIsOld("13_home");
    EXPECT_EQ(plist("bookFile.plist"), book);
    MWUtilityClass::setBookIsOld("12_home");
    EXPECT_FALSE(MWUtilityClass::isNewBook("12_home"));
    // Clearing the mark touches only the flag; the update time stored beside it has to survive the
    // rewrite of the file.
    EXPECT_EQ(plist("bookFile.plist")["12_home"]["plistBookUpdateTime"], "x");
}

TEST_F(MWUtilityClassCountersTest, TabBadgeAccumulatesAndIsAnnounced) {
    std::vector<std::pair<std::string, Json>> posted;
    // The observer appends to posted by reference. posted is declared before the token, so it is
    // destroyed after it.
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "addBadgeToTabBar",
        [&](const core::Notification& n) { posted.emplace_back(n.objectText(), n.userInfo); });
    MWUtilityClass::setTabBarBadgeNumber(2);
    EXPECT_EQ(MWUserDefaults::valueForKey("tabBarBadgeValue"), 2);
    // The number is added to the stored value, not put in its place: 2 + 1 gives 3, and the
    // announced text is the new total.
    MWUtilityClass::setTabBarBadgeNumber(1);
    EXPECT_EQ(MWUserDefaults::valueForKey("tabBarBadgeValue"), 3);
    MWUtilityClass::setTabBarBadgeText("new");
    // Fatal on purpose, since the lines below index up to posted[2] and would read past the end if
    // an announcement were missing.
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].first, "2");
    EXPECT_EQ(posted[1].first, "3");
    EXPECT_EQ(posted[2].first, "new");
    EXPECT_EQ(posted[1].second, (Json{{"index", "3"}}));
    EXPECT_EQ(MWUserDefaults::valueForKey("tabBarBadgeValue"), 3) << "the text leaves the counter";
}

TEST_F(MWUtilityClassCountersTest, PlayCountsPerDayAreNumbers) {
    // Three plays on one day collapse into one item with count 3, not three items.
    for (int i = 0; i < 3; ++i)
        MWUtilityClass::recordStoryPlayCount(7);
    MWUtilityClass::recordStoryPlayCount(0); // ignored
    EXPECT_EQ(
        plist("recordPlayCount.plist"),
        Json::array({{{"date", "2014-05-01"}, {"itemlist", Json::array({{{"id", 7}, {"count", 3}}})}}}));
    // One day of 86400 seconds moves the clock from 2014-05-01 to 2014-05-02, so the next play has
    // to open a second day entry after the first.
    clock_.advance(86400);
    // The id arrives as text but is stored as the number 7, the same form that the integer call
    // writes.
    MWUtilityClass::recordStoryPlayCount("7");
    Json days = plist("recordPlayCount.plist");
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1],
              (Json{{"date", "2014-05-02"}, {"itemlist", Json::array({{{"id", 7}, {"count", 1}}})}}));
}

TEST_F(MWUtilityClassCountersTest, PlusRecordCountReadsTextCountsAndWritesNumbers) {
    // The first item holds its id and count as text, the second already sits at the largest 32-bit
    // signed value.
    Json items = Json::array({{{"id", "5"}, {"count", "4"}}, {{"id", 6}, {"count", 2147483647}}});
    // The number 5 must match the text id "5", and the text count "4" becomes the number 5. The
    // array is changed in place.
    MWUtilityClass::plusRecordCount(5, items);
    MWUtilityClass::plusRecordCount(6, items);
    // An id that is not in the array is appended with a count of 1.
    MWUtilityClass::plusRecordCount(8, items);
    EXPECT_EQ(items[0]["count"], 5);
    EXPECT_EQ(items[1]["count"], 2147483647) << "saturates";
    EXPECT_EQ(items[2], (Json{{"id", 8}, {"count", 1}}));
}

TEST_F(MWUtilityClassCountersTest, ACorruptCountFileIsKeptAsideAndCountingStartsOver) {
    std::string path = MWUtilityClass::fileWithPath("recordPlayCount.plist");
    ASSERT_TRUE(core::files::writeAtomically(path, "garbage").ok());
    MWUtilityClass::recordStoryPlayCount(7);
    // A count of 1 shows that the unreadable content was replaced by a fresh list and that the
    // play which met it was still counted.
    EXPECT_EQ(plist("recordPlayCount.plist")[0]["itemlist"][0]["count"], 1);
    size_t aside = 0;
    for (const auto& n : core::files::list(MWUtilityClass::getDaduZudodFolderPath())) {
        // find() returning 0 means the name starts with this prefix; whatever follows the dash is
        // left open. The comparison adds 1 or 0.
        aside += n.find("recordPlayCount.plist.corrupt-") == 0;
    }
    EXPECT_EQ(aside, 1u);
}

TEST_F(MWUtilityClassCountersTest, DownloadCountsByNameAndId) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(12);
    story->setName(std::string("Sun"));
    MWUtilityClass::downloadCountStatistics(story);
    // Name and id passed as text build the same key as the story object, so both calls land on
    // Mowlo_S_Sun_12 and make 2. The empty name on the next line adds neither a count nor a key.
    MWUtilityClass::downloadCountStatistics("Sun", "12");
    MWUtilityClass::downloadCountStatistics("", "12");
    EXPECT_EQ(plist("storyDownloadedCount.plist"), (Json{{"Mowlo_S_Sun_12", 2}}));
}

TEST_F(MWUtilityClassCountersTest, CountsFromManyThreadsAreNotLost) {
    std::vector<std::thread> threads;
    // Four threads with five calls each must give exactly 20. If two threads read the same old
    // count before either wrote, the total would come out lower.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 5; ++i)
                MWUtilityClass::downloadCountStatistics("Moon", "3");
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(plist("storyDownloadedCount.plist")["Mowlo_S_Moon_3"], 20);
}

TEST_F(MWUtilityClassCountersTest, MaxLocalStoriesDefaultsOnce) {
    MWUtilityClass::configeMaxLocalStoriesCount();
    EXPECT_EQ(MWUserDefaults::integerForKey("max_local_story"), 100);
    // A value that is already stored must outlast the second call; only a missing one is filled
    // with 100.
    MWUserDefaults::setInteger(100000, "max_local_story");
    MWUtilityClass::configeMaxLocalStoriesCount();
    EXPECT_EQ(MWUserDefaults::integerForKey("max_local_story"), 100000);
}

TEST_F(MWUtilityClassCountersTest, VideoContentLengths) {
    // With the folder present but nothing saved, the answer is an empty object. That differs from
    // the missing value expected further down, once the folder is gone.
    EXPECT_EQ(MWUtilityClass::getVideoContentLengthDic(), Json::object());
    EXPECT_TRUE(MWUtilityClass::saveVideoCLWithID("55", "1048576"));
    EXPECT_EQ(MWUtilityClass::getVideoContentLengthWithID("55"), "1048576");
    EXPECT_TRUE(MWUtilityClass::getVideoContentLengthWithID("56").is_null());
    core::files::remove(MWUtilityClass::getVideoCacheFolderPath() + "/videoContentLength_cache.plist");
    core::files::remove(MWUtilityClass::getVideoCacheFolderPath());
    EXPECT_FALSE(MWUtilityClass::getVideoContentLengthDic().has_value()) << "no folder, no dictionary";
    EXPECT_FALSE(MWUtilityClass::saveVideoCLWithID("55", "1"));
}

TEST_F(MWUtilityClassCountersTest, VideoIdsFromRequestPathsAreDigitsOnly) {
    struct Case {
        std::string path;
        std::optional<std::string> id;
    };
    // The accepted rows need a leading slash, then digits running up to an underscore or the end
    // of the path. "/123.mp4" is refused because a dot follows the digits, and "/_save.mp4"
    // because there are none.
    const Case cases[] = {
        {"/123_high.mp4", "123"},
        {"/123", "123"},
        {"123_high.mp4", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/123.mp4", std::nullopt},
        {"/../../etc/passwd", std::nullopt},
        {"/_save.mp4", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MWUtilityClass::parseVideoIDWithURL(c.path), c.id) << c.path;
}

TEST_F(MWUtilityClassCountersTest, RemovingCacheFilesStaysInTheCacheFolders) {
    std::string cache = MWUtilityClass::getStoryCacheFolderPath();
    touch(cache + "/cache_0_42.mp3", 10);
    touch(cache + "/cache_2_42.mp3", 10);
    // 142 ends in 42, so a match on the bare ending of the name would delete this file as well.
    // The id has to match as a whole, whatever number stands before it.
    touch(cache + "/cache_0_142.mp3", 10);
    EXPECT_TRUE(MWUtilityClass::removecacheStory("42"));
    EXPECT_FALSE(core::files::exists(cache + "/cache_0_42.mp3"));
    EXPECT_FALSE(core::files::exists(cache + "/cache_2_42.mp3"));
    EXPECT_TRUE(core::files::exists(cache + "/cache_0_142.mp3"));
    EXPECT_FALSE(MWUtilityClass::removecacheStory("42")) << "nothing left to remove";

    std::string video = MWUtilityClass::getVideoCacheFolderPath();
    touch(video + "/9_save.mp4", 10);
    // A complete file name is accepted too, and this one is found in the video cache.
    EXPECT_TRUE(MWUtilityClass::removecacheStory("9_save.mp4"));
    EXPECT_FALSE(MWUtilityClass::removecacheStory("9_save.mp4"));

    touch(MWUtilityClass::getDaduZudodFolderPath() + "/1_save.mp4", 10);
    // A name that climbs out with parent steps must be refused, and the file in the story folder
    // must still be there afterwards.
    EXPECT_FALSE(MWUtilityClass::removecacheStory("../../daduZudod/1_save.mp4"));
    EXPECT_TRUE(core::files::exists(MWUtilityClass::getDaduZudodFolderPath() + "/1_save.mp4"));
}

TEST_F(MWUtilityClassCountersTest, CacheCapacityCountsMp3PicturesButNotBannersAndVideos) {
    std::string cache = MWUtilityClass::getStoryCacheFolderPath();
    std::string images = MWUtilityClass::getImageCacheFolderPath();
    core::files::createFolders(images);
    core::files::createFolders(MWUtilityClass::getVideoCacheFolderPath() + "/sub");
    touch(cache + "/cache_0_1.mp3", 100);
    touch(cache + "/storyCache.plist", 1000); // not an mp3
    touch(images + "/pic", 20);
    touch(images + "/7_banner", 4000);
    touch(MWUtilityClass::getVideoCacheFolderPath() + "/1_save.mp4", 3);
    // 100 for the mp3, 20 for the picture and 3 for the video make 123. The sizes differ enough to
    // show a wrong inclusion: the property list would give 1123, the banner 4123.
    EXPECT_EQ(MWUtilityClass::getCacheTotalCapacity(), 123.0);
}

} // namespace
