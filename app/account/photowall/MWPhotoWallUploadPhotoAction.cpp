/*
 * Uploads one picture and records it locally. The action gives the JPEG bytes to a service, which
 * computes the query value on its own thread, sends from the main thread and reports through a
 * weak delegate. On success the action stores the row on the serial work queue, then writes the
 * files and posts in that operation's completion. Each start makes a new service, and cancelling
 * the old one silences it. Once the row is queued, cancel() no longer prevents the post.
 */
#include "app/account/photowall/MWPhotoWallUploadPhotoAction.h"

#include <string_view>
#include <thread>

#include "app/account/MWAccountCommonMethod.h"
#include "app/account/photowall/MWPhotoData.h"
#include "app/account/photowall/MWPhotoWallDownloader.h"
#include "app/account/photowall/MWPhotoWallNotifications.h"
#include "app/foundation/CDPhoto.h"
#include "app/foundation/MWImageCategories.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWBaseService.h"
#include "app/protocol/transport/MWNetCallRequest.h"
#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Url.h"

namespace {
// Copies nothing: the view is valid only while the vector lives unchanged.
std::string_view jpegBytesView(const std::vector<uint8_t>& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}
} // namespace

// --- service ---------------------------------------------------------------------------------------------

MWPhotoWallUploadPhotoService::~MWPhotoWallUploadPhotoService() {
    if (request_) request_->clearDelegatesAndCancel();
}

std::optional<std::string>
MWPhotoWallUploadPhotoService::pathStringWithImageData(const std::vector<uint8_t>& data) {
    if (data.empty()) return std::nullopt;
    auto user = MWAccountCommonMethod::tencentGarrowUser();
    auto ticket = MWAccountCommonMethod::tencentAccessToken();
    if (!user || user->empty() || !ticket || ticket->empty()) return std::nullopt;
    // Both digests cover exactly the bytes that send() uses as the request body; changing the
    // bytes in between would make them disagree.
    const std::string md5 = core::digest::md5Hex(jpegBytesView(data));
    const std::string sha = core::digest::sha1Hex(jpegBytesView(data));
    if (md5.empty() || sha.empty()) return std::nullopt;
    const std::string text = "user=" + *user + "&ticket=" + *ticket + "&md5=" + md5 + "&sha=" + sha;
    auto cipher = GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                   GWTeaKeyGenerator::teaKeyOfCID());
    // The cipher is raw binary, so it needs a text form before it can go into an address.
    return core::base64::encode(
        std::string_view(reinterpret_cast<const char*>(cipher.data()), cipher.size()));
}

std::string MWPhotoWallUploadPhotoService::uploadURL(const std::string& pathValue) {
    // A bare "+" in a query is commonly decoded as a space, which would corrupt the Base64 text.
    return MWServerHosts::jsonURL(kUploadPath) + "?path=" + core::url::percentEscape(pathValue, "+/=");
}

void MWPhotoWallUploadPhotoService::startWithData(std::vector<uint8_t> data) {
    // The thread holds the service weakly, so releasing the service during the digest work means
    // nothing is sent. Without a shared_ptr owner this pointer would be empty and no report would
    // ever come.
    std::weak_ptr<MWPhotoWallUploadPhotoService> weak = weak_from_this();
    auto mainLoop = core::RunLoop::main();
    // The lambda is mutable so that the bytes can be moved, not copied, into the block posted to
    // the main loop.
    std::thread([weak, mainLoop, data = std::move(data)]() mutable {
        auto pathValue = pathStringWithImageData(data);
        mainLoop->post([weak, pathValue, data = std::move(data)] {
            if (auto self = weak.lock()) self->send(pathValue, data);
        });
    }).detach();
}

void MWPhotoWallUploadPhotoService::send(const std::optional<std::string>& pathValue,
                                         const std::vector<uint8_t>& body) {
    // A cancel() during the digest work finds no request to stop, so this flag is what prevents
    // the send.
    if (cancelled_) return;
    // Signed-out and no-picture uploads end here, so they fail through the same delegate path as a
    // refused one.
    if (!pathValue || pathValue->empty() || body.empty()) {
        fail(std::nullopt);
        return;
    }
    auto request = MWNetCallRequest::requestWithURL(uploadURL(*pathValue));
    request->setTeaKey(GWTeaKeyGenerator::teaKeyOfCID());
    request->setAllowTeaEncryptedResponse(true);
    // The body goes out as plain JPEG; the key set above is for a reply that may arrive
    // enciphered.
    request->setShouldTeaEncryptRequestBody(false);
    request->appendPostData(std::string(jpegBytesView(body)));
    request->setDelegate(weak_from_this());
    // Kept before the start, so that cancel() can reach the request from then on.
    request_ = request;
    request->startAsynchronous();
}

void MWPhotoWallUploadPhotoService::cancel() {
    // The flag is not reset, so a cancelled service cannot send again.
    cancelled_ = true;
    delegate_.reset();
    // Moving leaves request_ empty, so a second cancel() or the destructor finds nothing to do.
    if (auto request = std::move(request_)) request->clearDelegatesAndCancel();
}

void MWPhotoWallUploadPhotoService::fail(const std::optional<core::Json>& reply) {
    // The action drops its service inside this call, which may destroy this object; touch no
    // member afterwards.
    if (auto delegate = delegate_.lock()) delegate->onFailedWithResponse(reply);
}

void MWPhotoWallUploadPhotoService::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    request_.reset();
    const std::string body = request->responseData();
    auto parsed = MWUtilityClass::jsonParser(std::string_view(body));
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (parsed && parsed->is_object()) {
        auto ret = parsed->find("ret");
        // A reply without "ret" counts as success, as does a numeric 0; 5 or the text "0" is a
        // failure.
        if (ret == parsed->end() || (ret->is_number() && ret->get<double>() == 0)) {
            delegate->onSucceedWithResponse(*parsed);
            return;
        }
    }
    // The parsed object is passed on so that the action can read its "ret".
    delegate->onFailedWithResponse(parsed && parsed->is_object() ? parsed : std::nullopt);
}

void MWPhotoWallUploadPhotoService::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    request->clearDelegatesAndCancel();
    request_.reset();
    fail(std::nullopt);
}

// --- action ----------------------------------------------------------------------------------------------

MWPhotoWallUploadPhotoAction::~MWPhotoWallUploadPhotoAction() {
    // Cancels silently: shared_from_this() cannot be used in a destructor, so post() must not be
    // called here.
    if (service_) service_->cancel();
}

void MWPhotoWallUploadPhotoAction::startWithImage(const ui::ImagePtr& image) {
    auto jpeg = image ? MWImageCategories::generateSquareData(image) : std::nullopt;
    // A missing picture becomes empty bytes and goes the normal way, so its -1 comes from send()
    // failing rather than from a special case here.
    startWithImageData(jpeg.value_or(std::vector<uint8_t>{}));
}

void MWPhotoWallUploadPhotoAction::startWithImageData(std::vector<uint8_t> jpeg) {
    // A new start replaces the upload still waiting for its reply, and that one never posts.
    cancel();
    // The action keeps its own copy, because the files are written from it after the reply.
    imageData_ = std::move(jpeg);
    service_ = std::make_shared<MWPhotoWallUploadPhotoService>(weak_from_this());
    service_->startWithData(imageData_);
}

void MWPhotoWallUploadPhotoAction::cancel() {
    if (auto service = std::move(service_)) service->cancel();
}

void MWPhotoWallUploadPhotoAction::post(int64_t code) {
    postPhotoWallNotification(MWPhotoWallUploadPhotoActionNotification,
                              std::static_pointer_cast<const void>(shared_from_this()), {{"ret", code}});
}

void MWPhotoWallUploadPhotoAction::onFailedWithResponse(const std::optional<core::Json>& reply) {
    // Released before the post, so that an observer sees isRunning() as false and can start again
    // from the notification.
    service_.reset();
    int64_t code = -1;
    if (reply && reply->is_object()) {
        auto ret = reply->find("ret");
        if (ret != reply->end() && ret->is_number_integer()) {
            const int64_t value = ret->get<int64_t>();
            // Only 5 and 3 pass through; a "ret" of 7, for example, is posted as -1.
            if (value == 5 || value == 3) code = value;
        }
    }
    post(code);
}

void MWPhotoWallUploadPhotoAction::onSucceedWithResponse(const core::Json& reply) {
    service_.reset();
    auto id = reply.find("id");
    auto url = reply.find("url");
    auto iconURL = MWPhotoData::iconURLOfEntry(reply);
    // The order matters: each iterator is compared with end() before it is read. The range test
    // protects the cast below, where 4294967296 would wrap to 0.
    if (id == reply.end() || !id->is_number_integer() || id->get<int64_t>() < 0 ||
        id->get<int64_t>() > static_cast<int64_t>(UINT32_MAX) || url == reply.end() || !url->is_string() ||
        !iconURL) {
        post(-1);
        return;
    }
    const auto photoID = static_cast<uint32_t>(id->get<int64_t>());
    const std::string imageURL = url->get<std::string>();
    // The strong reference keeps the action alive until the completion has posted, even if its
    // owner lets go.
    auto self = shared_from_this();
    // Written on the work queue, read by the completion on the main thread after the block has run.
    auto stored = std::make_shared<bool>(false);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [photoID, imageURL, iconURL, stored] {
            // Read inside the serial operation, so no other queued change comes between finding
            // the highest index and saving. Rows with 1, 2 and 5 give the new photo 6; an empty
            // wall gives it 1.
            int64_t highest = 0;
            if (auto rows = CDPhoto::findAllSortByKey("index", true); rows && !rows.value().empty())
                highest = rows.value().back()->index().value_or(0);
            auto row = CDPhoto::createNewObject();
            // Returning here leaves stored false, which the completion turns into -1.
            if (!row) return;
            row->setPhotoID(photoID);
            row->setImageURL(imageURL);
            row->setIconURL(iconURL);
            row->setIndex(highest + 1);
            auto saved = CDPhoto::saveCurrentContext();
            if (!saved) {
                LOG_WARN("photo-wall", "cannot save an uploaded photo: " << saved.error().message);
                // The unsaved row must not reach a later save of this context.
                row->deleteInContext(row->managedObjectContext());
                return;
            }
            *stored = true;
        },
        [self, photoID, stored] {
            // The server holds the photo, but this device does not: the next list fetch brings it. Until
            // then the upload counts as failed, and no files are written for a row that does not exist.
            if (!*stored) {
                self->post(-1);
                return;
            }
            if (!self->imageData_.empty()) {
                core::files::createFolders(MWPhotoWallDownloader::photoFolder());
                // Both files receive the same JPEG bytes despite their .png names. Once present,
                // they also keep startDownloading() from fetching this photo.
                for (const auto& path : {MWPhotoWallDownloader::imageFilePath(photoID),
                                         MWPhotoWallDownloader::iconFilePath(photoID)}) {
                    // A failed write is only logged and the upload still posts 0, since the row is
                    // saved and a later startDownloading() fetches the absent file.
                    auto written = core::files::writeAtomically(path, jpegBytesView(self->imageData_));
                    if (!written)
                        LOG_WARN("photo-wall", "cannot write an uploaded photo: " << written.error().message);
                }
            }
            // Posted last, so that observers look for the files only after the writes were tried.
            self->post(0);
        }));
}
