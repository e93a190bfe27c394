#include "app/catalogue/MWOneCategoryAction.h"

#include "app/catalogue/MWAlbumServices.h"
#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWCatalogueListCache.h"
#include "app/catalogue/MWCatalogueNewMarks.h"
#include "app/foundation/MWAStory.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "platform/core/ThreadChecker.h"

namespace {

core::Error badReply() {
    return MWServiceError(0);
}

} // namespace

// ---- Services ----

MWCategoryPageService::MWCategoryPageService(uint32_t categoryID, uint32_t lastID, uint32_t ageID,
                                             bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo) {}

template <typename Request> std::shared_ptr<JceObject> MWCategoryPageService::categoryRequest() const {
    auto req = std::make_shared<Request>();
    req->uCategoryID = categoryID_;
    req->sComm = makeCatalogueComm(lastID_, ageID_);
    return req;
}

std::shared_ptr<JceObject> MWOneCategoryAlbumsService::getJceObj() {
    return categoryRequest<SGetAlbumsReq>();
}

std::shared_ptr<JceObject> MWCategoryRecomStoryService::getJceObj() {
    return categoryRequest<SGetCategoryStorysReq>();
}

// ---- MWOneCategoryAlbumsAction ----

MWOneCategoryAlbumsAction::MWOneCategoryAlbumsAction(uint32_t categoryID, uint32_t lastID, uint32_t ageID,
                                                     bool isVideo)
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo),
      keyString_(MWDataManager::key(categoryID, ageID)) {}

void MWOneCategoryAlbumsAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto info = cachedFirstPage(MWDataManager::shareInstance()->bookListDic(), keyString_, lastID_)) {
        reportData(MWActionData(info));
        return;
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
    book->setStoryCount(catalogueInt32(album.uStoryCount));
    if (album.sLogo) {
        book->setIconURL(MWImagePiexHelper::picURLWithType(1, album.sLogo->strUrl));
        book->setPicVersion(catalogueInt32(album.sLogo->uVer));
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
    auto info = appendCachedPage(cache, keyString_, MWListInfo::keptIn(cache, keyString_), std::move(albums),
                                 catalogueInt32(reply->uTotal));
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
    : categoryID_(categoryID), lastID_(lastID), ageID_(ageID), isVideo_(isVideo) {}

MWOneCategoryAction::~MWOneCategoryAction() = default;

void MWOneCategoryAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isLoading()) {
        return;
    }
    // Each load answers a dictionary of its own.
    backInfo_ = std::make_shared<MWCacheDictionary>();
    startParts(std::make_shared<MWOneCategoryAlbumsAction>(categoryID_, lastID_, ageID_, isVideo_),
               std::make_shared<MWCategoryRecommandStoryAction>(categoryID_, 0, ageID_, isVideo_));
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
