/*
 * Fetches collections, one collection's header and its stories, and keeps the results in
 * MWDataManager dictionaries keyed by id. Each single-request action follows one path: start()
 * answers from data at hand if it can, otherwise sends a service whose getJceObj() builds the
 * request, and receiveData() turns the reply into app objects, stores them and reports. List pages
 * are appended to the shared cached MWListInfo, so later pages depend on the earlier ones still
 * being there. The last class runs the header and story actions as their delegate and merges their
 * two answers into one.
 */
#include "app/home/discover/MWGetCollectionAction.h"

#include <utility>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/discover/MWDiscoverComm.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/HomeStructures.h"

namespace {
constexpr const char* kChosenBookFile = "bookFile";
constexpr const char* kChosenUpdateTimeKey = "plistBookUpdateTime";
constexpr const char* kChosenShowNewKey = "plistBookShowNew";

// Sets the book's "new" mark from the stored record, replacing the record when the stamp changed.
void markCollection(core::Json& file, MWBook& book, int64_t launchTime) {
    // The record pointer refers into file, so the record is replaced only after the last read
    // through it. Testing contains() first keeps the lookup from inserting an empty entry for an
    // unknown book.
    const std::string key = MWGetCollectionAction::newMarkKey(book.bookID());
    const std::string stamp = std::to_string(book.stamp());
    const core::Json* record = file.contains(key) && file[key].is_object() ? &file[key] : nullptr;
    // Without a record the iterator is only a placeholder; the test of record below must come
    // first so that it isn't compared with anything.
    const auto time = record ? record->find(kChosenUpdateTimeKey) : core::Json::const_iterator{};
    // An equal stamp keeps the stored flag whatever the launch time is now, so a mark switched off
    // in the file stays off. A missing or non-boolean flag counts as not new.
    if (record && time != record->end() && time->is_string() && time->get<std::string>() == stamp) {
        const auto showNew = record->find(kChosenShowNewKey);
        book.setIsNew(showNew != record->end() && showNew->is_boolean() && showNew->get<bool>());
        return;
    }
    // With a launch time of 1000, a first stamp of 1500 stores "1500" with true. A later launch at
    // 2000 still reads true for stamp 1500, but a changed stamp of 1600 is not later than 2000 and
    // stores false.
    const bool isNew = static_cast<int64_t>(book.stamp()) > launchTime;
    file[key] = core::Json{{kChosenUpdateTimeKey, stamp}, {kChosenShowNewKey, isNew}};
    book.setIsNew(isNew);
}

std::shared_ptr<MWListInfo> cachedList(const MWCacheDictionary& cache, int64_t id) {
    return MWListInfo::keptIn(cache, MWDataManager::key(id));
}

// Appends to the cached list (or makes it) and sets its total.
std::shared_ptr<MWListInfo> appendToCache(MWCacheDictionary& cache, int64_t id, MWListInfo::Entries entries,
                                          uint32_t total) {
    // The cached object is extended in place, so whoever holds the list from an earlier answer
    // sees the new entries too. With 99 entries cached, a page of 40 gives a list of 139. Entries
    // are not compared, so a story or book sent twice appears twice.
    auto info = cachedList(cache, id);
    if (!info) {
        info = std::make_shared<MWListInfo>();
        cache[MWDataManager::key(id)] = MWCacheValue(info);
    }
    for (auto& e : entries)
        info->editableResult().push_back(std::move(e));
    // The total comes from the reply of this page and replaces the earlier one; it is the server's
    // count, not the number of entries held here.
    info->setCountInNet(discover::totalOf(total));
    return info;
}
} // namespace

// ---- collections of a home entry ----

MWGetCollectionService::MWGetCollectionService(uint32_t listID, uint32_t lastID)
    : listID_(listID), lastID_(lastID) {}

std::shared_ptr<JceObject> MWGetCollectionService::getJceObj() {
    auto req = std::make_shared<SGetCollectionsReq>();
    req->uHomeID = listID_;
    req->sComm = discover::listComm(lastID_);
    return req;
}

MWGetCollectionAction::MWGetCollectionAction(int64_t listID, int64_t visibleLen, int64_t lastID)
    : listID_(listID), visibleLen_(visibleLen), lastID_(lastID) {}

std::shared_ptr<MWBook> MWGetCollectionAction::bookWithCollection(const SCollection& c) {
    auto book = std::make_shared<MWBook>();
    book->setBookID(std::to_string(c.uID));
    book->setTitle(c.strName);
    book->setStamp(c.uStamp);
    // The logo and the picture are optional in the reply; a missing one leaves an empty address
    // and version 0. The logo fills the icon address and setPicVersion(), while the picture fills
    // setPicURL() and setPicVer(), so the two versions must not be swapped.
    book->setIconURL(c.sLogo ? MWImagePiexHelper::picURLWithType(1, c.sLogo->strUrl) : std::string());
    book->setStoryCount(discover::totalOf(c.uStoryCount));
    book->setIsVideo(c.eType == 1);
    book->setAgeID(MWDataManager::shareInstance()->allAgeID());
    book->setPicVersion(c.sLogo ? discover::totalOf(c.sLogo->uVer) : 0);
    book->setPicVer(c.sPic ? c.sPic->uVer : 0);
    book->setPicURL(c.sPic ? MWImagePiexHelper::picURLWithType(4, c.sPic->strUrl) : std::string());
    book->setStrInfo(c.strIntro);
    return book;
}

void MWGetCollectionAction::start() {
    // All three conditions are needed: an empty cached list would leave the screen blank, and a
    // nonzero visibleLen_ means the caller already shows entries and wants more from the server.
    auto info = cachedList(MWDataManager::shareInstance()->collectDicInfo(), listID_);
    if (info && !info->result().empty() && visibleLen_ == 0) {
        reportData(MWActionData(info));
        return;
    }
    // One request at a time: a second start() while a service is held does nothing, and its caller
    // gets the answer of the first.
    if (service()) return;
    sendService(
        std::make_shared<MWGetCollectionService>(discover::wireID(listID_), discover::wireID(lastID_)));
}

void MWGetCollectionAction::receiveData(const MWServiceResponse& response) {
    // The delegate may drop its last reference to this action while being told, so a local
    // reference keeps the object alive until the method returns. The service is released before
    // reporting, which lets the delegate call start() again from its callback.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetCollectionsResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    core::Json file =
        MWUtilityClass::readPlistFileWithPath(kChosenBookFile, 0).value_or(core::Json::object());
    // Marks are stored by key, so a root of another kind, such as an array, is replaced by an
    // empty object before the loop indexes it.
    if (!file.is_object()) file = core::Json::object();
    const int64_t launchTime = MWUserDefaults::integerForKey("LanchTime2");
    MWListInfo::Entries entries;
    if (rsp->vecCollections) {
        for (const SCollection& c : *rsp->vecCollections) {
            auto book = bookWithCollection(c);
            markCollection(file, *book, launchTime);
            entries.push_back(MWCacheValue(book));
        }
    }
    // Written once after the loop, so all changed marks of the page go out together. Records of
    // books outside this page stay in the file, since it was read whole and only keys of this page
    // are replaced.
    MWUtilityClass::writeDataToPlistFile(file, kChosenBookFile);
    // A first page starts the list over (a list fetched again after it was shown).
    auto& cache = MWDataManager::shareInstance()->collectDicInfo();
    // Erasing waits until a usable reply has arrived, so a failed refresh leaves the old list in
    // place. The erased list stays valid for those who still hold it, but appendToCache() then
    // fills a new object.
    if (lastID_ == 0) cache.erase(MWDataManager::key(listID_));
    reportData(MWActionData(appendToCache(cache, listID_, std::move(entries), rsp->uTotal)));
}

// ---- header of one collection ----

MWGetCollectionInfoService::MWGetCollectionInfoService(uint32_t albumID, bool isVideo)
    : albumID_(albumID), isVideo_(isVideo) {}

std::shared_ptr<JceObject> MWGetCollectionInfoService::getJceObj() {
    auto req = std::make_shared<SGetCollectionReq>();
    req->uID = albumID_;
    req->sComm = discover::listComm(0);
    return req;
}

MWGetCollectionInfoAction::MWGetCollectionInfoAction(int64_t albumID, bool isVideo, std::string picURL,
                                                     int32_t picVer, std::string intro)
    : albumID_(albumID), isVideo_(isVideo), picURL_(std::move(picURL)), picVer_(picVer),
      intro_(std::move(intro)) {}

void MWGetCollectionInfoAction::start() {
    // Both values must be given, since one alone would make a half-filled header. This header
    // carries no name and isn't put in the cache.
    if (!picURL_.empty() && !intro_.empty()) {
        auto header = std::make_shared<MWOneChosenHeaderData>();
        header->picurl = picURL_;
        header->picVersion = picVer_;
        header->intro = intro_;
        reportData(MWActionData(header));
        return;
    }
    auto& cache = MWDataManager::shareInstance()->oneChoosenHeaderDic();
    if (auto found = cache.find(MWDataManager::key(albumID_)); found != cache.end()) {
        // An entry that doesn't yield a header falls through to the request, and the reply then
        // overwrites it.
        if (auto header = found->second.as<MWOneChosenHeaderData>()) {
            reportData(MWActionData(header));
            return;
        }
    }
    if (service()) return;
    sendService(std::make_shared<MWGetCollectionInfoService>(discover::wireID(albumID_), isVideo_));
}

void MWGetCollectionInfoAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    // The reply is the SCollection itself with no wrapping response struct, unlike the two list
    // requests.
    auto c = response.dataAs<SCollection>();
    if (!c) {
        reportError(MWServiceError(0));
        return;
    }
    auto header = std::make_shared<MWOneChosenHeaderData>();
    header->picurl = c->sPic ? MWImagePiexHelper::picURLWithType(4, c->sPic->strUrl) : std::string();
    header->picVersion = c->sPic ? discover::totalOf(c->sPic->uVer) : 0;
    header->intro = c->strIntro;
    header->name = c->strName;
    // Stored before reporting, so a start() made from the delegate's callback already finds this
    // header.
    MWDataManager::shareInstance()->oneChoosenHeaderDic()[MWDataManager::key(albumID_)] =
        MWCacheValue(header);
    reportData(MWActionData(header));
}

// ---- stories of one collection ----

MWGetCollectionStoryService::MWGetCollectionStoryService(uint32_t listID, uint32_t lastID, bool isVideo)
    : listID_(listID), lastID_(lastID), isVideo_(isVideo) {}

std::shared_ptr<JceObject> MWGetCollectionStoryService::getJceObj() {
    auto req = std::make_shared<SGetStoryxsReq>();
    req->uID = listID_;
    req->sComm = discover::listComm(lastID_);
    return req;
}

MWGetCollectionStorysAction::MWGetCollectionStorysAction(int64_t listID, int64_t visibleLen, int64_t lastID,
                                                         bool isVideo)
    : listID_(listID), visibleLen_(visibleLen), lastID_(lastID), isVideo_(isVideo) {}

void MWGetCollectionStorysAction::start() {
    auto info = cachedList(MWDataManager::shareInstance()->collectStorysDicInfo(), listID_);
    // Same rule as for the collections: only a caller showing nothing may be answered from the
    // cache, and only with a list that has stories.
    if (info && !info->result().empty() && visibleLen_ == 0) {
        reportData(MWActionData(info));
        return;
    }
    if (service()) return;
    sendService(std::make_shared<MWGetCollectionStoryService>(discover::wireID(listID_),
                                                              discover::wireID(lastID_), isVideo_));
}

void MWGetCollectionStorysAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetStoryxsResp>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    auto& cache = MWDataManager::shareInstance()->collectStorysDicInfo();
    // Done after the reply has been checked, so that a failure keeps the cached stories; page 0
    // would otherwise be appended to the list it is meant to replace.
    if (lastID_ == 0) cache.erase(MWDataManager::key(listID_));
    reportData(MWActionData(appendToCache(
        cache, listID_, discover::entriesOf(discover::storiesOf(rsp->vecStorys)), rsp->uTotal)));
}

// ---- header and stories together ----

MWOneCollectionInfoAndStorysAction::MWOneCollectionInfoAndStorysAction(int64_t albumID, uint32_t ageID,
                                                                       int64_t lastID, bool isVideo,
                                                                       std::string picURL, int32_t picVer,
                                                                       std::string intro)
    : albumID_(albumID), ageID_(ageID), lastID_(lastID), isVideo_(isVideo), picURL_(std::move(picURL)),
      picVer_(picVer), intro_(std::move(intro)) {}

void MWOneCollectionInfoAndStorysAction::start() {
    // Either part still held means a round is running. Both must be gone before a new one begins,
    // since they share answer_ and answered_.
    if (storyAction_ || headerAction_) return;
    auto self = std::static_pointer_cast<MWOneCollectionInfoAndStorysAction>(shared_from_this());
    // A next page must reach the server: with a visible length of 0 the cached first page would answer.
    storyAction_ =
        std::make_shared<MWGetCollectionStorysAction>(albumID_, lastID_ == 0 ? 0 : 1, lastID_, isVideo_);
    headerAction_ = std::make_shared<MWGetCollectionInfoAction>(albumID_, isVideo_, picURL_, picVer_, intro_);
    // The parts hold this object weakly because it owns them; a strong delegate would form a
    // cycle.
    storyAction_->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self));
    headerAction_->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self));
    // Must be ready before any part starts, because a part answering from its cache calls
    // onAction() from inside its own start().
    answer_ = std::make_shared<MWCacheDictionary>();
    answered_ = 0;
    // onAction() resets the members, possibly during the start() calls below, so local references
    // keep each part alive until its start() has returned.
    auto story = storyAction_;
    auto header = headerAction_;
    story->start();
    // If the story part fails at once, stopAll() has cleared headerAction_ and the header must not
    // be asked. The comparison also catches a delegate that began a new round from the error
    // callback, which puts another header action in the member.
    if (header == headerAction_ && header) header->start();
}

void MWOneCollectionInfoAndStorysAction::onAction(const std::shared_ptr<MWBaseAction>& action,
                                                  const MWActionData& data) {
    auto keep = shared_from_this();
    // Parts are told apart by identity, and an answer from an action no longer held is ignored.
    // Resetting the member marks that part as done.
    if (action == storyAction_) {
        (*answer_)["list"] = data;
        storyAction_.reset();
    } else if (action == headerAction_) {
        (*answer_)["header"] = data;
        headerAction_.reset();
    } else {
        return;
    }
    // The parts may finish in either order. The dictionary is moved out first, so a delegate
    // starting a new round from reportData() gets its own and leaves the reported one untouched.
    if (++answered_ == 2) {
        auto answer = std::move(answer_);
        answer_.reset();
        reportData(MWActionData(answer));
    }
}

void MWOneCollectionInfoAndStorysAction::onAction(const std::shared_ptr<MWBaseAction>& action,
                                                  const core::Error& error) {
    if (action != storyAction_ && action != headerAction_) return;
    auto keep = shared_from_this();
    // Stopping comes before reporting: the other part can't add a second error, a half-filled
    // answer is dropped, and the delegate may call start() again at once.
    stopAll();
    reportError(error);
}

void MWOneCollectionInfoAndStorysAction::stopAll() {
    for (auto* held : {&storyAction_, &headerAction_}) {
        // The member is emptied before the part is cancelled and its delegate cleared, so nothing
        // that happens during cancel() can reach onAction() as a current part.
        if (auto a = std::move(*held)) {
            a->setActionDelegate({});
            a->cancel();
        }
        held->reset();
    }
    answer_.reset();
}

void MWOneCollectionInfoAndStorysAction::cancel() {
    MWBaseAction::cancel();
    stopAll();
}
