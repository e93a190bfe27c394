#include "app/recording/upload/MWMCModifyAction.h"

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/recording/upload/MWUploadManager.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/NetError.h"

namespace {

constexpr const char* kModifyTag = "modify";

bool modifySignedIn() {
    return MWAccountCommonMethod::tencentAccessToken().has_value() &&
           MWAccountCommonMethod::tencentOpenID().has_value();
}

int64_t modifyUserNumber() {
    auto user = MWAccountCommonMethod::tencentGarrowUser();
    if (!user) return 0;
    try {
        return static_cast<int32_t>(std::stoll(*user));
    } catch (...) {
        return 0;
    }
}

void signInMembers(core::Json& header) {
    header["user"] = modifyUserNumber();
    header["openid"] = MWAccountCommonMethod::tencentOpenID().value_or("");
    header["ticket"] = MWAccountCommonMethod::tencentAccessToken().value_or("");
}

void saveModifiedRecord() {
    if (auto status = CDRecord::saveCurrentContext(); !status) {
        LOG_WARN(kModifyTag, "cannot save the recording: " << status.error().message);
    }
}

} // namespace

MWMCModifyData MWMCModifyData::fromRecord(CDRecord& record, bool share) {
    MWMCModifyData data;
    data.modifyDataID = record.upload_GWService_ID().value_or("");
    data.author = MWAccountCommonMethod::userBabyName();
    data.utime = static_cast<int32_t>(static_cast<int64_t>(record.update_ts().value_or(0)));
    data.name = record.display_name();
    data.picName = record.pic_fileName();
    if (record.isModifyImage().value_or(false)) data.modifyPicPath = record.pic_path();
    data.objectID = record.objectID();
    data.share = share;
    data.gameID = record.gameID();
    return data;
}

// --- MWMCModifyAction ----------------------------------------------------------------------------------

MWMCModifyAction::MWMCModifyAction(MWMCModifyData data) : data_(std::move(data)) {}

MWMCModifyAction::~MWMCModifyAction() {
    cancel();
}

core::Error MWMCModifyAction::dealWithErrorCode(const core::Error& error) {
    if (error.domain == net::kHttpErrorDomain) return error;
    const int64_t c = error.code;
    const bool loginExpired =
        (c >= 100013 && c <= 100016) || c == 100030 || (c >= -24 && c <= -20) || c == -3;
    return MWUploadErrors::error(loginExpired ? MWUploadErrors::kQQLoginExpired
                                              : MWUploadErrors::kCloudUploadFailed);
}

void MWMCModifyAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (!modifySignedIn()) {
        fail(MWUploadErrors::error(MWUploadErrors::kNotSignedIn));
        return;
    }
    if (!data_.modifyPicPath) {
        startCommand(std::nullopt);
        return;
    }
    // A new picture always starts from its first byte with a fresh address.
    std::weak_ptr<MWMCModifyAction> weak = weak_from_this();
    const store::ObjectID id = data_.objectID;
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [id] {
            auto record = CDRecord::getCurrentThreadRecordWithID(id);
            if (!record) return;
            for (const char* key : {"upload_pic_csum", "upload_pic_fileID", "upload_pic_host_port",
                                    "upload_pic_offset", "upload_pic_uploadState"})
                record->setValue(key, store::Value());
            saveModifiedRecord();
        },
        [weak] {
            auto self = weak.lock();
            if (!self || self->cancelled_) return;
            self->addressService_ = std::make_shared<MWMCUploadAddService>(
                0, self->data_.picName.value_or(""), *self->data_.modifyPicPath, self->data_.objectID);
            self->addressService_->setDelegate(std::static_pointer_cast<MWMCUploadAddServiceDelegate>(self));
            self->addressService_->start();
        }));
}

void MWMCModifyAction::cancel() {
    cancelled_ = true;
    if (addressService_) {
        addressService_->cancel();
        addressService_.reset();
    }
    if (fileService_) {
        fileService_->cancel();
        fileService_.reset();
    }
    if (commandAction_) {
        commandAction_->setActionDelegate({});
        commandAction_->cancel();
        commandAction_.reset();
    }
}

void MWMCModifyAction::fail(const core::Error& error) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->modifyFailed(keep, error);
}

void MWMCModifyAction::addressServiceSuccess(const std::shared_ptr<MWMCUploadAddService>&,
                                             const MWOneUploadFileInfo& info) {
    auto keep = shared_from_this();
    picInfo_ = info;
    if (addressService_) {
        addressService_->cancel();
        addressService_.reset();
    }
    fileService_ = std::make_shared<MWMCUploadfileSerice>(info);
    fileService_->setDelegate(std::static_pointer_cast<MWMCUploadFileServiceDelegate>(keep));
    fileService_->start();
}

void MWMCModifyAction::addressServiceFailed(const std::shared_ptr<MWMCUploadAddService>&,
                                            const core::Error& error) {
    auto keep = shared_from_this();
    if (addressService_) {
        addressService_->cancel();
        addressService_.reset();
    }
    fail(dealWithErrorCode(error));
}

void MWMCModifyAction::fileServiceSuccess(const std::shared_ptr<MWMCUploadfileSerice>&) {
    auto keep = shared_from_this();
    if (fileService_) {
        fileService_->cancel();
        fileService_.reset();
    }
    startCommand(picInfo_);
}

void MWMCModifyAction::fileServiceFailed(const std::shared_ptr<MWMCUploadfileSerice>&,
                                         const core::Error& error) {
    auto keep = shared_from_this();
    if (fileService_) {
        fileService_->cancel();
        fileService_.reset();
    }
    fail(error);
}

void MWMCModifyAction::fileServiceUpload(const std::shared_ptr<MWMCUploadfileSerice>&, float progress) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->modifyProgress(keep, progress * CDRecord::kUploadShare);
}

void MWMCModifyAction::startCommand(std::optional<MWOneUploadFileInfo> pic) {
    commandAction_ = std::make_shared<MWMCGWModifyAction>(data_, std::move(pic));
    commandAction_->setActionDelegate(std::static_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
    commandAction_->start();
}

void MWMCModifyAction::onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData&) {
    auto keep = shared_from_this();
    commandAction_.reset();
    if (auto d = delegate_.lock()) {
        d->modifyProgress(keep, 1.0f);
        d->modifySuccess(keep);
    }
}

void MWMCModifyAction::onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& error) {
    auto keep = shared_from_this();
    commandAction_.reset();
    if ((error.code == 11 || error.code == 12) && error.domain != net::kHttpErrorDomain) {
        GWSignUpManager::logOutTencent();
        fail(MWUploadErrors::error(MWUploadErrors::kQQLoginExpired));
        return;
    }
    fail(error);
}

// --- Command 505 ---------------------------------------------------------------------------------------

MWMCGWModifyService::MWMCGWModifyService(MWMCModifyData data, std::optional<MWOneUploadFileInfo> pic)
    : data_(std::move(data)), pic_(std::move(pic)) {}

void MWMCGWModifyService::updateRequestHeader(core::Json& header) {
    signInMembers(header);
}

core::Json MWMCGWModifyService::postObject() {
    core::Json story = core::Json::object();
    story["id"] = data_.modifyDataID;
    if (data_.author) story["author"] = *data_.author;
    story["utime"] = data_.utime;
    story["share"] = data_.share ? 1 : 0;
    if (data_.name) story["name"] = *data_.name;
    if (pic_) {
        story["pic"] = core::Json{{"fid", pic_->file_id},
                                  {"fname", data_.picName.value_or("")},
                                  {"type", 2},
                                  {"size", pic_->fileSize},
                                  {"md5", pic_->md5Str},
                                  {"sha", pic_->sha1Str}};
    }
    return core::Json{{"story", std::move(story)}, {"gameid", data_.gameID}};
}

MWMCGWModifyAction::MWMCGWModifyAction(MWMCModifyData data, std::optional<MWOneUploadFileInfo> pic)
    : data_(std::move(data)), pic_(std::move(pic)) {}

void MWMCGWModifyAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWMCGWModifyService>(data_, pic_));
}

void MWMCGWModifyAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    std::weak_ptr<MWBaseAction> weak = weak_from_this();
    const store::ObjectID id = data_.objectID;
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [id] {
            auto record = CDRecord::getCurrentThreadRecordWithID(id);
            if (!record) return;
            record->setServer_update_ts(record->update_ts());
            saveModifiedRecord();
        },
        [weak] {
            auto self = std::static_pointer_cast<MWMCGWModifyAction>(weak.lock());
            if (self) self->reportData(MWActionData());
        }));
}

// --- Command 534 ---------------------------------------------------------------------------------------

core::Json MWMCDeleteService::postObject() {
    int32_t id = 0;
    try {
        id = static_cast<int32_t>(std::stoll(rid_));
    } catch (...) {
        id = 0;
    }
    return core::Json{{"id", id}};
}

void MWMCRemoveOneAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!modifySignedIn()) {
        reportError(MWUploadErrors::error(MWUploadErrors::kNotSignedIn));
        return;
    }
    if (service()) return;
    sendService(std::make_shared<MWMCDeleteService>(rid_));
}

void MWMCRemoveOneAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (!response.kError) {
        reportData(MWActionData(std::make_shared<std::string>(rid_)));
        return;
    }
    core::Error error = *response.kError;
    if (error.code == 11 || error.code == 12) {
        GWSignUpManager::logOutTencent();
        error = MWUploadErrors::error(MWUploadErrors::kNotSignedIn);
    }
    reportError(error);
}
