#include "app/account/photowall/MWPhotoWallActions.h"

#include <filesystem>
#include <system_error>

#include "app/account/photowall/MWPhotoWallDownloader.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/account/photowall/MWPhotoWallServices.h"
#include "app/foundation/CDPhoto.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"

namespace {

const core::Json& photosOfListReply(const core::Json& reply) {
    static const core::Json kNone = core::Json::array();
    if (!reply.is_object()) return kNone;
    auto response = reply.find("response");
    if (response == reply.end() || !response->is_object()) return kNone;
    auto photos = response->find("photos");
    if (photos == response->end() || !photos->is_array()) return kNone;
    return *photos;
}

// An entry's number member as an unsigned 32-bit id; nothing when it is no number in range.
std::optional<uint32_t> photoIdOfEntry(const core::Json& entry) {
    auto it = entry.find("id");
    if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
    const int64_t v = it->get<int64_t>();
    if (v < 0 || v > static_cast<int64_t>(UINT32_MAX)) return std::nullopt;
    return static_cast<uint32_t>(v);
}

std::optional<std::string> photoTextOfEntry(const core::Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool photoFlagOfEntry(const core::Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}

std::shared_ptr<const void> photoWallSender(MWBaseAction* action) {
    return std::static_pointer_cast<const void>(action->shared_from_this());
}

} // namespace

int64_t MWPhotoWallReplyCode(const MWServiceResponse& response) {
    const core::Json& reply = response.reply;
    if (!reply.is_object()) return -1;
    auto ret = reply.find("ret");
    if (ret == reply.end()) return response.kError ? -1 : 0;
    if (ret->is_object()) {
        auto inner = ret->find("ret");
        if (inner == ret->end()) return -1;
        ret = inner;
    }
    if (!ret->is_number_integer()) return -1;
    return ret->get<int64_t>();
}

// --- list of the signed-in user --------------------------------------------------------------------------

void MWPhotoWallGetListAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWPhotoWallGetListService>());
}

void MWPhotoWallGetListAction::replaceStoredPhotos(const core::Json& reply) {
    CDPhoto::deleteAllMatchingPredicate(store::Predicate::truePredicate());
    std::error_code ec;
    std::filesystem::remove_all(MWPhotoWallDownloader::photoFolder(), ec);
    if (ec) LOG_WARN("photo-wall", "cannot remove the photo folder: " << ec.message());
    const core::Json& photos = photosOfListReply(reply);
    const auto count = static_cast<int64_t>(photos.size());
    int64_t position = 0;
    for (const auto& entry : photos) {
        const int64_t index = count - position++;
        if (!entry.is_object()) continue;
        auto id = photoIdOfEntry(entry);
        if (!id) continue; // a row without an id could never be matched or named on disk
        auto row = CDPhoto::createNewObject();
        if (!row) continue;
        row->setPhotoID(*id);
        row->setImageURL(photoTextOfEntry(entry, "url"));
        row->setIconURL(MWPhotoData::iconURLOfEntry(entry));
        row->setIndex(index);
        row->setIsInlegal(photoFlagOfEntry(entry, "state"));
        row->setIsDefault(photoFlagOfEntry(entry, "default"));
    }
    auto saved = CDPhoto::saveCurrentContext();
    if (!saved) LOG_WARN("photo-wall", "cannot save the photo list: " << saved.error().message);
}

void MWPhotoWallGetListAction::receiveData(const MWServiceResponse& response) {
    releaseService();
    if (auto error = onError(response)) {
        userInfo_["GetList"] = error->code;
        postPhotoWallNotification(MWPhotoWallGetListNotification, photoWallSender(this), userInfo_);
        return;
    }
    auto self = std::static_pointer_cast<MWPhotoWallGetListAction>(shared_from_this());
    auto reply = std::make_shared<core::Json>(response.reply);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [reply] { replaceStoredPhotos(*reply); },
        [self, reply] {
            MWPhotoWallDownloader::shared()->startDownloading();
            self->reportData(MWActionData(reply));
            self->userInfo_["GetList"] = 0;
            postPhotoWallNotification(MWPhotoWallGetListNotification, photoWallSender(self.get()),
                                      self->userInfo_);
        }));
}

// --- list of another user --------------------------------------------------------------------------------

void MWPhotoWallGetOtherListAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWPhotoWallGetOtherListService>(userID_));
}

std::vector<MWPhotoData> MWPhotoWallGetOtherListAction::photosOfReply(const core::Json& reply) {
    std::vector<MWPhotoData> out;
    for (const auto& entry : photosOfListReply(reply)) {
        if (!entry.is_object()) continue;
        auto id = photoIdOfEntry(entry);
        if (!id) continue;
        MWPhotoData photo;
        photo.photoID = *id;
        photo.imageURL = photoTextOfEntry(entry, "url");
        photo.iconURL = MWPhotoData::iconURLOfEntry(entry);
        photo.isDefault = photoFlagOfEntry(entry, "default");
        out.push_back(std::move(photo));
    }
    return out;
}

void MWPhotoWallGetOtherListAction::receiveData(const MWServiceResponse& response) {
    releaseService();
    if (onError(response)) return;
    reportData(MWActionData(std::make_shared<std::vector<MWPhotoData>>(photosOfReply(response.reply))));
}

// --- delete ----------------------------------------------------------------------------------------------

void MWPhotoWallDeletePhotoAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWPhotoWallDeletePhotoService>(photoID_));
}

void MWPhotoWallDeletePhotoAction::cancel() {
    setActionDelegate({});
    releaseService();
}

void MWPhotoWallDeletePhotoAction::receiveData(const MWServiceResponse& response) {
    releaseService();
    const int64_t code = MWPhotoWallReplyCode(response);
    auto self = std::static_pointer_cast<MWPhotoWallDeletePhotoAction>(shared_from_this());
    if (code != 0) {
        reportError(core::Error{kMWServiceErrorDomain, code, ""});
        postPhotoWallNotification(MWPhotoWallDeletePhotoActionNotification, photoWallSender(this),
                                  {{"ret", code}});
        return;
    }
    const uint32_t id = photoID_;
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [id] {
            CDPhoto::deleteAllMatchingPredicate(store::Key("photoID") == static_cast<int64_t>(id));
            auto saved = CDPhoto::saveCurrentContext();
            if (!saved) LOG_WARN("photo-wall", "cannot save a deleted photo: " << saved.error().message);
            core::files::remove(MWPhotoWallDownloader::imageFilePath(id));
            core::files::remove(MWPhotoWallDownloader::iconFilePath(id));
        },
        [self, id] {
            self->reportData(MWActionData(std::make_shared<uint32_t>(id)));
            postPhotoWallNotification(MWPhotoWallDeletePhotoActionNotification, photoWallSender(self.get()),
                                      {{"ret", 0}});
        }));
}

// --- set cover -------------------------------------------------------------------------------------------

void MWPhotoWallSetDefaultAction::start() {
    if (service()) return;
    sendService(std::make_shared<MWPhotoWallSetDefaultService>(photoID_));
}

void MWPhotoWallSetDefaultAction::receiveData(const MWServiceResponse& response) {
    releaseService();
    postPhotoWallNotification(MWPhotoWallSetDefaultActionNotification, photoWallSender(this),
                              {{"ret", MWPhotoWallReplyCode(response)}});
}
