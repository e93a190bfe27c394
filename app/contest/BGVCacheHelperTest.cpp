// The contest cache over the store: shared records, ordered reads, keys, the memory copy, value snapshots of
// queued writes, orphan cleaning, and what survives a new launch.
#include <gtest/gtest.h>

#include "app/contest/BGVCacheEntries.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/BGVCacheModel.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "platform/core/Files.h"

#include <atomic>
#include <functional>
#include <thread>

namespace {

std::shared_ptr<MWGVMetaData> entry(int32_t id, std::string summary = "") {
    auto e = std::make_shared<MWGVMetaData>();
    e->recordID = id;
    e->recordName = "n" + std::to_string(id);
    e->babyGender = 2;
    e->perPraiseCount = 150001;
    e->gamePraise = 4000000000u;
    e->creatTime = 4000000001u;
    e->picUrl = "p" + std::to_string(id);
    e->gameID = 101;
    e->userPhotos = {"a", "b"};
    if (!summary.empty()) e->summary = summary;
    return e;
}

std::shared_ptr<MWGVData> page(std::initializer_list<int32_t> ids, uint32_t stamp = 1) {
    auto p = std::make_shared<MWGVData>();
    p->stamp = stamp;
    p->total = static_cast<uint32_t>(ids.size());
    for (int32_t id : ids)
        p->itemList.push_back(entry(id));
    return p;
}

std::vector<int32_t> idsOf(const std::shared_ptr<MWGVData>& p) {
    std::vector<int32_t> ids;
    for (const auto& e : p->itemList)
        ids.push_back(e->recordID);
    return ids;
}

std::shared_ptr<MWRankClassMetaData> rankClass(int32_t id, std::initializer_list<int32_t> children) {
    auto c = std::make_shared<MWRankClassMetaData>();
    c->baseID = id;
    c->title = "class" + std::to_string(id);
    c->type = 3;
    c->ctype = 1;
    for (int32_t child : children)
        c->storyChildren.push_back(entry(child));
    return c;
}

size_t countOf(const char* entity) {
    store::FetchRequest request(entity);
    auto n = BGVCDRecord::contextForCurrentThread()->count(request);
    return n ? n.value() : 0;
}

class BGVCacheHelperTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        BGVCacheHelper::forgetMemoryCopy();
    }
    void TearDown() override {
        BGVCacheHelper::forgetMemoryCopy();
        MWStoreTestHome::TearDown();
    }
    // Waits for every write queued so far.
    void drain() {
        onWorkQueue([] {});
    }
    // A new launch: the stores and the memory copy start over.
    void relaunch() {
        drain();
        MWSingleOperationQueue::destoryQueue();
        GWStore::resetRegistry();
        reopen();
        GWStore::init();
        BGVCacheHelper::forgetMemoryCopy();
    }
};

TEST(BGVCacheTextsTest, IdAndTitleTexts) {
    EXPECT_EQ(stringFromIds({}), "");
    EXPECT_EQ(stringFromIds({812, 77, 5120}), "812/77/5120");
    EXPECT_EQ(idsFromString(std::nullopt), std::vector<int64_t>{});
    EXPECT_EQ(idsFromString(std::string("")), std::vector<int64_t>{0});
    EXPECT_EQ(idsFromString(std::string("30/10/x/20")), (std::vector<int64_t>{30, 10, 0, 20}));
    EXPECT_EQ(stringFromStringArray(std::nullopt), "");
    EXPECT_EQ(stringFromStringArray(std::vector<std::string>{"A", "B", "A"}), "A/B/A");
    EXPECT_EQ(stringArrayFromString(""), std::vector<std::string>{""});
    EXPECT_EQ(stringArrayFromString("a/b"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BGVCacheHelperTest, RankClassesShareRecordsAndKeepTheirOrderAcrossALaunch) {
    auto list = std::make_shared<MWGVData>();
    list->stamp = 9;
    list->total = 2;
    list->classList = {rankClass(1, {5, 9}), rankClass(2, {9, 7})};
    BGVCacheHelper::setRankList(list);
    // The memory copy is the new list at once.
    EXPECT_EQ(BGVCacheHelper::getRankList(), list);
    relaunch();

    EXPECT_EQ(countOf("BGVCDRecord"), 3u);
    auto read = BGVCacheHelper::getRankList();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stamp, 9u);
    ASSERT_EQ(read->classList.size(), 2u);
    std::vector<std::vector<int32_t>> children;
    for (const auto& c : read->classList) {
        std::vector<int32_t> ids;
        for (const auto& e : c->storyChildren)
            ids.push_back(e->recordID);
        children.push_back(ids);
    }
    EXPECT_EQ(read->classList[0]->baseID, 1);
    EXPECT_EQ(read->classList[1]->title, "class2");
    EXPECT_EQ(children, (std::vector<std::vector<int32_t>>{{5, 9}, {9, 7}}));
    // The memory copy is kept after the first read.
    EXPECT_EQ(BGVCacheHelper::getRankList(), read);
}

TEST_F(BGVCacheHelperTest, PagesAreKeyedByIdAndTypeAndReadInTheirOrder) {
    BGVCacheHelper::setMatchData(page({30, 10, 20}, 5), 42, 2);
    BGVCacheHelper::setMatchData(page({1}), 42, 3);
    BGVCacheHelper::setRankData(page({8, 6}), 42);
    drain();
    auto p = BGVCacheHelper::getMatchDataByID(42, 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(idsOf(p), (std::vector<int32_t>{30, 10, 20}));
    EXPECT_EQ(p->stamp, 5u);
    EXPECT_FALSE(p->isNeedRequest);
    EXPECT_EQ(idsOf(BGVCacheHelper::getMatchDataByID(42, 3)), std::vector<int32_t>{1});
    EXPECT_EQ(idsOf(BGVCacheHelper::getRankDataByID(42)), (std::vector<int32_t>{8, 6}));
    EXPECT_EQ(idsOf(BGVCacheHelper::getMatchDataByID(42, 0)), (std::vector<int32_t>{8, 6}));
    EXPECT_FALSE(BGVCacheHelper::getMatchDataByID(42, 1));

    // An entry read back keeps what was written, not the contest id; wide counters survive.
    const auto& e = std::dynamic_pointer_cast<MWGVMetaData>(p->itemList[0]);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->babyGender, 2);
    EXPECT_EQ(e->perPraiseCount, 150001);
    EXPECT_EQ(e->gamePraise, 4000000000u);
    EXPECT_EQ(e->creatTime, 4000000001u);
    EXPECT_EQ(e->picUrl, "p30");
    EXPECT_EQ(e->userPhotos, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(e->gameID, 0);
    EXPECT_TRUE(e->isActivity);
}

// One record shared by pages and classes: a write that changes it shows in every owner that links it,
// each in its own order, the owner written last included.
TEST_F(BGVCacheHelperTest, AChangedEntryShowsInEveryOwnerThatLinksIt) {
    BGVCacheHelper::setMatchData(page({1, 2, 3}), 5, 1);
    BGVCacheHelper::setMatchData(page({2, 1}), 5, 2);
    auto classes = std::make_shared<MWGVData>();
    classes->classList = {rankClass(7, {3, 2})};
    BGVCacheHelper::setRankList(classes);
    auto newer = page({4, 2});
    newer->itemList[1]->perPlayCount = 77;
    newer->itemList[1]->recordName = "renamed";
    BGVCacheHelper::setMatchData(newer, 6, 1);
    relaunch();

    auto played = [](const std::shared_ptr<MWGVData>& p) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& e : p->itemList)
            out.emplace_back(e->recordID, e->perPlayCount);
        return out;
    };
    using Plays = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(played(BGVCacheHelper::getMatchDataByID(5, 1)), (Plays{{1, 0}, {2, 77}, {3, 0}}));
    EXPECT_EQ(played(BGVCacheHelper::getMatchDataByID(5, 2)), (Plays{{2, 77}, {1, 0}}));
    EXPECT_EQ(played(BGVCacheHelper::getMatchDataByID(6, 1)), (Plays{{4, 0}, {2, 77}}));
    EXPECT_EQ(BGVCacheHelper::getMatchDataByID(5, 2)->itemList[0]->recordName, "renamed");
    auto read = BGVCacheHelper::getRankList();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->classList.size(), 1u);
    const auto& children = read->classList[0]->storyChildren;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1]->recordID, 2);
    EXPECT_EQ(children[1]->perPlayCount, 77);
    EXPECT_EQ(countOf("BGVCDRecord"), 4u);
}

// A record written again takes each field of the new entry, whatever the field held: a text taken away, a
// text or photo changed in place, photos added or all taken away. Another page that links the record reads
// it back from the record itself.
TEST_F(BGVCacheHelperTest, ARecordWrittenAgainTakesEveryChangedField) {
    struct Case {
        const char* what;
        std::function<void(MWGVMetaData&)> change;
        std::function<void(const MWGVMetaData&)> check;
    };
    const std::vector<Case> cases = {
        {"a text taken away", [](MWGVMetaData& e) { e.recordName.reset(); },
         [](const MWGVMetaData& e) { EXPECT_EQ(e.recordName, std::nullopt); }},
        {"a text given", [](MWGVMetaData& e) { e.author = "writer"; },
         [](const MWGVMetaData& e) { EXPECT_EQ(e.author, "writer"); }},
        {"a text changed, another one empty",
         [](MWGVMetaData& e) {
             e.picUrl = "q2";
             e.shareURL = "";
         },
         [](const MWGVMetaData& e) {
             EXPECT_EQ(e.picUrl, "q2");
             EXPECT_EQ(e.shareURL, "");
             EXPECT_EQ(e.recordName, "n2");
         }},
        {"a photo changed in place",
         [](MWGVMetaData& e) {
             e.userPhotos = {"a", "c"};
         },
         [](const MWGVMetaData& e) {
             EXPECT_EQ(e.userPhotos, (std::vector<std::string>{"a", "c"}));
         }},
        {"a photo added", [](MWGVMetaData& e) { e.userPhotos.push_back("c"); },
         [](const MWGVMetaData& e) {
             EXPECT_EQ(e.userPhotos, (std::vector<std::string>{"a", "b", "c"}));
         }},
        {"every photo taken away", [](MWGVMetaData& e) { e.userPhotos.clear(); },
         [](const MWGVMetaData& e) { EXPECT_TRUE(e.userPhotos.empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BGVCacheHelper::setMatchData(page({1, 2}), 5, 1);
        auto newer = page({2});
        c.change(static_cast<MWGVMetaData&>(*newer->itemList[0]));
        BGVCacheHelper::setMatchData(newer, 6, 1);
        drain();
        for (auto id : {5, 6}) {
            auto read = BGVCacheHelper::getMatchDataByID(id, 1);
            ASSERT_TRUE(read);
            auto e = std::dynamic_pointer_cast<MWGVMetaData>(read->itemList.back());
            ASSERT_TRUE(e);
            ASSERT_EQ(e->recordID, 2);
            c.check(*e);
        }
    }
}

// A file written before pages kept their entries in one value (or one whose value is damaged) still reads:
// the entries come from the linked records in the page's order, and the next write puts the value back.
TEST_F(BGVCacheHelperTest, APageWithoutItsEntriesValueReadsItsLinkedRecords) {
    const std::vector<std::pair<const char*, store::Value>> cases = {
        {"no value", store::Value()},
        {"another version", store::Value(store::Bytes{9, 0, 0, 0, 0})},
        {"cut short", store::Value(store::Bytes{1, 3, 0, 0, 0, 30, 0})},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        BGVCacheHelper::setMatchData(page({30, 10, 20}, 4), 42, 2);
        drain();
        onWorkQueue([value = value] {
            store::FetchRequest request("BGVCDRank");
            auto context = BGVCDRecord::contextForCurrentThread();
            auto pages = context->execute(request);
            ASSERT_TRUE(pages);
            for (const auto& p : pages.value())
                p->setValue("entries", value);
            ASSERT_TRUE(context->save().ok());
        });
        auto read = BGVCacheHelper::getMatchDataByID(42, 2);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->stamp, 4u);
        EXPECT_EQ(idsOf(read), (std::vector<int32_t>{30, 10, 20}));
        EXPECT_EQ(read->itemList[0]->picUrl, "p30");
        EXPECT_EQ(std::dynamic_pointer_cast<MWGVMetaData>(read->itemList[0])->userPhotos,
                  (std::vector<std::string>{"a", "b"}));
    }
}

TEST(BGVCacheEntriesTest, EntriesComeBackAsWrittenAndDamagedValuesAreRefused) {
    MWGVMetaData full;
    full.recordID = -5;
    full.recordName = "名字";
    full.duration = 61;
    full.audioUrl = "a";
    full.picUrl = "";
    full.author = "au";
    full.authorID = 3;
    full.babyAge = 94608000;
    full.babyGender = 2;
    full.perPraiseCount = -1;
    full.creatTime = 4000000001u;
    full.gamePraise = 4000000000u;
    full.sharecount = 9;
    full.shareURL = "s";
    full.commentNum = 4;
    full.userPhotos = {"x", "", "y"};
    full.onLineDate = 4000000002u;
    full.summary = "sum";
    full.gameID = 101; // not kept
    full.isActivity = false;
    MWGVMetaData empty;
    const store::Bytes bytes = encodeCacheEntries({&full, &empty});
    auto back = decodeCacheEntries(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    const auto& e = *(*back)[0];
    EXPECT_EQ(e.recordID, -5);
    EXPECT_EQ(e.recordName, "名字");
    EXPECT_EQ(e.picUrl, "");
    EXPECT_EQ(e.iconPicUrl, std::nullopt);
    EXPECT_EQ(e.babyAge, 94608000);
    EXPECT_EQ(e.perPraiseCount, -1);
    EXPECT_EQ(e.creatTime, 4000000001u);
    EXPECT_EQ(e.gamePraise, 4000000000u);
    EXPECT_EQ(e.userPhotos, (std::vector<std::string>{"x", "", "y"}));
    EXPECT_EQ(e.onLineDate, 4000000002u);
    EXPECT_EQ(e.summary, "sum");
    EXPECT_EQ(e.gameID, 0);
    EXPECT_TRUE(e.isActivity);
    EXPECT_EQ((*back)[1]->recordName, std::nullopt);
    EXPECT_TRUE((*back)[1]->userPhotos.empty());
    ASSERT_TRUE(decodeCacheEntries(encodeCacheEntries({})));
    EXPECT_TRUE(decodeCacheEntries(encodeCacheEntries({}))->empty());

    // Every cut of the value, a stray byte after it, another version, and counts it cannot hold.
    for (size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(decodeCacheEntries(store::Bytes(bytes.begin(), bytes.begin() + long(size)))) << size;
    auto longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decodeCacheEntries(longer));
    auto otherVersion = bytes;
    otherVersion[0] = 2;
    EXPECT_FALSE(decodeCacheEntries(otherVersion));
    auto hugeCount = bytes;
    hugeCount[1] = hugeCount[2] = hugeCount[3] = hugeCount[4] = 0xff;
    EXPECT_FALSE(decodeCacheEntries(hugeCount));
    auto badPresence = encodeCacheEntries({&empty});
    badPresence[1 + 4 + 4] = 2; // recordName's presence byte
    EXPECT_FALSE(decodeCacheEntries(badPresence));
}

TEST(BGVCacheEntriesTest, TheValueHoldsItsFieldsInTheirFixedOrderAndWidths) {
    // Files written earlier keep reading: the layout is fixed, byte for byte.
    MWGVMetaData e;
    e.recordID = 0x01020304;
    e.recordName = "ab";
    e.duration = -2;
    e.userPhotos = {"p"};
    e.onLineDate = 0xa0b0c0d0u;
    e.summary = "";
    const std::vector<uint8_t> want = {
        1,    1,    0,    0,    0,           // version 1, one entry
        4,    3,    2,    1,                 // recordID, little-endian
        1,    2,    0,    0,    0, 'a', 'b', // recordName: present, its length, its bytes
        0xfe, 0xff, 0xff, 0xff,              // duration -2
        0,    0,    0,    0,    0, 0,        // audioUrl ... author absent
        0,    0,    0,    0,                 // authorID
        0,    0,                             // userName, babyName absent
        0,    0,    0,    0,    0, 0,   0,   0, 0,   0, 0, 0, 0, 0, 0, 0,
        0,    0,    0,    0,    0, 0,   0,   0,                           // babyAge ... verifyType
        0,                                                                // reviewNote absent
        0,    0,    0,    0,    0, 0,   0,   0, 0,   0, 0, 0, 0, 0, 0, 0, // creatTime ... sharecount
        0,                                                                // shareURL absent
        0,    0,    0,    0,                                              // commentNum
        0,    0,                                                          // userDistrict, userFigure absent
        1,    0,    0,    0,    1, 0,   0,   0, 'p',                      // one photo of one byte
        0xd0, 0xc0, 0xb0, 0xa0,                                           // onLineDate
        1,    0,    0,    0,    0,                                        // summary: present and empty
    };
    EXPECT_EQ(encodeCacheEntries({&e}), want);
}

TEST_F(BGVCacheHelperTest, AnEmptySummaryKeepsTheStoredOne) {
    auto first = std::make_shared<MWGVData>();
    first->itemList = {entry(3, "kept")};
    BGVCacheHelper::setMatchData(first, 1, 1);
    BGVCacheHelper::setMatchData(page({3}), 1, 2);
    drain();
    auto e = std::dynamic_pointer_cast<MWGVMetaData>(BGVCacheHelper::getMatchDataByID(1, 2)->itemList[0]);
    EXPECT_EQ(e->summary, "kept");
}

// The work queue keeps the records it wrote for its next writes; what another context saved in between
// (here the main thread: a record deleted, another given a summary and a new count) is what the next write
// builds on: the deleted record is made again, once, and the empty summary keeps the main thread's one.
TEST_F(BGVCacheHelperTest, AWriteSeesWhatAnotherContextSavedSinceTheLastWrite) {
    BGVCacheHelper::setMatchData(page({1, 2}), 5, 1);
    drain();
    auto main = BGVCDRecord::contextForCurrentThread();
    auto record = [&](int32_t id) {
        store::FetchRequest request("BGVCDRecord");
        request.predicate = store::Key("recordID") == id;
        auto found = main->execute(request);
        return found && found.value().size() == 1 ? found.value()[0] : nullptr;
    };
    ASSERT_TRUE(record(1) && record(2));
    main->deleteObject(record(2));
    record(1)->setValue("summary", "from the main thread");
    record(1)->setValue("perPlayCount", 9);
    ASSERT_TRUE(main->save());

    BGVCacheHelper::setMatchData(page({1, 2}, 2), 5, 1);
    drain();
    EXPECT_EQ(countOf("BGVCDRecord"), 2u);
    ASSERT_TRUE(record(2));
    EXPECT_EQ(record(2)->string("recordName"), "n2");
    EXPECT_EQ(record(1)->string("summary"), "from the main thread");
    EXPECT_EQ(record(1)->integer("perPlayCount"), 0); // the entry's count
    auto read = BGVCacheHelper::getMatchDataByID(5, 1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stamp, 2u);
    ASSERT_EQ(idsOf(read), (std::vector<int32_t>{1, 2}));
    auto first = std::dynamic_pointer_cast<MWGVMetaData>(read->itemList[0]);
    EXPECT_EQ(first->summary, "from the main thread");
    EXPECT_EQ(first->perPlayCount, 0);
}

// Two writes of the same page in one batch and in two batches: the second one's values are what is stored,
// in the record and in the page, with one record per id.
TEST_F(BGVCacheHelperTest, TheLaterOfTwoWritesOfARecordIsWhatIsStored) {
    for (bool oneBatch : {true, false}) {
        SCOPED_TRACE(oneBatch ? "one batch" : "two batches");
        ASSERT_TRUE(BGVCacheHelper::clearCache());
        auto first = page({1, 2});
        first->itemList[1]->perPraiseCount = 10;
        first->itemList[1]->recordName = "first";
        BGVCacheHelper::setMatchData(first, 3, 1);
        if (!oneBatch) drain();
        auto second = page({2, 4});
        second->itemList[0]->perPraiseCount = 20;
        second->itemList[0]->recordName.reset();
        BGVCacheHelper::setMatchData(second, 3, 1);
        drain();
        auto read = BGVCacheHelper::getMatchDataByID(3, 1);
        ASSERT_TRUE(read);
        ASSERT_EQ(idsOf(read), (std::vector<int32_t>{2, 4}));
        EXPECT_EQ(read->itemList[0]->perPraiseCount, 20);
        EXPECT_EQ(std::dynamic_pointer_cast<MWGVMetaData>(read->itemList[0])->recordName, std::nullopt);
        EXPECT_EQ(countOf("BGVCDRecord"), 2u); // 1 went with the first page's content
        relaunch();
        read = BGVCacheHelper::getMatchDataByID(3, 1);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->itemList[0]->perPraiseCount, 20);
    }
}

TEST_F(BGVCacheHelperTest, QueuedWritesStoreTheValuesOfTheCall) {
    // The caller changes its page right after handing it over; the write keeps what it was handed.
    auto p = page({1, 2});
    std::atomic<bool> release{false};
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [&] {
            while (!release)
                std::this_thread::yield();
        },
        {}));
    BGVCacheHelper::setMatchData(p, 7, 1);
    p->itemList[0]->recordName = "changed";
    p->itemList.clear();
    p->stamp = 99;
    release = true;
    drain();
    auto read = BGVCacheHelper::getMatchDataByID(7, 1);
    ASSERT_TRUE(read);
    EXPECT_EQ(idsOf(read), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(read->itemList[0]->recordName, "n1");
    EXPECT_EQ(read->stamp, 1u);
}

// Writes queued one after another are each saved on their own but reach the disk with one flush as the last
// ends: the first flush the files see is that one, and when it fails every write of the batch hears of it.
// What they saved is there all the same, and the next write flushes again.
TEST_F(BGVCacheHelperTest, WritesQueuedTogetherAreFlushedOnceAtTheirEnd) {
    BGVCacheHelper::setMatchData(page({9}), 1, 1); // the file exists and is on disk
    drain();
    relaunch(); // the work queue's connection opens again, under the fault below
    core::files::ScopedWriteFault noFlush(
        {core::files::WriteCall::Sync, 1, EIO, /*sticky=*/false, "VideRadurCacheModel"});

    std::atomic<bool> release{false};
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [&] {
            while (!release)
                std::this_thread::yield();
        },
        {}));
    std::vector<std::pair<std::string, bool>> reported;
    const auto hear = [&](std::string name) {
        return [&reported, name](const core::Status& s) { reported.emplace_back(name, s.ok()); };
    };
    BGVCacheHelper::setMatchData(page({1, 2}), 7, 1, hear("page 7"));
    auto contests = std::make_shared<MWGVData>();
    contests->matchList = {std::make_shared<MWMatchData>()};
    contests->matchList[0]->ID = 12;
    BGVCacheHelper::setMatchList(contests, hear("contests"));
    BGVCacheHelper::setMatchData(page({3}), 8, 1, hear("page 8"));
    release = true;
    drain();
    EXPECT_TRUE(core::files::writeFaultFired());
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, bool>>{
                            {"page 7", false}, {"contests", false}, {"page 8", false}}));
    auto seven = BGVCacheHelper::getMatchDataByID(7, 1);
    auto eight = BGVCacheHelper::getMatchDataByID(8, 1);
    ASSERT_TRUE(seven && eight);
    EXPECT_EQ(idsOf(seven), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(idsOf(eight), (std::vector<int32_t>{3}));
    ASSERT_TRUE(BGVCacheHelper::getMatchList());
    EXPECT_EQ(BGVCacheHelper::getMatchList()->matchList.size(), 1u);

    reported.clear();
    BGVCacheHelper::setMatchData(page({4}), 9, 1, hear("page 9"));
    drain();
    EXPECT_EQ(reported, (std::vector<std::pair<std::string, bool>>{{"page 9", true}}));
}

TEST_F(BGVCacheHelperTest, RewritesDeleteWhatNoOwnerLinksInTheSameSave) {
    BGVCacheHelper::setMatchData(page({1, 2, 3}), 7, 1);
    BGVCacheHelper::setMatchData(page({3, 4}), 8, 1);
    drain();
    EXPECT_EQ(countOf("BGVCDRecord"), 4u);
    core::Status reported = core::Error{"unset", 1, ""};
    BGVCacheHelper::setMatchData(page({2}), 7, 1, [&](const core::Status& s) { reported = s; });
    drain();
    EXPECT_TRUE(reported.ok());
    // 1 is gone; 3 stays (page 8 links it), 2 stays (the new page 7).
    EXPECT_EQ(countOf("BGVCDRecord"), 3u);

    auto list = std::make_shared<MWGVData>();
    list->classList = {rankClass(1, {2, 50}), rankClass(2, {51})};
    BGVCacheHelper::setRankList(list);
    auto next = std::make_shared<MWGVData>();
    next->classList = {rankClass(1, {52})};
    BGVCacheHelper::setRankList(next);
    drain();
    // Class 2 and the records only it or the old class 1 held (50, 51) are gone; 2 stays for page 7.
    EXPECT_EQ(countOf("BGVCDRankInfo"), 1u);
    EXPECT_EQ(countOf("BGVCDRankList"), 1u);
    EXPECT_EQ(countOf("BGVCDRecord"), 4u); // 2, 3, 4, 52
}

TEST_F(BGVCacheHelperTest, ContestListReadsAsNothingWhenEmptyAndKeepsTitles) {
    auto list = std::make_shared<MWGVData>();
    BGVCacheHelper::setMatchList(list);
    drain();
    EXPECT_FALSE(BGVCacheHelper::getMatchList());

    auto match = [](int32_t id, std::optional<std::vector<std::string>> titles) {
        auto m = std::make_shared<MWMatchData>();
        m->ID = id;
        m->title = "c" + std::to_string(id);
        m->titles = std::move(titles);
        m->beginTime = 1.5;
        m->endTime = 2.5;
        m->hasHot = true;
        m->activityId = 9;
        m->businessType = 3;
        return m;
    };
    list->stamp = 4;
    list->matchList = {match(12, std::vector<std::string>{"A", "B", "A"})};
    BGVCacheHelper::setMatchList(list);
    drain();
    auto one = BGVCacheHelper::getMatchList();
    ASSERT_TRUE(one);
    ASSERT_EQ(one->matchList.size(), 1u);
    EXPECT_EQ(one->matchList[0]->titles, (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_TRUE(one->matchList[0]->hasHot);
    EXPECT_EQ(one->matchList[0]->beginTime, 1.5);
    EXPECT_EQ(one->matchList[0]->businessType, 0); // not cached

    list->matchList = {match(30, std::vector<std::string>{}), match(10, std::nullopt),
                       match(20, std::nullopt)};
    BGVCacheHelper::setMatchList(list);
    relaunch();
    auto three = BGVCacheHelper::getMatchList();
    ASSERT_TRUE(three);
    std::vector<int32_t> ids;
    for (const auto& m : three->matchList)
        ids.push_back(m->ID);
    EXPECT_EQ(ids, (std::vector<int32_t>{30, 10, 20}));
    EXPECT_EQ(three->matchList[0]->titles, std::vector<std::string>{""});
    EXPECT_EQ(countOf("BGVCDMatch"), 3u); // contest 12 left with the old list
}

TEST_F(BGVCacheHelperTest, AWriteThatCannotBeStoredIsReported) {
    // A model the store refuses to open: the store works in memory and answers errors.
    GWStore::registerModel("VideRadurCacheModel", [](store::Model& m) { m.entity("not an identifier"); });
    std::vector<core::Status> reported;
    auto remember = [&](const core::Status& s) { reported.push_back(s); };
    BGVCacheHelper::setMatchData(page({1}), 7, 1, remember);
    BGVCacheHelper::setMatchList(std::make_shared<MWGVData>(), remember);
    auto classes = std::make_shared<MWGVData>();
    classes->classList = {rankClass(1, {2})};
    BGVCacheHelper::setRankList(classes, remember);
    drain();
    ASSERT_EQ(reported.size(), 3u);
    for (const auto& s : reported)
        EXPECT_FALSE(s.ok());
    EXPECT_FALSE(BGVCacheHelper::getMatchDataByID(7, 1));
}

TEST_F(BGVCacheHelperTest, ClearCacheEmptiesEveryEntity) {
    BGVCacheHelper::setMatchData(page({1, 2}), 7, 1);
    drain();
    ASSERT_TRUE(BGVCacheHelper::clearCache().ok());
    EXPECT_EQ(countOf("BGVCDRecord"), 0u);
    EXPECT_FALSE(BGVCacheHelper::getMatchDataByID(7, 1));
}

} // namespace
