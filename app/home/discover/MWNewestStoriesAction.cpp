/*
 * Fetches albums with new stories page by page and files each under the day of its update, in the
 * lastestDicInfo() cache. Two cache entries belong to a list: the day groups under its id, and the
 * paging position under the same id with a suffix. receiveData() updates both. start() sends the
 * lastID given to the constructor and does not look the position up, so a caller asking for more
 * reads lastReceivedID() first.
 */
#include "app/home/discover/MWNewestStoriesAction.h"

#include <utility>

#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWDateCategories.h"
#include "app/home/discover/MWDiscoverComm.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/HomeStructures.h"

namespace {

// Kept beside the list in the same cache (dropped with it).
struct NewestPaging {
    int64_t lastReceivedID = 0;
};

std::string pagingKey(int64_t listID) {
    return MWDataManager::key(listID) + "_lastID";
}

// This text is the grouping key. The controller formats its section titles with the same function,
// so a title fits the whole group.
std::string dayOf(const MWBook& book) {
    return MWDateCategories::yearFormatDateTime(static_cast<core::TimePoint>(book.stamp()));
}

} // namespace

MWNewestStroyService::MWNewestStroyService(uint32_t listID, uint32_t lastID)
    : listID_(listID), lastID_(lastID) {}

std::shared_ptr<JceObject> MWNewestStroyService::getJceObj() {
    auto req = std::make_shared<SGetHistoryReq>();
    req->uHomeID = listID_;
    req->sComm = discover::listComm(lastID_);
    return req;
}

MWNewestStoriesAction::MWNewestStoriesAction(int64_t listID, int64_t visibleLen, int64_t lastID)
    : listID_(listID), visibleLen_(visibleLen), lastID_(lastID) {}

// Uses find() so that asking about an unknown list adds no cache entry; a missing value gives 0,
// the id a first page is asked for with.
int64_t MWNewestStoriesAction::lastReceivedID(int64_t listID) {
    auto& cache = MWDataManager::shareInstance()->lastestDicInfo();
    auto found = cache.find(pagingKey(listID));
    auto paging = found == cache.end() ? nullptr : found->second.as<NewestPaging>();
    return paging ? paging->lastReceivedID : 0;
}

std::shared_ptr<MWBook> MWNewestStoriesAction::bookWithEntry(const SHAlbum& entry) {
    auto book = std::make_shared<MWBook>();
    const SAlbum& album = entry.sAlbum;
    book->setBookID(std::to_string(album.uID));
    // The list entry's id, not the album's: paging goes by this same uID, while bookID above
    // identifies the album.
    book->setAlbumID(std::to_string(entry.uID));
    book->setTitle(album.strName);
    book->setStoryCount(discover::totalOf(entry.uUpdates));
    book->setStamp(entry.uUpdateTime);
    book->setIconURL(album.sLogo ? MWImagePiexHelper::picURLWithType(1, album.sLogo->strUrl) : std::string());
    book->setStrInfo(album.strIntro);
    book->setAgeID(MWDataManager::shareInstance()->allAgeID());
    book->setIsVideo(album.eType == 1);
    book->setPicURL(album.sPic ? MWImagePiexHelper::picURLWithType(4, album.sPic->strUrl) : std::string());
    book->setPicVersion(album.sPic ? discover::totalOf(album.sPic->uVer) : 0);
    book->setIsNewest(true);
    return book;
}

std::vector<std::shared_ptr<MWBook>> MWNewestStoriesAction::booksOf(const MWListInfo& list) {
    std::vector<std::shared_ptr<MWBook>> books;
    for (const auto& entry : list.result()) {
        if (auto group = entry.as<DayGroup>()) books.insert(books.end(), group->begin(), group->end());
    }
    return books;
}

void MWNewestStoriesAction::start() {
    auto& cache = MWDataManager::shareInstance()->lastestDicInfo();
    if (auto found = cache.find(MWDataManager::key(listID_)); found != cache.end()) {
        auto info = found->second.as<MWListInfo>();
        // A shown group means the caller wants more, so the cache is passed over and a page
        // requested; an empty held list is fetched again too.
        if (info && !info->result().empty() && visibleLen_ == 0) {
            reportData(MWActionData(info));
            return;
        }
    }
    if (service()) return;
    sendService(std::make_shared<MWNewestStroyService>(discover::wireID(listID_), discover::wireID(lastID_)));
}

void MWNewestStoriesAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetHistorysResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    auto manager = MWDataManager::shareInstance();
    auto& cache = manager->lastestDicInfo();
    auto& slot = cache[MWDataManager::key(listID_)];
    auto info = slot.as<MWListInfo>();
    if (!info) {
        info = std::make_shared<MWListInfo>();
        slot = MWCacheValue(info);
    }
    // This total counts albums while result() counts day groups: 99 albums from three days make
    // three entries. The size of booksOf() is the figure to compare with it.
    info->setCountInNet(discover::totalOf(rsp->uTotal));
    info->setStamp(rsp->uStamp);
    auto& pagingSlot = cache[pagingKey(listID_)];
    auto paging = pagingSlot.as<NewestPaging>();
    if (!paging) {
        paging = std::make_shared<NewestPaging>();
        pagingSlot = MWCacheValue(paging);
    }
    if (rsp->vecAlbums) {
        for (const SHAlbum& entry : *rsp->vecAlbums) {
            auto book = bookWithEntry(entry);
            const std::string day = dayOf(*book);
            std::shared_ptr<DayGroup> target;
            for (const auto& g : info->result()) {
                auto group = g.as<DayGroup>();
                if (!group) continue;
                // With groups held for the 3rd and the 2nd, a new entry of the 3rd matches the
                // first group and is added at its end, so the day gets no second group.
                const bool sameDay =
                    std::any_of(group->begin(), group->end(),
                                [&](const std::shared_ptr<MWBook>& b) { return dayOf(*b) == day; });
                if (sameDay) {
                    target = group;
                    break;
                }
            }
            if (target) {
                target->push_back(book);
            } else {
                info->editableResult().push_back(MWCacheValue(std::make_shared<DayGroup>(DayGroup{book})));
            }
            // Set for each entry, whichever group took it, so it ends at the last one of the page;
            // an empty page leaves the old position.
            paging->lastReceivedID = entry.uID;
        }
    }
    reportData(MWActionData(info));
}
