#include "app/catalogue/MWOneCategoryAction.h"

#include <algorithm>
#include <limits>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWCatalogueNewMarks.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "platform/core/ThreadChecker.h"

namespace {

SComm categoryComm(uint32_t lastID, uint32_t ageID) {
    SComm comm;
    comm.uLC = kStoryClientCode;
    // The device id is a 32-bit number on the wire; the settings hold what the servant gave.
    comm.uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    comm.uStamp = 0;
    comm.uCount = 99;
    comm.uLastID = lastID;
    comm.uAgeplanID = ageID;
    comm.ePic = 0;
    return comm;
}

// Counts and versions from the server are unsigned; the records hold signed 32-bit numbers. Anything
// past the signed range is read as the largest value rather than as a negative one.
int32_t categoryAlbumInt32(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, std::numeric_limits<int32_t>::max()));
}

core::Error badReply() {
    return MWServiceError(0);
}

} // namespace

// ---- Services ----

MWOneCategoryAlbumsService::MWOneCategoryAlbumsService(uint32_t categoryID, uint32_t lastID, uint32_t ageID,
                                                       bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo) {}

std::shared_ptr<JceObject> MWOneCategoryAlbumsService::getJceObj() {
    auto req = std::make_shared<SGetAlbumsReq>();
    req->uCategoryID = categoryID_;
    req->sComm = categoryComm(lastID_, ageID_);
    return req;
}

MWCategoryRecomStoryService::MWCategoryRecomStoryService(uint32_t categoryID, uint32_t lastID, uint32_t ageID,
                                                         bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo) {}

std::shared_ptr<JceObject> MWCategoryRecomStoryService::getJceObj() {
    auto req = std::make_shared<SGetCategoryStorysReq>();
    req->uCategoryID = categoryID_;
    req->sComm = categoryComm(lastID_, ageID_);
    return req;
}

// ---- MWOneCategoryAlbumsAction ----

MWOneCategoryAlbumsAction::MWOneCategoryAlbumsAction(uint32_t categoryID, uint32_t lastID, uint32_t ageID,
                                                     bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo),
      keyString_(MWDataManager::key(categoryID, ageID)) {}

void MWOneCategoryAlbumsAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& cache = MWDataManager::shareInstance()->bookListDic();
    if (auto found = cache.find(keyString_); found != cache.end() && lastID_ == 0) {
        auto info = found->second.as<MWListInfo>();
        if (info && !info->result().empty()) {
            reportData(MWActionData(info));
            return;
        }
    }
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWOneCategoryAlbumsService>(categoryID_, lastID_, ageID_, isVideo_));
}

std::shared_ptr<MWBook> MWOneCategoryAlbumsAction::bookFromAlbum(const SAlbum& album, uint32_t ageID) {
    auto book = std::make_shared<MWBook>();
    book->setTitle(album.strName);
    book->setDesc(album.strIntro);
    book->setBookID(std::to_string(album.uID));
    book->setStoryCount(categoryAlbumInt32(album.uStoryCount));
    if (album.sLogo) {
        book->setIconURL(MWImagePiexHelper::picURLWithType(1, album.sLogo->strUrl));
        book->setPicVersion(categoryAlbumInt32(album.sLogo->uVer));
    }
    if (album.sPic) {
        book->setPicURL(MWImagePiexHelper::picURLWithType(4, album.sPic->strUrl));
        book->setPicVer(album.sPic->uVer);
    }
    book->setAgeID(ageID);
    book->setIsVideo(album.eType == 1);
    book->setStamp(album.uStamp);
    return book;
}

void MWOneCategoryAlbumsAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto reply = response.dataAs<SGetAlbumsResp>();
    if (!reply) {
        reportError(badReply());
        return;
    }
    core::Json book = MWCatalogueNewMarks::readBookFile();
    const int64_t launch = MWCatalogueNewMarks::launchStamp();
    MWListInfo::Entries albums;
    if (reply->vecAlbums) {
        albums.reserve(reply->vecAlbums->size());
        for (const SAlbum& source : *reply->vecAlbums) {
            auto album = bookFromAlbum(source, ageID_);
            album->setIsNew(MWCatalogueNewMarks::updateMark(
                book, MWCatalogueNewMarks::albumKey(album->bookID()), source.uStamp, launch));
            albums.emplace_back(album);
        }
    }
    MWCatalogueNewMarks::writeBookFile(book);

    auto& cache = MWDataManager::shareInstance()->bookListDic();
    std::shared_ptr<MWListInfo> info;
    if (auto found = cache.find(keyString_); found != cache.end()) {
        info = found->second.as<MWListInfo>();
    }
    if (info) {
        for (auto& album : albums) {
            info->result().push_back(std::move(album));
        }
    } else {
        info = std::make_shared<MWListInfo>();
        info->setResult(std::move(albums));
        cache[keyString_] = MWCacheValue(info);
    }
    info->setCountInNet(categoryAlbumInt32(reply->uTotal));
    reportData(MWActionData(info));
}

// ---- MWCategoryRecommandStoryAction ----

MWCategoryRecommandStoryAction::MWCategoryRecommandStoryAction(uint32_t categoryID, uint32_t lastID,
                                                               uint32_t ageID, bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo),
      keyString_(MWDataManager::key(categoryID, ageID)) {}

void MWCategoryRecommandStoryAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& cache = MWDataManager::shareInstance()->categoryRecommandStorys();
    if (auto found = cache.find(keyString_); found != cache.end() && lastID_ == 0) {
        if (auto stories = found->second.as<MWStoryArray>()) {
            reportData(MWActionData(stories));
            return;
        }
    }
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWCategoryRecomStoryService>(categoryID_, lastID_, ageID_, isVideo_));
}

void MWCategoryRecommandStoryAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto reply = response.dataAs<SGetCategoryStorysResp>();
    if (!reply) {
        reportError(badReply());
        return;
    }
    auto stories = std::make_shared<MWStoryArray>();
    if (reply->vecStorys) {
        for (const SStoryx& source : *reply->vecStorys) {
            auto story = MWBaseAction::getStoryWithJceStoryX(source);
            if (!story) {
                continue;
            }
            story->setAgeID(ageID_);
            story->setIsVideo(isVideo_);
            stories->push_back(std::move(story));
        }
    }
    MWDataManager::shareInstance()->categoryRecommandStorys()[keyString_] = MWCacheValue(stories);
    reportData(MWActionData(stories));
}

// ---- MWOneCategoryAction ----

MWOneCategoryAction::MWOneCategoryAction(uint32_t categoryID, uint32_t lastID, uint32_t ageID, bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID),
      backInfo_(std::make_shared<MWCacheDictionary>()), isVideo_(isVideo) {}

MWOneCategoryAction::~MWOneCategoryAction() {
    dropChild(listAction_);
    dropChild(headerAction_);
}

void MWOneCategoryAction::dropChild(const std::shared_ptr<MWBaseAction>& child) {
    if (child) {
        child->setActionDelegate({});
        child->cancel();
    }
}

void MWOneCategoryAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (listAction_ || headerAction_) {
        return;
    }
    auto self = std::weak_ptr<MWBaseActionDelegate>(
        std::static_pointer_cast<MWOneCategoryAction>(shared_from_this()));
    auto list = std::make_shared<MWOneCategoryAlbumsAction>(categoryID_, lastID_, ageID_, isVideo_);
    auto header = std::make_shared<MWCategoryRecommandStoryAction>(categoryID_, 0, ageID_, isVideo_);
    list->setActionDelegate(self);
    header->setActionDelegate(self);
    listAction_ = list;
    headerAction_ = header;
    currentBackNum_ = 0;
    totalNum_ = 2;
    backInfo_ = std::make_shared<MWCacheDictionary>();
    auto keep = shared_from_this();
    list->start();
    // The albums part may have answered (or failed, dropping the other part) inside its start.
    if (headerAction_ == header) {
        header->start();
    }
}

void MWOneCategoryAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWBaseAction::cancel();
    dropChild(std::exchange(listAction_, nullptr));
    dropChild(std::exchange(headerAction_, nullptr));
}

void MWOneCategoryAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    auto keep = shared_from_this();
    if (listAction_ && action == listAction_) {
        (*backInfo_)[kListKey] = data;
        listAction_.reset();
    } else if (headerAction_ && action == headerAction_) {
        (*backInfo_)[kHeaderKey] = data;
        headerAction_.reset();
    } else {
        return; // a part already dropped
    }
    ++currentBackNum_;
    if (currentBackNum_ >= totalNum_) {
        reportData(MWActionData(backInfo_));
    }
}

void MWOneCategoryAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    auto keep = shared_from_this();
    if (listAction_ && action == listAction_) {
        listAction_.reset();
        dropChild(std::exchange(headerAction_, nullptr));
    } else if (headerAction_ && action == headerAction_) {
        headerAction_.reset();
        dropChild(std::exchange(listAction_, nullptr));
    } else {
        return;
    }
    reportError(error);
}
