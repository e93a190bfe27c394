#pragma once
// The newest list of a home entry: "getHistory", the albums that received new stories, grouped by the day
// of their update (99 albums a page) with a memory cache.
//
//   auto action = std::make_shared<MWNewestStoriesAction>(listID, shownDayGroups, pagingID);
//   action->setActionDelegate(screen);
//   action->start();   // onAction(action, MWListInfo) or onAction(action, error)
//
// The answer's result() is an array of day groups (each an MWCacheValue of MWNewestStoriesAction::DayGroup,
// books whose stamps fall on the same calendar day, "yyyy年MM月dd日"), in the order of first appearance; a
// book of an earlier day arriving on a later page joins its day's group. countInNet() is the server's
// total of albums. The list lives in MWDataManager::lastestDicInfo() under the decimal list id; start()
// answers from it synchronously while it holds groups and no groups are shown (visibleLen 0).
//
// Paging goes by the id of the last album entry received (lastReceivedID), which is kept with the list:
// the last book of the last day group is not the last one received when it joined an earlier day, and
// asking after it would fetch the same page for ever.
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/MWBook.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/MWServiceFamilies.h"

struct SHAlbum;

class MWNewestStroyService : public MWWupBaseService {
public:
    MWNewestStroyService(uint32_t listID, uint32_t lastID);
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getHistory"; }
    std::string wupResponseClass() const override { return "SGetHistorysResp"; }

private:
    uint32_t listID_;
    uint32_t lastID_;
};

class MWNewestStoriesAction : public MWBaseAction {
public:
    using DayGroup = std::vector<std::shared_ptr<MWBook>>;

    MWNewestStoriesAction(int64_t listID, int64_t visibleLen, int64_t lastID);
    void start() override;
    void receiveData(const MWServiceResponse& response) override;

    // The paging id of the list: the id of the last album entry received (0 when nothing is held).
    static int64_t lastReceivedID(int64_t listID);
    // One entry of the answer as a book (the field table of the newest list).
    static std::shared_ptr<MWBook> bookWithEntry(const SHAlbum& entry);
    // The books of a list's day groups, in order.
    static std::vector<std::shared_ptr<MWBook>> booksOf(const MWListInfo& list);

    int64_t listID() const { return listID_; }
    int64_t lastID() const { return lastID_; }

private:
    int64_t listID_;
    int64_t visibleLen_;
    int64_t lastID_;
};
