// The scene catalogue: the due rule of the background pull, the merge of an answer into the stored rows,
// and the package downloads against the local content server.
#include <gtest/gtest.h>

#include "app/companion/CDMItemHelper.h"
#include "app/companion/CompanionTestSupport.h"
#include "app/companion/MWPullZirudaziSkinUpate.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/MWSceneUpdateAction.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/NotificationCenter.h"

namespace {

using content_server::SceneServant;

// A pull is due when the time is past the last stamp plus the interval, or when the clock went
// back by more than the interval. Both comparisons are strict: with a last pull at 1000 and an
// interval of 3600, 4600 is not due and 4601 is. A last stamp of 0 is due whatever the interval,
// as "never pulled" shows: 1000 is not past 3600.
TEST_F(CompanionStoreTest, PullIsDueByUnsignedThirtyTwoBitStamps) {
    struct Case {
        const char* what;
        double now;
        int64_t last;
        std::optional<int64_t> interval;
        bool due;
    };
    // In the wrapping case 4294967040 + 512 exceeds 2^32 by 256, so the pull is due after only 16
    // seconds. In the last case the stored value is cut to 32 bits and reads as 1000, the current
    // second; compared in 64 bits it would look like a clock set far back and be due.
    const std::vector<Case> cases = {
        // Missing "next_change_res" counts as 0 (these come first: nothing has stored one yet).
        {"no interval, same second", 1000, 1000, std::nullopt, false},
        {"no interval, a second later", 1001, 1000, std::nullopt, true},
        {"never pulled", 1000, 0, 3600, true},
        {"interval not passed", 4600, 1000, 3600, false},
        {"interval passed", 4601, 1000, 3600, true},
        {"clock back within the interval", 1000, 4600, 3600, false},
        {"clock back past the interval", 1000, 4601, 3600, true},
        // last + interval wraps to 0x100: any later time counts as past it.
        {"sum wraps", 4294967040.0 + 16, 4294967040, 512, true},
        {"stamp stored as its 64-bit value", 1000, 4294967296 + 1000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock_.set(c.now);
        MWUserDefaults::setZirudaziSkinLastUpdateStamp(c.last);
        if (c.interval) MWUserDefaults::setInteger(*c.interval, "next_change_res");
        EXPECT_EQ(MWPullZirudaziSkinUpate::checkIfNeedToRefreshForZirudaziSkin(), c.due);
    }
}

class SceneCatalogueTest : public CompanionServerTest {
protected:
    // Keeps the order of the items, so comparing two results also compares how the lists are
    // sorted.
    static std::vector<uint32_t> ids(const std::vector<std::shared_ptr<MWSceneData>>& items) {
        std::vector<uint32_t> out;
        for (const auto& i : items)
            out.push_back(i->fileId);
        return out;
    }
    // Creates a row in the current context without saving it; the caller has to call
    // saveCurrentContext() before an action is to find it. The one stamp goes into both the local
    // and the listed stamp.
    static std::shared_ptr<CDMItem> storedRow(int64_t id, int64_t type, bool installed, int64_t stamp,
                                              const std::string& md5) {
        auto row = CDMItem::createNewObject();
        row->set_zire_id(id);
        row->set_type(type);
        row->set_local_flag(installed);
        row->set_local_stamp(stamp);
        row->set_stamp(stamp);
        row->set_md5(md5);
        return row;
    }
    // Expected sizes, digests and stamps are taken from the content server's own catalogue, so the
    // tests follow it when it changes. An unknown id fails the test but still returns an empty
    // resource, as the failure does not stop the caller.
    static SISResource listed(int64_t id) {
        for (const auto& r : scenes().catalogue())
            if (r.lID == id) return r;
        ADD_FAILURE() << "no catalogue item " << id;
        return {};
    }
};

TEST_F(SceneCatalogueTest, FirstActivationPullsBothKindsAndRaisesTheUpdateMarkOnce) {
    int updates = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZirudaziSkinUpdate", [&updates](const core::Notification&) { ++updates; });
    MWCompanionLaunch::didBecomeActive();
    auto manager = MWAnimationDownloadManager::shared();
    // The two kinds are answered separately, so the wait covers both lists; checking after the
    // first answer would make the counts below depend on timing.
    ASSERT_TRUE(
        waitFor([&] { return manager->backgrounds().size() == 4 && manager->animations().size() == 1; }));
    onWorkQueue([] {}); // the row saves
    // Both kinds, each with stamp 0 (the two requests travel side by side: their arrival order is free).
    auto received = scenes().received();
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::pair<int32_t, uint32_t>>{{1, 0}, {2, 0}}));
    EXPECT_EQ(updates, 2); // each kind's first answer carries a new stamp
    EXPECT_TRUE(MWUserDefaults::ziruDaziSkinUpdateShow());
    EXPECT_EQ(MWUserDefaults::ziruDaziSkinLastUpdateStamp(), static_cast<int64_t>(kNoon));
    const core::Json info = MWUserDefaults::ziruDaziSkinInfo();
    // compareNewStamp holds the test clock's time, while the two values after it hold the server's
    // own stamp for each kind. Only the server's stamps are sent back with the next pull.
    EXPECT_EQ(info.value("compareNewStamp", 0), static_cast<int64_t>(kNoon));
    EXPECT_EQ(info.value("backGround_lastServerStamp", 0), SceneServant::kCatalogueStamp);
    EXPECT_EQ(info.value("action_lastServerStamp", 0), SceneServant::kCatalogueStamp);
    EXPECT_EQ(CDMItemHelper::getSceneItemsWithType(1)->size(), 4u);
    EXPECT_EQ(CDMItemHelper::findItemWith(SceneServant::kWrongSize)->size(),
              listed(SceneServant::kWrongSize).uSize);

    // Not due again until the interval passes; then the stored stamps go back to the server.
    MWUserDefaults::setInteger(600, "next_change_res");
    // Exactly 600 seconds after the pull the time equals the last stamp plus the interval, which
    // is not yet past it. The one second added below makes it due.
    clock_.advance(600);
    MWCompanionLaunch::didBecomeActive();
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(scenes().received().size(), 2u);
    clock_.advance(1);
    MWCompanionLaunch::didBecomeActive();
    ASSERT_TRUE(waitFor([&] { return scenes().received().size() == 4; }));
    received = scenes().received();
    // Only the two new requests are sorted, because their arrival order is free; the first two
    // entries belong to the earlier pull.
    std::sort(received.begin() + 2, received.end());
    EXPECT_EQ(received[2], (std::pair<int32_t, uint32_t>{1, SceneServant::kCatalogueStamp}));
    EXPECT_EQ(received[3], (std::pair<int32_t, uint32_t>{2, SceneServant::kCatalogueStamp}));
    // The pull time is waited for separately, since the requests reach the server before their
    // answers are handled here. It moves to 600 + 1 seconds after noon even though the answer
    // brought nothing new.
    ASSERT_TRUE(waitFor([&] { return MWUserDefaults::ziruDaziSkinLastUpdateStamp() == kNoon + 601; }));
    EXPECT_EQ(updates, 2); // same stamp: no new mark
}

// The stored rows cover the outcomes of a merge: stamp refreshed, update needed, already current,
// removed and kept.
TEST_F(SceneCatalogueTest, AnswerIsMergedWithInstalledRowsAndObsoleteOnesGo) {
    const SISResource good = listed(SceneServant::kGoodBackground);
    const SISResource other = listed(SceneServant::kWrongSize);
    // With the digest unchanged, the merge only raises the old stamp 1 to the listed one and asks
    // for no update.
    storedRow(SceneServant::kGoodBackground, 1, true, 1, good.sMD5); // same package, older stamp
    // The digest differs and the stamp is older, so the item stays installed but needs an update,
    // and its local stamp remains 2.
    storedRow(SceneServant::kWrongSize, 1, true, 2, "0123");         // another package installed
    // The digest differs here as well, but the stamp equals the listed one, and that is enough to
    // count as up to date.
    storedRow(SceneServant::kWrongMD5, 1, true, listed(SceneServant::kWrongMD5).uStamp, "x"); // current
    storedRow(555, 1, false, 3, ""); // not listed, not installed
    storedRow(556, 1, true, 3, "");  // not listed, installed
    // The merge must find these rows in the store, so they are saved before the action starts.
    ASSERT_TRUE(CDMItem::saveCurrentContext());
    (void)other;

    int updates = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZirudaziSkinUpdate", [&updates](const core::Notification&) { ++updates; });
    auto delegate = std::make_shared<RecordingActionDelegate>();
    auto action = std::make_shared<MWSceneUpdateAction>(0, 1, 0);
    action->setActionDelegate(delegate);
    action->start();
    // Waiting for an error as well lets a failed request end the wait at once; the next check then
    // tells which of the two came.
    ASSERT_TRUE(waitFor([&] { return !delegate->datas.empty() || !delegate->errors.empty(); }));
    ASSERT_EQ(delegate->datas.size(), 1u);
    // The answer arrives type-erased, so the type named here must match the one the action sends.
    auto list = *delegate->datas[0].as<std::vector<std::shared_ptr<MWSceneData>>>();
    onWorkQueue([] {});

    // Looked up by id, so the checks below do not depend on the order of the answer.
    std::map<uint32_t, std::shared_ptr<MWSceneData>> byId;
    for (const auto& i : list)
        byId[i->fileId] = i;
    auto& g = byId.at(SceneServant::kGoodBackground);
    EXPECT_TRUE(g->isInLocal);
    EXPECT_FALSE(g->needUpdate);
    EXPECT_EQ(g->localStamp, good.uStamp);
    auto& w = byId.at(SceneServant::kWrongSize);
    EXPECT_TRUE(w->isInLocal);
    EXPECT_TRUE(w->needUpdate);
    EXPECT_EQ(w->localStamp, 2u);
    EXPECT_FALSE(byId.at(SceneServant::kWrongMD5)->needUpdate);
    // No row was stored for this item, so it comes out of the merge as not installed.
    EXPECT_FALSE(byId.at(SceneServant::kHostile)->isInLocal);

    // Rows missing from the answer are dropped only when nothing is installed for them: 555 goes,
    // while 556 stays with its package.
    EXPECT_EQ(CDMItemHelper::findItemWith(555), nullptr);
    EXPECT_NE(CDMItemHelper::findItemWith(556), nullptr);
    EXPECT_EQ(CDMItemHelper::findItemWith(SceneServant::kGoodBackground)->local_stamp(), good.uStamp);
    // A screen's request marks nothing new and leaves the pull time alone.
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(MWUserDefaults::ziruDaziSkinLastUpdateStamp(), 0);
    // The manager takes over the answer in the same order.
    EXPECT_EQ(ids(MWAnimationDownloadManager::shared()->backgrounds()), ids(list));

    // An empty answer reports an empty list and keeps the manager's list.
    scenes().setItems(std::vector<SISResource>{});
    // Emptied so that the wait below sees the second answer and not the one already recorded.
    delegate->datas.clear();
    auto again = std::make_shared<MWSceneUpdateAction>(0, 1, 0);
    again->setActionDelegate(delegate);
    again->start();
    ASSERT_TRUE(waitFor([&] { return !delegate->datas.empty(); }));
    EXPECT_TRUE(delegate->datas[0].as<std::vector<std::shared_ptr<MWSceneData>>>()->empty());
    EXPECT_EQ(ids(MWAnimationDownloadManager::shared()->backgrounds()), ids(list));
}

// Records how each download ended. A test waits on ended(), which counts both outcomes, and then
// checks which list grew, so an unexpected outcome shows up as a failed check and not as a
// timeout.
class DownloadDelegate : public MWAnimationDownloadManagerDelegate {
public:
    void downloadProgress(const std::shared_ptr<MWSceneData>&) override { ++progress; }
    void downloadFinish(const std::shared_ptr<MWSceneData>& item) override {
        finished.push_back(item->fileId);
    }
    void downloadFailed(const std::shared_ptr<MWSceneData>& item) override { failed.push_back(item->fileId); }
    int progress = 0;
    std::vector<uint32_t> finished;
    std::vector<uint32_t> failed;
    size_t ended() const { return finished.size() + failed.size(); }
};

// Starts each test with the catalogue already pulled and its rows stored, as downloads take their
// items from the manager's list. The recording delegate is set only after that pull.
class SceneDownloadTest : public SceneCatalogueTest {
protected:
    void SetUp() override {
        SceneCatalogueTest::SetUp();
        // The catalogue rows as a pull stores them.
        auto action = std::make_shared<MWSceneUpdateAction>(0, 1, 0);
        action->start();
        ASSERT_TRUE(waitFor([] { return MWAnimationDownloadManager::shared()->backgrounds().size() == 4; }));
        onWorkQueue([] {});
        manager_ = MWAnimationDownloadManager::shared();
        manager_->setDelegate(delegate_);
        // Taken after the pull and before any download, so a later difference comes from the
        // download under test.
        before_ = resourceFiles();
    }
    // Returns the manager's own item and not a copy, so a test sees the flags that a download
    // changes on it. An unknown id fails the test and yields a blank item to keep the caller
    // running.
    std::shared_ptr<MWSceneData> item(int64_t id) {
        for (const auto& i : manager_->backgrounds())
            if (i->fileId == id) return i;
        ADD_FAILURE() << "no item " << id;
        return std::make_shared<MWSceneData>();
    }
    // The second argument is the total number of downloads ended since the test began, not the
    // number for this call: the second download of a test passes 2. Callers must keep that count,
    // or the wait returns on an earlier result.
    void download(int64_t id, size_t ended) {
        manager_->addOneRequestToQueue(item(id));
        ASSERT_TRUE(waitFor([&] { return delegate_->ended() >= ended; }));
        core::RunLoop::main()->runUntilIdle();
    }
    // Compares the resource files with the snapshot and expects no stored suit. The last check
    // looks outside the resource folder, where a package entry with a path leading upwards would
    // land.
    void expectNothingInstalled() {
        EXPECT_EQ(resourceFiles(), before_);
        EXPECT_TRUE(storedSuits().empty());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(resources()).parent_path().parent_path() /
                                             "escaped.png"));
    }

    std::shared_ptr<MWAnimationDownloadManager> manager_;
    std::shared_ptr<DownloadDelegate> delegate_ = std::make_shared<DownloadDelegate>();
    std::map<std::string, uintmax_t> before_;
};

TEST_F(SceneDownloadTest, GoodPackageInstallsMarksItsRowAndReloadsATenthOfASecondLater) {
    int reloads = 0;
    auto token = core::NotificationCenter::defaultCenter().addObserver(
        "ZiruDaziNeedReload", [&reloads](const core::Notification&) { ++reloads; });
    auto good = item(SceneServant::kGoodBackground);
    // Set by hand, so that the check after the download proves the manager clears it.
    good->isInDownloading = true;
    manager_->addOneRequestToQueue(good);
    manager_->addOneRequestToQueue(good); // queued once
    ASSERT_TRUE(waitFor([&] { return delegate_->ended() >= 1; }));
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(delegate_->finished, std::vector<uint32_t>{SceneServant::kGoodBackground});
    // The one catalogue request is the pull made by SetUp: installing a package does not ask for
    // the list again. The single file request shows that the second queueing was dropped.
    EXPECT_EQ(scenes().received().size(), 1u);
    EXPECT_EQ(server().filesRequested("/" + SceneServant::packagePath(SceneServant::kGoodBackground)).size(),
              1u);
    EXPECT_TRUE(good->isInLocal);
    EXPECT_FALSE(good->isInDownloading);
    EXPECT_EQ(good->localStamp, listed(SceneServant::kGoodBackground).uStamp);
    auto row = CDMItemHelper::findItemWith(SceneServant::kGoodBackground);
    EXPECT_TRUE(row->local_flag());
    // The clock has not moved since the test began, so the download time is exactly noon.
    EXPECT_DOUBLE_EQ(row->down_stamp(), kNoon);
    EXPECT_EQ(storedSuits(),
              (std::vector<std::pair<int32_t, int32_t>>{{SceneServant::kBackgroundSuitID, 1}}));

    EXPECT_EQ(reloads, 0);
    // The two steps add up to 0.11 s and pass the 0.1 s mark without landing on it, so rounding
    // cannot decide the result.
    clock_.advance(0.09);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(reloads, 0);
    clock_.advance(0.02);
    core::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(reloads, 1);
}

TEST_F(SceneDownloadTest, RefusedDownloadsLeaveEverythingAsItWas) {
    struct Case {
        const char* what;
        int64_t id;
        std::optional<content_server::FileFault> fault;
    };
    content_server::FileFault cut;
    cut.mode = content_server::FileFault::Mode::CutAfter;
    cut.bytes = 100;
    // Where no length is announced, the end of the connection can pass for the end of the body, so
    // the catalogue's size and digest have to expose the missing bytes.
    content_server::FileFault shortWithoutLength = cut;
    shortWithoutLength.withoutLength = true;
    content_server::FileFault errorPage;
    errorPage.mode = content_server::FileFault::Mode::ErrorPage;
    // The last three cases fail the same package in a row, which also shows that a failed item can
    // be queued again.
    const std::vector<Case> cases = {
        {"digest differs from the catalogue's", SceneServant::kWrongMD5, std::nullopt},
        {"size differs from the catalogue's", SceneServant::kWrongSize, std::nullopt},
        {"hostile entry", SceneServant::kHostile, std::nullopt},
        {"connection cut", SceneServant::kGoodBackground, cut},
        {"cut without a length", SceneServant::kGoodBackground, shortWithoutLength},
        {"server error page", SceneServant::kGoodBackground, errorPage},
    };
    size_t ended = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault) server().setFileFault("/" + SceneServant::packagePath(c.id), *c.fault);
        download(c.id, ++ended);
        // The wait in download() ends on success as well; only a failed count equal to the total
        // proves that this round was refused.
        ASSERT_EQ(delegate_->failed.size(), ended);
        EXPECT_EQ(delegate_->failed.back(), c.id);
        EXPECT_FALSE(item(c.id)->isInLocal);
        EXPECT_FALSE(item(c.id)->isInDownloading);
        // The stored row is checked besides the item in memory, since an install would mark both.
        EXPECT_FALSE(CDMItemHelper::findItemWith(static_cast<int32_t>(c.id))->local_flag());
        expectNothingInstalled();
    }
    EXPECT_TRUE(delegate_->finished.empty());
}

TEST_F(SceneDownloadTest, ADigestMismatchIsDownloadedAfreshWhenQueuedAgain) {
    content_server::FileFault changed;
    changed.body = std::string("not the package");
    // The changed body is served for one request only: nothing resets it before the second
    // download, which receives the real package.
    server().setFileFault("/" + SceneServant::packagePath(SceneServant::kGoodBackground), changed);
    download(SceneServant::kGoodBackground, 1);
    EXPECT_EQ(delegate_->failed, std::vector<uint32_t>{SceneServant::kGoodBackground});
    expectNothingInstalled();

    download(SceneServant::kGoodBackground, 2);
    EXPECT_EQ(delegate_->finished, std::vector<uint32_t>{SceneServant::kGoodBackground});
    EXPECT_EQ(server().filesRequested("/" + SceneServant::packagePath(SceneServant::kGoodBackground)),
              (std::vector<std::string>{"", ""})); // no resume: both from the first byte
    EXPECT_EQ(storedSuits(),
              (std::vector<std::pair<int32_t, int32_t>>{{SceneServant::kBackgroundSuitID, 1}}));
}

// A refused or failed download leaves no file in the zip folder: not the refused package, not a partial.
TEST_F(SceneDownloadTest, RefusedAndFailedDownloadsLeaveNoFileBehind) {
    // Cutting after 100 bytes gives the download a partial file to clean up, whereas the other two
    // packages arrive whole and are refused afterwards.
    content_server::FileFault cut;
    cut.mode = content_server::FileFault::Mode::CutAfter;
    cut.bytes = 100;
    server().setFileFault("/" + SceneServant::packagePath(SceneServant::kGoodBackground), cut);
    const int64_t ids[] = {SceneServant::kWrongMD5, SceneServant::kHostile, SceneServant::kGoodBackground};
    size_t ended = 0;
    for (int64_t id : ids) {
        SCOPED_TRACE(id);
        download(id, ++ended);
        ASSERT_EQ(delegate_->failed.size(), ended);
        // Lets the work queue run first, so that a removal still waiting there is not taken for a
        // file left behind.
        onWorkQueue([] {});
        // Both names are checked: the finished archive, and the same name with ".download" for a
        // partial one.
        const std::string archive =
            MWAnimationDownloadManager::savePath() + "/" + std::to_string(id) + ".zip";
        EXPECT_FALSE(std::filesystem::exists(archive));
        EXPECT_FALSE(std::filesystem::exists(archive + ".download"));
    }
}

} // namespace
