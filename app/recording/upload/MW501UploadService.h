#pragma once
// MW501UploadService: sends one recording to the content server (command 501) as a single POST to
// "/BabyShowUpload/audioupload.php" on the JSON host. The body has a fixed, multipart-like layout:
//
//     ----KidsFormBoundary CRLF Content-Disposition: form-data;name="msg" CRLF CRLF
//     <TEA(gzip(JSON envelope)) with the command-id key> CRLF
//     ----KidsFormBoundary-- CRLF Content-Disposition: form-data;name="audio";filename="<name>" CRLF
//     Content-Type: application/octet-stream CRLF CRLF <the MP3 file>
//
// and nothing after the file. The file name comes from the recording: quotes, CR and LF in it are sent
// percent-escaped (%22, %0D, %0A) so that a name can never end the header or add one.
//
// While the body goes out, "UploadProgressFromRequest" {"newProgress": fraction} is posted on the default
// centre. The reply is read by the JSON family's rules and every outcome reaches receiveData() of the
// service delegate (the upload action).
//
// Threads and ownership as MWBaseService: main thread; the body is built on the calling thread.
#include <optional>
#include <string>

#include "app/protocol/transport/MWServiceFamilies.h"
#include "app/recording/upload/MWUploadManager.h"

class MW501UploadService : public MWNewMCBaseService {
public:
    static constexpr int64_t kCID = 501;
    static constexpr const char* kBoundary = "----KidsFormBoundary";
    static constexpr const char* kUploadPath = "/BabyShowUpload/audioupload.php";
    static constexpr double kTimeOutSeconds = 30.0;

    int64_t theCID() override { return kCID; }
    const MWMCUploadData& data() const { return data_; }
    void setData(MWMCUploadData data) { data_ = std::move(data); }

    void defaultRequestMake() override;
    std::string serverURL() override;

    // "request": {"story": storyDic() unless nothing, "gameid" unless 0}.
    core::Json postObject() override;
    // The story object, or nothing when the MP3 cannot be read or is empty.
    std::optional<core::Json> storyDic();
    // TEA(gzip(envelope)) with the command-id key.
    std::string jsonData();
    // The whole body (see above).
    std::string postBody();
    // The file part's name: uploadMusicName, or "未命名" when unset or empty (not yet escaped).
    std::string fileName() const;
    // The MP3's bytes; nothing when it cannot be read.
    std::optional<std::string> audioData() const;
    // The file name as it goes into the header: '"', CR and LF percent-escaped.
    static std::string escapeHeaderFileName(const std::string& name);

    // Posts the progress notification.
    void setProgress(float progress);

private:
    MWMCUploadData data_;
};
