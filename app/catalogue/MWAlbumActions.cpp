#include "app/catalogue/MWAlbumActions.h"

#include <utility>

#include "app/catalogue/MWCatalogueListCache.h"
#include "app/foundation/MWAStory.h"
#include "app/protocol/MWCompatibilityAction.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "platform/core/ThreadChecker.h"

namespace {

// A reply that decoded but is not the record the call answers.
core::Error albumBadReply() {
    return MWServiceError(0);
}

template <typename T> std::weak_ptr<MWBaseActionDelegate> albumDelegateOf(T* self) {
    return std::weak_ptr<MWBaseActionDelegate>(std::static_pointer_cast<T>(self->shared_from_this()));
}

} // namespace

// ---- MWGetAlbumInfoAction ----

MWGetAlbumInfoAction::MWGetAlbumInfoAction(uint32_t albumID, uint32_t ageID, bool isVideo, std::string picURL,
                                           uint32_t picVer, std::string albumName)
    : albumID_(albumID), ageID_(ageID), isVideo_(isVideo), picURL_(std::move(picURL)), picVer_(picVer),
      keyString_(MWDataManager::key(albumID, ageID)), albumName_(std::move(albumName)) {}

MWGetAlbumInfoAction::~MWGetAlbumInfoAction() = default;

void MWGetAlbumInfoAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A list that already knows the album's picture and name needs no header request (and caches nothing).
    if (!picURL_.empty() && !albumName_.empty()) {
        auto header = std::make_shared<MWOneBookStoryListHeaderData>();
        header->picurl = picURL_;
        header->picVersion = catalogueInt32(picVer_);
        reportData(MWActionData(header));
        return;
    }
    auto& cache = MWDataManager::shareInstance()->oneBookHeaderDic();
    if (auto found = cache.find(keyString_); found != cache.end()) {
        if (auto header = found->second.as<MWOneBookStoryListHeaderData>()) {
            reportData(MWActionData(header));
            return;
        }
    }
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWGetAlbumInfoService>(albumID_, ageID_, isVideo_));
}

void MWGetAlbumInfoAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto album = response.dataAs<SAlbum>();
    if (!album) {
        reportError(albumBadReply());
        return;
    }
    auto header = std::make_shared<MWOneBookStoryListHeaderData>();
    if (album->sPic) {
        header->picurl = MWImagePiexHelper::picURLWithType(4, album->sPic->strUrl);
        header->picVersion = catalogueInt32(album->sPic->uVer);
    }
    header->name = album->strName;
    MWDataManager::shareInstance()->oneBookHeaderDic()[keyString_] = MWCacheValue(header);
    reportData(MWActionData(header));
}

// ---- MWOneAlbumStoryAction ----

MWOneAlbumStoryAction::MWOneAlbumStoryAction(uint32_t albumID, uint32_t lastID, std::string albumName,
                                             uint32_t ageID, bool isVideo)
    : ageID_(ageID), albumID_(albumID), lastID_(lastID), keyString_(MWDataManager::key(albumID, ageID)),
      albumName_(std::move(albumName)), isVideo_(isVideo) {}

MWOneAlbumStoryAction::~MWOneAlbumStoryAction() = default;

void MWOneAlbumStoryAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto info = cachedFirstPage(MWDataManager::shareInstance()->bookStoryDic(), keyString_, lastID_)) {
        reportData(MWActionData(info));
        return;
    }
    if (service()) {
        return;
    }
    sendService(std::make_shared<MWOneAlbumStoryService>(albumID_, lastID_, ageID_, isVideo_));
}

void MWOneAlbumStoryAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) {
        return;
    }
    auto reply = response.dataAs<SGetAlbumStorysResp>();
    if (!reply) {
        reportError(albumBadReply());
        return;
    }
    auto& cache = MWDataManager::shareInstance()->bookStoryDic();
    auto info = MWListInfo::keptIn(cache, keyString_);
    // A story's order is its place in the whole album: the page starts after the stories already held.
    const size_t held = info ? info->result().size() : 0;
    MWListInfo::Entries stories;
    if (reply->vecStorys) {
        stories.reserve(reply->vecStorys->size());
        for (size_t i = 0; i < reply->vecStorys->size(); ++i) {
            auto story = MWBaseAction::getStoryWithJceStory((*reply->vecStorys)[i], albumID_, albumName_,
                                                            static_cast<uint32_t>(held + i));
            story->setAgeID(ageID_);
            story->setIsVideo(isVideo_);
            stories.push_back(MWCacheValue(story));
        }
    }
    info = appendCachedPage(cache, keyString_, std::move(info), std::move(stories),
                            catalogueInt32(reply->uTotal));
    reportData(MWActionData(info));
}

// ---- MWGetAlbumInfoAndStorysAction ----

MWGetAlbumInfoAndStorysAction::MWGetAlbumInfoAndStorysAction(uint32_t albumID, uint32_t ageID,
                                                             uint32_t lastID, bool isVideo,
                                                             std::string picURL, uint32_t picVer,
                                                             std::string albumName)
    : albumID_(albumID), ageID_(ageID), isVideo_(isVideo), picURL_(std::move(picURL)), picVer_(picVer),
      albumName_(std::move(albumName)), lastID_(lastID) {}

MWGetAlbumInfoAndStorysAction::~MWGetAlbumInfoAndStorysAction() = default;

void MWGetAlbumInfoAndStorysAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (isLoading()) {
        return;
    }
    startParts(
        std::make_shared<MWOneAlbumStoryAction>(albumID_, lastID_, albumName_, ageID_, isVideo_),
        std::make_shared<MWGetAlbumInfoAction>(albumID_, ageID_, isVideo_, picURL_, picVer_, albumName_));
}

void MWGetAlbumInfoAndStorysAction::onAction(const std::shared_ptr<MWBaseAction>& action,
                                             const core::Error& error) {
    auto keep = shared_from_this();
    if (listAction_ && action == listAction_) {
        dropChild(std::exchange(headerAction_, nullptr));
    } else if (headerAction_ && action == headerAction_) {
        dropChild(std::exchange(listAction_, nullptr));
    } else {
        return;
    }
    reportError(error);
}

// ---- MWCheckAlbumInfoAction ----

MWCheckAlbumInfoAction::MWCheckAlbumInfoAction(uint32_t albumID, uint32_t ageID, uint32_t lastID,
                                               bool isVideo, std::string picURL, uint32_t picVer,
                                               std::string albumName, uint32_t storyID)
    : albumID_(albumID), ageID_(ageID), isVideo_(isVideo), picURL_(std::move(picURL)), picVer_(picVer),
      albumName_(std::move(albumName)), lastID_(lastID), storyID_(storyID) {}

MWCheckAlbumInfoAction::~MWCheckAlbumInfoAction() {
    cancel();
}

void MWCheckAlbumInfoAction::startAlbum(uint32_t ageID) {
    twoAction_ = std::make_shared<MWGetAlbumInfoAndStorysAction>(albumID_, ageID, lastID_, isVideo_, picURL_,
                                                                 picVer_, albumName_);
    twoAction_->setActionDelegate(albumDelegateOf(this));
    auto child = twoAction_;
    child->start();
}

void MWCheckAlbumInfoAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (oneAction_ || twoAction_) {
        return;
    }
    auto keep = shared_from_this();
    if (ageID_ != 0) {
        startAlbum(ageID_);
        return;
    }
    oneAction_ = std::make_shared<MWCompatibilityAction>(std::vector<int64_t>{storyID_});
    oneAction_->setActionDelegate(albumDelegateOf(this));
    auto child = oneAction_;
    child->start();
}

void MWCheckAlbumInfoAction::cancel() {
    for (std::shared_ptr<MWBaseAction> child :
         {std::shared_ptr<MWBaseAction>(std::exchange(oneAction_, nullptr)),
          std::shared_ptr<MWBaseAction>(std::exchange(twoAction_, nullptr))}) {
        if (child) {
            child->setActionDelegate({});
            child->cancel();
        }
    }
}

void MWCheckAlbumInfoAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    auto keep = shared_from_this();
    if (twoAction_ && action == twoAction_) {
        auto child = std::exchange(twoAction_, nullptr);
        child->setActionDelegate({});
        child->cancel();
        reportData(data);
        return;
    }
    if (!oneAction_ || action != oneAction_) {
        return;
    }
    auto child = std::exchange(oneAction_, nullptr);
    child->cancel();
    child->setActionDelegate({});
    if (auto report = data.as<MWCompatibilityReport>()) {
        for (const auto& story : report->found) {
            if (!story || static_cast<uint32_t>(story->storyID()) != storyID_) {
                continue;
            }
            albumID_ = static_cast<uint32_t>(story->albumid().value_or(albumID_));
            if (!albumName_.empty()) {
                albumName_ = story->categoryName().value_or(albumName_);
                break;
            }
        }
    }
    startAlbum(MWDataManager::shareInstance()->allAgeID());
}

void MWCheckAlbumInfoAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    auto keep = shared_from_this();
    if (twoAction_ && action == twoAction_) {
        auto child = std::exchange(twoAction_, nullptr);
        child->setActionDelegate({});
        child->cancel();
    } else if (oneAction_ && action == oneAction_) {
        auto child = std::exchange(oneAction_, nullptr);
        child->setActionDelegate({});
        child->cancel();
    } else {
        return;
    }
    reportError(error);
}
