/*
 * Assembles one recording and its description into a single POST body and hands it to the network
 * request. defaultRequestMake() calls postBody(), which joins the enciphered message from
 * jsonData() with the raw bytes from audioData(); storyDic() describes the same file by size and
 * digests. The recording must therefore be set with setData() before the request is made. Upload
 * progress comes back through a handler and leaves as a notification.
 */
#include "app/recording/upload/MW501UploadService.h"

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Gzip.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ThreadChecker.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr const char* kUploadCRLF = "\r\n";
constexpr const char* kUploadUnnamed = "未命名";

} // namespace

std::string MW501UploadService::serverURL() {
    return MWServerHosts::jsonURL(kUploadPath);
}

std::optional<std::string> MW501UploadService::audioData() const {
    if (!data_.uploadMusicPath) return std::nullopt;
    return core::files::readAll(*data_.uploadMusicPath);
}

std::optional<core::Json> MW501UploadService::storyDic() {
    auto bytes = audioData();
    // An empty file counts as a missing one, and postObject() then leaves out "story" altogether.
    if (!bytes || bytes->empty()) return std::nullopt;
    core::Json story = core::Json::object();
    story["name"] = data_.name;
    story["seconds"] = data_.timeLength;
    story["ctime"] = data_.createTime;
    story["utime"] = data_.uTime;
    story["share"] = 1;
    if (data_.author && !data_.author->empty()) story["author"] = *data_.author;
    story["size"] = static_cast<int32_t>(bytes->size());
    story["md5"] = core::digest::md5Hex(*bytes);
    story["sha"] = core::digest::sha1Hex(*bytes);
    return story;
}

core::Json MW501UploadService::postObject() {
    core::Json request = core::Json::object();
    if (auto story = storyDic()) request["story"] = std::move(*story);
    if (data_.gameID != 0) request["gameid"] = data_.gameID;
    return request;
}

std::string MW501UploadService::jsonData() {
    auto envelope = getPostData().value_or("");
    // Compression has to come first: enciphered bytes look random and would hardly shrink.
    const std::string zipped = core::gzip(envelope);
    auto enciphered =
        GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(zipped.data()), zipped.size()),
                         GWTeaKeyGenerator::teaKeyOfCID());
    return std::string(enciphered.begin(), enciphered.end());
}

std::string MW501UploadService::fileName() const {
    if (data_.uploadMusicName && !data_.uploadMusicName->empty()) return *data_.uploadMusicName;
    return kUploadUnnamed;
}

std::string MW501UploadService::escapeHeaderFileName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    // Works byte by byte, which is fine for UTF-8 names: the bytes of a multi-byte character are
    // all 0x80 or above and can't match these cases.
    for (char c : name) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string MW501UploadService::postBody() {
    const std::string boundary = kBoundary;
    std::string body;
    // kBoundary already carries its leading dashes, so it is written as it stands, here and in the
    // Content-Type header.
    body += boundary + kUploadCRLF + "Content-Disposition: form-data;name=\"msg\"" + kUploadCRLF;
    body += kUploadCRLF;
    body += jsonData();
    body += kUploadCRLF;
    body += boundary + "--" + kUploadCRLF;
    body += "Content-Disposition: form-data;name=\"audio\";filename=\"" + escapeHeaderFileName(fileName()) +
            "\"" + kUploadCRLF;
    body += std::string("Content-Type: application/octet-stream") + kUploadCRLF;
    body += kUploadCRLF;
    body += audioData().value_or("");
    return body;
}

void MW501UploadService::defaultRequestMake() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto request = MWNetCallRequest::requestWithURL(serverURL());
    // Both stay off because jsonData() has already zipped and enciphered its own part, and the
    // audio goes out raw; turning either on would transform the whole body. The key set below is
    // the one jsonData() uses.
    request->setShouldCompressRequestBody(false);
    request->setShouldTeaEncryptRequestBody(false);
    request->setTimeOutSeconds(kTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(1);
    request->setTeaKey(GWTeaKeyGenerator::teaKeyOfCID());
    request->setAllowTeaEncryptedResponse(true);
    request->addRequestHeader("Content-Type", std::string("multipart/form-data; boundary=") + kBoundary);
    request->setPostBody(postBody());
    request->setDelegate(weak_from_this());
    // The handler is held by the request, which the service holds in turn; a strong pointer here
    // would keep both alive in a cycle.
    std::weak_ptr<MWBaseService> weak = weak_from_this();
    request->setUploadProgressHandler([weak](uint64_t done, uint64_t total) {
        auto self = std::static_pointer_cast<MW501UploadService>(weak.lock());
        // A total of 0 would divide by zero. Otherwise 50 of 200 bytes is posted as 0.25.
        if (self && total > 0)
            self->setProgress(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
    });
    setRequest(std::move(request));
    setBeginSendRequestDate(core::Clock::current());
}

void MW501UploadService::setProgress(float progress) {
    core::NotificationCenter::defaultCenter().post(kUploadProgressFromRequest, {},
                                                   core::Json{{"newProgress", progress}});
}
