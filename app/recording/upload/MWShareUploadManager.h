#pragma once
// MWShareUploadManager: before a recording that lives only on the phone is shared, its MP3 goes to the
// content server's share endpoint ("/ShareLocalStory/share.php" on the JSON host), which answers two
// addresses: the audio and a web page that plays it.
//
//     auto manager = MWShareUploadManager::sharedInstance();
//     manager->setShareDelegate(screen);
//     manager->uploadShareAudioWithFilePath(record->audio_path().value_or(""));
//     ... sharePrepareWorkFinish() -> read shareAudioUrl() / shareWebUrl(), or sharePrepareWorkFailed().
//
// The parameters travel in the address as path=<Base64(TEA(parameter text))>, percent-escaped so that the
// Base64 "+", "/" and "=" arrive as sent. Every outcome is reported: a reply without a body is a failure
// too. A new upload cancels the one still running (its reply is never delivered). Progress of the body goes
// to the shared waiting panel (MWSharePreparingView).
//
// Thread contract: main thread only. The delegate is not retained.
#include <memory>
#include <optional>
#include <string>

namespace net {
class HttpRequest;
}

class MWSharePrepareDelegate {
public:
    virtual ~MWSharePrepareDelegate() = default;
    virtual void sharePrepareWorkFinish() {}
    virtual void sharePrepareWorkFailed() {}
};

class MWShareUploadManager : public std::enable_shared_from_this<MWShareUploadManager> {
public:
    static constexpr const char* kSharePath = "/ShareLocalStory/share.php";

    static std::shared_ptr<MWShareUploadManager> sharedInstance();
    // Cancels a running upload and releases the singleton.
    static void destoryInstance();

    void uploadShareAudioWithFilePath(const std::string& path);
    void cancelAllRequst();
    bool isUploading() const { return request_ != nullptr; }

    const std::optional<std::string>& shareAudioUrl() const { return shareAudioUrl_; }
    const std::optional<std::string>& shareWebUrl() const { return shareWebUrl_; }
    std::weak_ptr<MWSharePrepareDelegate> shareDelegate() const { return shareDelegate_; }
    void setShareDelegate(std::weak_ptr<MWSharePrepareDelegate> d) { shareDelegate_ = std::move(d); }

    // The parameter text's Base64(TEA(...)), nothing for empty bytes. Signed in (user id and ticket):
    // "uuid=..&user=..&ticket=..&md5=..&sha=.."; otherwise "&uuid=..&md5=..&sha=..".
    static std::optional<std::string> pathStringWithAudioData(const std::string& bytes);
    // The plain parameter text (before enciphering), for the same rule.
    static std::optional<std::string> parameterText(const std::string& bytes);
    // Forwards the fraction to the waiting panel.
    void setProgress(float progress);

private:
    void finished(const std::shared_ptr<net::HttpRequest>& request);
    void failed(const std::shared_ptr<net::HttpRequest>& request);
    void reportFinish();
    void reportFailed();

    std::shared_ptr<net::HttpRequest> request_;
    std::optional<std::string> shareAudioUrl_;
    std::optional<std::string> shareWebUrl_;
    std::weak_ptr<MWSharePrepareDelegate> shareDelegate_;
};
