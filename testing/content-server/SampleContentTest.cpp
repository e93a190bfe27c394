// The sample data as data: every picture address the servants hand out answers a picture, the lists are
// long enough to fill their screens, and the names a child sees are Chinese. Generated once (tones) for
// the suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/core/Json.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/DiscoverServant.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/RadioServant.h"
#include "testing/content-server/SpokenStories.h"
#include "testing/content-server/StoryTexts.h"
#include "testing/support/TempDirTestSupport.h"

namespace content_server {
namespace {

namespace fs = std::filesystem;

// Server and catalogue are statics shared by the suite's tests, so a test that needs other data
// works on its own copy and leaves these as they are.
class SampleContentTest : public ContentServerSuite {
protected:
    static void SetUpTestSuite() {
        // The static set-up here hides the base class's one and googletest calls only this one, so
        // the base has to be called by name, and before data() is read.
        ContentServerSuite::SetUpTestSuite();
        std::ifstream in(data() / "catalogue.json");
        // With exceptions off, a missing or malformed file gives a discarded value here; the first
        // value() call on it then throws inside the test that makes it.
        catalogue = core::Json::parse(in, nullptr, false);
    }
    // Whether the address (this server's, any query dropped) names a PNG the server has.
    static bool answersPicture(const std::string& url) {
        // The closing slash belongs to the prefix: without it, port 80 would also match an address
        // on port 8080.
        const std::string base = server_->baseUrl() + "/";
        // rfind limited to position 0 is a "starts with" test, so another server's address is
        // refused even when it contains this one further on.
        if (url.rfind(base, 0) != 0) return false;
        std::string path = url.substr(base.size());
        // Without a query find() gives npos and substr keeps the whole path; "images/a.png?v=2"
        // becomes "images/a.png".
        path = path.substr(0, path.find('?'));
        // The file is read straight from the data folder, not over HTTP, so this proves that the
        // picture exists and not that a handler serves it.
        std::ifstream in(data() / path, std::ios::binary);
        char magic[8] = {};
        in.read(magic, sizeof magic);
        // The stream is tested after the read: a missing file, or one shorter than the eight
        // signature bytes, leaves it failed. Going by content and not by extension lets
        // extensionless names such as ".../180" count.
        return in && std::string(magic, 8) == "\x89PNG\r\n\x1a\n";
    }
    // The Chinese characters' UTF-8 bytes all lie above the ASCII range, so they cannot match by
    // accident. Digits and punctuation pass, and an empty text has no letter either.
    static bool hasLatinLetter(const std::string& text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    }

    static inline core::Json catalogue;
};

TEST_F(SampleContentTest, EveryContestPictureAddressAnswersAPicture) {
    ContestCatalogue contests(1500000000, server_->baseUrl() + "/audio/1001.mp3", server_->baseUrl());
    std::vector<std::string> urls;
    for (const auto& c : contests.contests())
        urls.push_back(c["pic"]);
    for (int32_t contest : {ContestCatalogue::kRunningContest, ContestCatalogue::kEndedContest,
                            ContestCatalogue::kUpcomingContest}) {
        for (const auto& e : contests.rankedEntries(contest, 1)) {
            // These two fields hold an address that stops just before the size, and the reader
            // appends the size it wants; the test does the same with one size for each field.
            urls.push_back(e["picurl"].get<std::string>() + "180");
            urls.push_back(e["zoompicurl"].get<std::string>() + "640");
        }
    }
    const auto users = contests.classItems(ContestCatalogue::kUserClass);
    // An assertion and not an expectation, since the loop below dereferences the result.
    ASSERT_TRUE(users);
    for (const auto& u : *users) {
        urls.push_back(u["figure"]);
        // A photo is either a plain address or an object that carries it under "url"; both forms
        // occur in the same field.
        for (const auto& p : u["photos"])
            urls.push_back(p.is_string() ? p.get<std::string>() : p["url"].get<std::string>());
    }
    for (const auto& c : contests.rankClasses(0))
        urls.push_back(c["pic"]);
    for (int64_t type : {2, 3})
        for (const auto& b : contests.businessItems(type))
            urls.push_back(b["img"]);
    // Expectations go on after a failure, so one run names every broken address at once.
    for (const auto& url : urls)
        EXPECT_TRUE(answersPicture(url)) << url;
}

TEST_F(SampleContentTest, HomeRadioCourseAndAccountPicturesAreThere) {
    std::vector<std::string> paths = {"images/avatar-7.png", "images/radio_900.png"};
    // The list's radios have consecutive ids, so the first id and the count give every picture
    // name.
    for (uint32_t i = 0; i < RadioServant::kListRadioCount; ++i)
        paths.push_back("images/radio_" + std::to_string(RadioServant::kFirstListRadioID + i) + ".png");
    for (int n = 1; n <= 5; ++n)
        paths.push_back("images/home/banner_" + std::to_string(n) + ".png");
    paths.push_back("images/home/entry_106/302");
    // A list absent from the catalogue falls back to an empty array and adds no paths.
    for (const auto& c : catalogue.value("courses", core::Json::array()))
        paths.push_back(c["picture"]);
    for (const auto& s : catalogue.value("specialists", core::Json::array()))
        paths.push_back(s["picture"]);
    // This is the copy of the story's cover that SampleData queues under images/lib for the
    // library's screens, not the "picture" named in the story's record.
    for (const auto& s : catalogue.value("stories", core::Json::array()))
        paths.push_back("images/lib/story_" + std::to_string(s["id"].get<int>()) + "/180");
    // The paths are relative, so the base address is put in front for answersPicture to strip
    // again.
    for (const auto& path : paths)
        EXPECT_TRUE(answersPicture(server_->baseUrl() + "/" + path)) << path;
}

TEST_F(SampleContentTest, ListsAreLongEnoughToFillTheirScreens) {
    // No audio address is needed here because only the sizes of the lists are looked at.
    ContestCatalogue contests(1500000000, "", server_->baseUrl());
    EXPECT_GE(contests.rankedEntries(ContestCatalogue::kRunningContest, 2).size(), 50u);
    EXPECT_GE(contests.classItems(ContestCatalogue::kUserClass)->size(), 50u);
    std::set<std::string> names;
    // The set swallows duplicates, so its size equals kAuthors only when every author has a name
    // of their own.
    for (int32_t i = 0; i < ContestCatalogue::kAuthors; ++i)
        names.insert(ContestCatalogue::authorName(i));
    EXPECT_EQ(names.size(), static_cast<size_t>(ContestCatalogue::kAuthors)); // no two children alike
    EXPECT_GE(catalogue.value("courses", core::Json::array()).size(), 10u);
}

TEST_F(SampleContentTest, TheRadioDayHasAColumnOnAirAtEveryTime) {
    // The times are seconds of the day and include both ends: 0, and 86400, which is already the
    // next midnight. 12 * 3600 = 43200 is noon.
    for (uint32_t at : {0u, 600u, 5000u, 12u * 3600, 23u * 3600, 86000u, 86400u}) {
        const auto day = RadioServant::daySchedule(at);
        // front() and back() on an empty day would be undefined, so the test stops here if there
        // are no columns.
        ASSERT_FALSE(day.empty()) << at;
        EXPECT_EQ(day.front().uBegin, 0u) << at;
        EXPECT_EQ(day.back().uEnd, 86400u) << at;
        std::set<uint32_t> ids;
        for (size_t i = 0; i < day.size(); ++i) {
            EXPECT_LT(day[i].uBegin, day[i].uEnd) << at << " column " << i;
            // No column lasts over two hours, so a full day has at least 86400 / 7200 = 12 of
            // them.
            EXPECT_LE(day[i].uEnd - day[i].uBegin, 7200u) << at << " column " << i;
            // Together with the checks of the first begin and the last end, this proves that the
            // columns cover the day with neither gap nor overlap.
            if (i > 0) EXPECT_EQ(day[i].uBegin, day[i - 1].uEnd) << at << " column " << i;
            EXPECT_FALSE(hasLatinLetter(day[i].strName)) << day[i].strName;
            ids.insert(day[i].uID);
        }
        EXPECT_EQ(ids.size(), day.size()) << at;
        // The on-air column has to be in the schedule whatever time it was made for, since its id
        // is a constant that does not depend on the time.
        EXPECT_TRUE(ids.count(RadioServant::kOnAirColumn)) << at;
    }
}

TEST_F(SampleContentTest, NamesAChildSeesAreChinese) {
    std::vector<std::string> names;
    ContestCatalogue contests(1500000000, "", server_->baseUrl());
    for (const auto& c : contests.contests()) {
        names.push_back(c["name"]);
        names.push_back(c["desc"]);
        for (const auto& t : c["title"])
            names.push_back(t);
    }
    for (const auto& e : contests.rankedEntries(ContestCatalogue::kRunningContest, 1)) {
        names.push_back(e["name"]);
        names.push_back(e["intro"]);
        names.push_back(e["user"]["name"]);
    }
    for (const auto& c : contests.rankClasses(0))
        names.push_back(c["name"]);
    for (int64_t type : {2, 3})
        for (const auto& b : contests.businessItems(type)) {
            names.push_back(b["title"]);
            names.push_back(b["desc"]);
        }
    // A record without a name or an intro contributes an empty text, which passes, so lists of
    // different shapes can share this loop.
    for (const char* list : {"courses", "specialists", "categories", "albums", "stories"})
        for (const auto& record : catalogue.value(list, core::Json::array())) {
            names.push_back(record.value("name", ""));
            names.push_back(record.value("intro", ""));
        }
    for (uint32_t i = 0; i < DiscoverServant::kStoryCount; ++i)
        names.push_back(DiscoverServant::storyName(DiscoverServant::kFirstStoryID + i));
    for (const auto& w : DiscoverServant::hotWords())
        names.push_back(w);
    for (const auto& c : RadioServant::daySchedule(12 * 3600))
        names.push_back(c.strName);
    for (const auto& name : names)
        EXPECT_FALSE(hasLatinLetter(name)) << name;
}

TEST_F(SampleContentTest, DiscoveryPoolStoriesAreTheLibrarysStoriesOfTheirTexts) {
    const auto& library = LibraryCatalogue::shared();
    const std::string base = server_->baseUrl() + "/";
    // A sample catalogue with every text spoken, as the program's server has it.
    core::Json spoken = catalogue;
    // The suite's own data is made with tones, so the spoken records are invented here, in a copy
    // of the catalogue, and replace whatever was under that key.
    spoken["spoken"] = core::Json::array();
    const auto texts = StoryTexts::all();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Text i is read by the story with the first spoken id plus i; makeStoryVideos in
        // SampleData relies on the same rule in reverse.
        const uint32_t id = SpokenStories::kFirstSpokenStory + static_cast<uint32_t>(i);
        // Durations differ from text to text (60 for text 0, 63 for text 3), so equal durations
        // further down show that two stories read the same text.
        spoken["spoken"].push_back({{"id", id},
                                    {"name", texts[i].title},
                                    {"audio", "audio/" + std::to_string(id) + ".mp3"},
                                    {"lrc", "lrc/" + std::to_string(id) + "_V1.lrc"},
                                    {"lrcVer", 1},
                                    {"duration", 60 + i},
                                    {"size", 1000 + i}});
    }
    // The library's first audio story of each text: what its category shows.
    std::map<uint32_t, const LibraryStory*> byText;
    // emplace keeps the entry already there, so each text stays with its first audio story, and
    // later ones of the same text are ignored.
    for (const auto& s : library.stories())
        if (s.type == 0) byText.emplace(s.textIndex, &s);

    // The pool is cut into albums of ten stories, so the number of albums follows from the number
    // of stories.
    ASSERT_EQ(library.poolAlbums().size(), DiscoverServant::kStoryCount / 10);
    for (const auto& album : library.poolAlbums()) {
        // Addresses are compared, not contents: the lookup by id has to find this very album and
        // not another one with the same id.
        EXPECT_EQ(library.album(album.id), &album);
        EXPECT_EQ(library.storiesOfAlbum(album.id).size(), 10u) << album.id;
        EXPECT_TRUE(answersPicture(base + "images/lib/" + album.pictureName + "/180")) << album.pictureName;
    }
    for (uint32_t i = 0; i < DiscoverServant::kStoryCount; ++i) {
        const uint32_t id = DiscoverServant::kFirstStoryID + i;
        const LibraryStory* story = library.story(id);
        ASSERT_TRUE(story) << id;
        const SStory wire = LibraryCatalogue::wireStory(*story, base, spoken);
        // Video stories are checked for their album only; the lyrics and audio comparisons below
        // are for the audio stories.
        if (story->type == 1) {
            EXPECT_EQ(story->albumID, DiscoverServant::kVideoAlbumID);
            continue;
        }
        // The lyrics are dereferenced next, so their absence has to end the test.
        ASSERT_TRUE(wire.sLrc) << id << " reads a spoken text with its lyrics";
        EXPECT_EQ(wire.sLrc->strUrl, base + "lrc/" +
                                         std::to_string(SpokenStories::kFirstSpokenStory + story->textIndex) +
                                         "_V1.lrc");
        const auto same = byText.find(story->textIndex);
        // A text that no audio story of the library reads has no counterpart to compare with.
        if (same == byText.end()) continue;
        const SStory other = LibraryCatalogue::wireStory(*same->second, base, spoken);
        EXPECT_EQ(wire.uSeconds, other.uSeconds) << id << " lasts as long as " << same->second->id;
        EXPECT_EQ((*wire.vecRes)[0].strUrl, (*other.vecRes)[0].strUrl) << id;
        EXPECT_EQ(wire.strAnnouncer, other.strAnnouncer) << id;
    }
}

TEST(CoverBatchTest, ASecondRunTakesEveryPictureFromTheCacheAndMakesTheCopies) {
    testing_support::TempDir dir;
    const std::string cache = (dir.path() / "cache").string();
    auto jobs = [&](const std::string& folder) {
        // The folder must exist before the batch runs: a missing one makes its job fail, as the
        // next test shows.
        fs::create_directories(dir.path() / folder);
        std::vector<CoverArt::Job> list;
        for (uint32_t id = 1; id <= 4; ++id) {
            const std::string path = (dir.path() / folder / (std::to_string(id) + ".png")).string();
            list.push_back({path, 48, 48, id, "龟兔赛跑", CoverArt::Style::Cover, {path + ".copy"}});
        }
        list.push_back({(dir.path() / folder / "title.png").string(),
                        48,
                        48,
                        1,
                        "小马过河",
                        CoverArt::Style::Cover,
                        {}}); // same id, another title: another picture
        return list;
    };
    // A file that cannot be opened reads as an empty text, which is why the comparison below first
    // asserts that the drawn picture is not empty.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    CoverArt::Batch first(cache, 2);
    for (auto& job : jobs("a"))
        first.add(job);
    ASSERT_TRUE(first.run().ok());
    // Five jobs count as five pictures; the four copies are not counted.
    EXPECT_EQ(first.drawn(), 5u);
    EXPECT_EQ(first.cached(), 0u);

    CoverArt::Batch second(cache, 2);
    // Ids, titles, sizes and style are those of the first batch and only the folder differs, so
    // the target path must play no part in what the cache matches on.
    for (auto& job : jobs("b"))
        second.add(job);
    ASSERT_TRUE(second.run().ok());
    EXPECT_EQ(second.drawn(), 0u);
    EXPECT_EQ(second.cached(), 5u);
    for (const auto& job : jobs("b")) {
        const std::string drawn = read((dir.path() / "a" / fs::path(job.path).filename()).string());
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(read(job.path), drawn) << job.path;
        for (const auto& copy : job.copies)
            EXPECT_EQ(read(copy), drawn) << copy;
    }
    // Both pictures have id 1 and the same size and style. Were the title left out of the cache's
    // matching, the second run would give title.png the tortoise and hare cover.
    EXPECT_NE(read((dir.path() / "b" / "title.png").string()), read((dir.path() / "b" / "1.png").string()));
}

TEST(CoverBatchTest, AnUnwritablePathFailsTheRunButTheOtherJobsAreDone) {
    testing_support::TempDir dir;
    // An empty cache folder stands for no cache, so both pictures have to be drawn.
    CoverArt::Batch batch({}, 2);
    const std::string good = (dir.path() / "good.png").string();
    batch.add(
        {(dir.path() / "missing-folder" / "bad.png").string(), 32, 32, 1, "月", CoverArt::Style::Avatar, {}});
    batch.add({good, 32, 32, 2, "星", CoverArt::Style::Avatar, {}});
    EXPECT_FALSE(batch.run().ok());
    EXPECT_TRUE(fs::exists(good));
    // run() empties the batch even when a job failed, so the failed job is not tried again by a
    // later run.
    EXPECT_EQ(batch.size(), 0u);
}

// An album's name reads as a name: no album doubles the first word of its topic ("经典经典儿歌").
TEST_F(SampleContentTest, NoAlbumNameRepeatsTheWordItsTopicBeginsWith) {
    std::set<std::string> names;
    for (const auto& album : LibraryCatalogue::shared().albums()) {
        for (const char* word : {"经典", "睡前", "精选", "新编"}) {
            const std::string twice = std::string(word) + word;
            // rfind at position 0 returns 0 only when the name starts with the doubled word; the
            // same word later in the name is allowed.
            EXPECT_NE(album.name.rfind(twice, 0), 0u) << album.name;
        }
        // The category id is part of the entry, so two categories may each have an album of the
        // same name, but one category may not have two.
        names.insert(album.name + "/" + std::to_string(album.categoryID));
    }
    EXPECT_EQ(names.size(), LibraryCatalogue::shared().albums().size())
        << "names stay distinct in a category";
}

} // namespace
} // namespace content_server
