// The album's data against the local content server: the header and the paged stories with their caches,
// the combined and check-album actions, and failures that leave the caches as they were.
#include "app/catalogue/MWAlbumActions.h"

#include <gtest/gtest.h>

#include <climits>

#include "app/catalogue/CatalogueScreenTestSupport.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace album_actions_test {

using content_server::AlbumServant;
using content_server::LibraryAlbum;
using content_server::LibraryCatalogue;
using content_server::LibraryStory;

// Runs the album actions against the local server and judges each by the answers the delegate
// received, the number of requests sent and what MWDataManager holds afterwards. Most cases pass
// an action to run; where the answer must come before start returns, they set the delegate and
// call start themselves. Headers and story lists are cached by album and plan under
// "<album>_<plan>", so a case often loads something first and then shows that the same key sends
// nothing. Expected ids, names and totals mostly come from the library catalogue.
const LibraryCatalogue& library() {
    return LibraryCatalogue::shared();
}

class AlbumDataTest : public catalogue_screen_test::CatalogueServerTest {
protected:
    // Counts the requests on this path whatever command they carry, so header, story and lookup
    // requests add up together. Cases take the number before an action and compare the difference;
    // 0 means that a cache or the given values answered.
    static size_t calls() { return protocol().requestCount(content_server::ServerPaths::kWup); }
    // Unpacks the "req" record of the newest request on the path, and gives nothing when no
    // request came or it held no packet. The caller names the record type and has to ask before
    // another action sends a request of its own.
    template <typename Request> static std::optional<Request> lastRequest() {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        if (!received || !received->packet) return std::nullopt;
        return received->packet->getObjectAttr<Request>("req");
    }
    // The list action delivers the list itself, while the combined action delivers a dictionary
    // with it under "list"; both end up here as one type. Null means no data yet, or data without
    // a list. Errors are kept apart from the data, so after a failure this still returns the list
    // of the last success.
    std::shared_ptr<MWListInfo> lastList() const {
        if (delegate->datas.empty()) return nullptr;
        if (auto list = delegate->datas.back().as<MWListInfo>()) return list;
        auto dictionary = delegate->datas.back().as<MWCacheDictionary>();
        if (!dictionary || !dictionary->count("list")) return nullptr;
        return dictionary->at("list").as<MWListInfo>();
    }
    // Keeps one element for each entry in the same order, so an index here is also the story's
    // place in the list.
    static std::vector<std::shared_ptr<MWAStory>> storiesOf(const MWListInfo& list) {
        std::vector<std::shared_ptr<MWAStory>> out;
        for (const auto& entry : list.result())
            out.push_back(entry.as<MWAStory>());
        return out;
    }
    // The index counts from 0 and must be below the album's number of stories. Index 98 is the
    // last story of a first page of 99.
    static uint32_t storyIdAt(uint32_t album, size_t index) {
        return library().storiesOfAlbum(album)[index].id;
    }
};

TEST_F(AlbumDataTest, HeaderComesFromTheGivenPictureTheCacheOrTheServer) {
    const uint32_t album = LibraryCatalogue::kHundredAlbumID;
    // A picture and a name: answered inside start, nothing sent, nothing cached.
    auto given = std::make_shared<MWGetAlbumInfoAction>(album, 1, false, "http://pic/0", 3, "Named");
    // The delegate has to be set before start, because with both a picture and a name the answer
    // is delivered during that call.
    given->setActionDelegate(delegate);
    const size_t before = calls();
    given->start();
    ASSERT_EQ(delegate->datas.size(), 1u);
    auto header = delegate->datas[0].as<MWOneBookStoryListHeaderData>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->picurl, "http://pic/0");
    EXPECT_EQ(header->picVersion, 3);
    EXPECT_EQ(calls(), before);
    EXPECT_TRUE(MWDataManager::shareInstance()->oneBookHeaderDic().empty());

    // Without a name the server is asked, and the answer is cached under "<album>_<plan>".
    run(std::make_shared<MWGetAlbumInfoAction>(album, 1, false, "http://pic/0", 3, ""));
    auto request = lastRequest<SGetAlbumReq>();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->uID, album);
    EXPECT_EQ(request->sComm.uAgeplanID, 1u);
    EXPECT_EQ(request->sComm.uLC, 141u);
    EXPECT_EQ(request->sComm.uCount, 99u);
    header = delegate->datas.back().as<MWOneBookStoryListHeaderData>();
    ASSERT_TRUE(header);
    // The given picture is not used once the server is asked: name and picture both come from the
    // reply, so a header never mixes the two sources.
    EXPECT_EQ(header->name, library().album(album)->name);
    EXPECT_EQ(header->picurl,
              server().baseUrl() + "/images/lib/" + library().album(album)->pictureName + "/640");
    EXPECT_EQ(MWDataManager::shareInstance()->oneBookHeaderDic().count(std::to_string(album) + "_1"), 1u);

    // The same album and plan again: the cache answers; another plan is another entry.
    const size_t afterFirst = calls();
    // Picture and name are empty this time, so only the entry cached for plan 1 can answer. Plan
    // 99 below has no entry yet and costs one request.
    run(std::make_shared<MWGetAlbumInfoAction>(album, 1, false, "", 0, ""));
    EXPECT_EQ(calls(), afterFirst);
    run(std::make_shared<MWGetAlbumInfoAction>(album, 99, false, "", 0, ""));
    EXPECT_EQ(calls(), afterFirst + 1);
    EXPECT_EQ(MWDataManager::shareInstance()->oneBookHeaderDic().size(), 2u);
}

TEST_F(AlbumDataTest, PagesAppendToTheCacheWithOrderValuesAcrossTheAlbum) {
    const uint32_t album = LibraryCatalogue::kLargestAlbumID; // 300 stories
    run(std::make_shared<MWOneAlbumStoryAction>(album, 0, "Big", 1, false));
    auto list = lastList();
    ASSERT_TRUE(list);
    // The page holds 99 stories while countInNet is the total of the whole album, so a reader can
    // tell that 201 are still to come.
    ASSERT_EQ(list->result().size(), 99u);
    EXPECT_EQ(list->countInNet(), 300);
    EXPECT_EQ(lastRequest<SGetAlbumStorysReq>()->sComm.uLastID, 0u);

    // The next page is asked for by the id of the last story already held, not by a page number.
    // Here that is the story at index 98, and the server continues after it.
    const uint32_t last = storyIdAt(album, 98);
    run(std::make_shared<MWOneAlbumStoryAction>(album, last, "Big", 1, false));
    EXPECT_EQ(lastRequest<SGetAlbumStorysReq>()->sComm.uLastID, last);
    list = lastList();
    ASSERT_TRUE(list);
    const auto stories = storiesOf(*list);
    // The second answer is the whole cached list, 99 + 99 = 198 stories, and not just the new
    // page.
    ASSERT_EQ(stories.size(), 198u);
    for (size_t i = 0; i < stories.size(); ++i) {
        ASSERT_EQ(stories[i]->storyID(), storyIdAt(album, i));
        // Each story's order is its place in the album, not in its page.
        ASSERT_EQ(stories[i]->orderby(), static_cast<int64_t>(i)) << "story " << i;
        // The plan, the category name and the album are those the action was created with, put on
        // the stories of both pages.
        ASSERT_EQ(stories[i]->ageID(), 1u);
        ASSERT_EQ(stories[i]->categoryName(), "Big");
        ASSERT_EQ(stories[i]->albumid(), album);
    }

    // Reopening (lastID 0) shows every page loaded so far without a request.
    const size_t before = calls();
    run(std::make_shared<MWOneAlbumStoryAction>(album, 0, "Big", 1, false));
    EXPECT_EQ(calls(), before);
    // A lastID of 0 does not continue the album: 102 of the 300 stories are still missing, yet no
    // request goes out. Loading them takes the id of the last story held.
    EXPECT_EQ(lastList()->result().size(), 198u);
}

TEST_F(AlbumDataTest, AVideoAlbumMarksEveryStoryAsVideo) {
    // An audio album asked as a video album: the album's flag wins over the stories' own type.
    run(std::make_shared<MWOneAlbumStoryAction>(LibraryCatalogue::kHundredAlbumID, 0, "", 2, true));
    auto list = lastList();
    ASSERT_TRUE(list);
    for (const auto& story : storiesOf(*list)) {
        ASSERT_EQ(story->isVideo(), true);
    }
}

TEST_F(AlbumDataTest, CombinedActionAnswersInsideStartFromTheCacheAndTheGivenPicture) {
    const uint32_t album = LibraryCatalogue::kHundredAlbumID;
    // Only the stories need loading beforehand. The header half is covered by the picture and the
    // name handed to the combined action.
    run(std::make_shared<MWOneAlbumStoryAction>(album, 0, "Named", 1, false)); // fills the cache

    auto combined =
        std::make_shared<MWGetAlbumInfoAndStorysAction>(album, 1, 0, false, "http://pic/0", 2, "Named");
    combined->setActionDelegate(delegate);
    // Taken after the cache was filled, since that run has already given the delegate one answer.
    const size_t answers = delegate->answers();
    const size_t before = calls();
    combined->start();
    ASSERT_EQ(delegate->answers(), answers + 1) << "delivered before start returned";
    EXPECT_EQ(calls(), before);
    auto dictionary = delegate->datas.back().as<MWCacheDictionary>();
    ASSERT_TRUE(dictionary);
    EXPECT_TRUE(dictionary->at("header").as<MWOneBookStoryListHeaderData>());
    EXPECT_EQ(dictionary->at("list").as<MWListInfo>()->result().size(), 99u);
    // With both halves at hand the combined action holds no action for either of them once start
    // returns.
    EXPECT_FALSE(combined->listAction());
    EXPECT_FALSE(combined->headerAction());
}

TEST_F(AlbumDataTest, AFailedPartReportsOneErrorAndLeavesTheCachesAsTheyWere) {
    const uint32_t album = LibraryCatalogue::kLargestAlbumID;
    run(std::make_shared<MWOneAlbumStoryAction>(album, 0, "Big", 1, false));
    // A last id other than 0 forces a request for the second page. With 0 the cached first page
    // would answer and the fault would never be met.
    const uint32_t last = storyIdAt(album, 98);

    const AlbumServant::Fault faults[] = {AlbumServant::Fault::ErrorCode, AlbumServant::Fault::Garbage,
                                          AlbumServant::Fault::Drop, AlbumServant::Fault::WrongRecord};
    for (auto fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault));
        // Only the story command is made to fail. The header command keeps its normal handler, so
        // one half of the combined action can succeed while the other fails.
        protocol().handleWup("story", "getAlbumStorys", AlbumServant::failing(fault));
        const size_t errors = delegate->errors.size();
        const size_t datas = delegate->datas.size();
        run(std::make_shared<MWGetAlbumInfoAndStorysAction>(album, 1, last, false, "", 0, ""));
        // Let a header reply that might still come arrive: it must not make a second answer.
        core::RunLoop::main()->runUntilIdle();
        // Both counts are compared with those taken in this pass: one more error and no more data.
        // A header that arrived well is not delivered by itself when the stories failed.
        EXPECT_EQ(delegate->errors.size(), errors + 1);
        EXPECT_EQ(delegate->datas.size(), datas);
        // The failed second page must neither drop the first one nor change the total, so the
        // entry still reads 99 of 300 after each fault.
        auto cached = MWDataManager::shareInstance()->bookStoryDic().at(std::to_string(album) + "_1");
        EXPECT_EQ(cached.as<MWListInfo>()->result().size(), 99u);
        EXPECT_EQ(cached.as<MWListInfo>()->countInNet(), 300);
    }
}

TEST_F(AlbumDataTest, AnEmptyOrUnknownAlbumIsAnEmptySuccess) {
    run(std::make_shared<MWOneAlbumStoryAction>(424242, 0, "", 1, false));
    // Checked before the list, because an empty album has to be told from a failed request: the
    // first delivers a list without stories and a total of 0, the second an error.
    ASSERT_TRUE(delegate->errors.empty());
    auto list = lastList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->result().empty());
    EXPECT_EQ(list->countInNet(), 0);
}

TEST_F(AlbumDataTest, ServerTotalsBeyondTheSignedRangeAreCutToIt) {
    struct Case {
        uint32_t total;
        int32_t expected;
    };
    // The server's total is unsigned and countInNet is signed. Converted plainly, 0x80000000 would
    // come out as -2147483648 and 0xFFFFFFFF as -1; both have to stop at 2147483647 instead. The 3
    // shows that an ordinary total passes unchanged.
    const Case cases[] = {
        {0x7FFFFFFFu, INT32_MAX}, {0x80000000u, INT32_MAX}, {0xFFFFFFFFu, INT32_MAX}, {3, 3}};
    // Raised before each use, giving 900001 to 900004, so that no pass can be answered from a list
    // cached by an earlier one.
    uint32_t album = 900000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        const uint32_t total = c.total;
        // The total is captured by value, so the handler carries its own number however long it
        // stays registered.
        protocol().handleWup("story", "getAlbumStorys", [total](const UniPacket&) {
            auto answer = std::make_shared<SGetAlbumStorysResp>();
            answer->uTotal = total;
            return content_server::WupReply{0, "resp", answer}; // no story list at all
        });
        run(std::make_shared<MWOneAlbumStoryAction>(++album, 0, "", 1, false));
        auto list = lastList();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->result().empty());
        EXPECT_EQ(list->countInNet(), c.expected);
    }
}

TEST_F(AlbumDataTest, CheckAlbumLooksTheStoryUpOnlyWithoutAnAgePlan) {
    const LibraryStory& story = library().storiesOfAlbum(LibraryCatalogue::kHundredAlbumID)[7];
    const LibraryAlbum& album = *library().album(story.albumID);

    // Plan 0: the story is looked up, its album loaded under the all-ages plan; the action holds a name,
    // so the server's album name replaces it.
    auto check = std::make_shared<MWCheckAlbumInfoAction>(1, 0, 0, false, "", 0, "old name", story.id);
    // The album handed over is 1, which is not the story's. The id found by the lookup has to take
    // its place before any stories are loaded.
    run(check);
    ASSERT_TRUE(delegate->errors.empty()) << delegate->errors.back().message;
    EXPECT_EQ(check->albumID(), album.id);
    EXPECT_EQ(check->albumName(), album.name);
    auto cache = MWDataManager::shareInstance()->bookStoryDic();
    // Plan 0 is not used as a key. The list is kept under 99, where a later request for all ages
    // will find it.
    EXPECT_EQ(cache.count(std::to_string(album.id) + "_99"), 1u);
    auto list = lastList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->result().size(), 99u);

    // A story the server does not know: the album id given is used.
    auto unknown = std::make_shared<MWCheckAlbumInfoAction>(LibraryCatalogue::kLargestAlbumID, 0, 0, false,
                                                            "", 0, "", 999999);
    run(unknown);
    EXPECT_EQ(unknown->albumID(), LibraryCatalogue::kLargestAlbumID);

    // Plan 3: no lookup, the combined action runs under plan 3.
    const size_t compatibilityBefore = protocol().requestCount(content_server::ServerPaths::kWup);
    auto planned = std::make_shared<MWCheckAlbumInfoAction>(album.id, 3, 0, false, "", 0, "", story.id);
    // The stories cached under plan 99 do not serve plan 3, so both halves are requested anew.
    // That makes exactly two requests; a lookup would have made it three.
    run(planned);
    EXPECT_EQ(MWDataManager::shareInstance()->bookStoryDic().count(std::to_string(album.id) + "_3"), 1u);
    EXPECT_EQ(protocol().requestCount(content_server::ServerPaths::kWup), compatibilityBefore + 2)
        << "stories and header, no lookup";
}

} // namespace album_actions_test
