#pragma once
// CDRecord: the stored record of one recording (store "CDLocalStorys"): names and files, upload and
// cloud-store progress, what the content server knows of it and its contest entry. Records cross threads
// as their objectID().
//
// The display name and the file names become path components ("recorders/<display_name><stamp>.mp3"):
// their setters refuse names that are not safe single path components (separators, "..", control
// characters) and leave the stored value as it was; localExist() re-checks stored values before building
// a path, so a name written by an older version never reaches outside the recordings folder.
//
// Thread contract: used only on the thread of its context; the transient fields are plain members of
// this object (a record fetched again starts with them at zero).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDEntityFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"
#include "platform/core/Error.h"

class CDRecord : public ActiveRecord<CDRecord> {
public:
    static constexpr const char* kEntityName = "CDRecord";
    // Upload queue states (uploadState).
    enum UploadState : int {
        kUploadNone = 0,
        kUploading = 1,
        kUploadPaused = 2,
        kUploadWaiting = 3,
        kUploadFailed = 4,
        kUploadDone = 5,
        kUploadContestClosed = 6,
    };
    // Share of the progress bar the upload fills; the server's answer fills the rest.
    static constexpr float kUploadShare = 0.98f;

    // ---- Names used in paths (validated) ----
    std::optional<std::string> display_name() { return cdfields::string(*this, "display_name"); }
    core::Status setDisplay_name(const std::string& name) { return setPathName("display_name", name); }
    std::optional<std::string> audio_fileName() { return cdfields::string(*this, "audio_fileName"); }
    core::Status setAudio_fileName(const std::string& name) { return setPathName("audio_fileName", name); }
    std::optional<std::string> pic_fileName() { return cdfields::string(*this, "pic_fileName"); }
    core::Status setPic_fileName(const std::string& name) { return setPathName("pic_fileName", name); }
    std::optional<std::string> pcm_fileName() { return cdfields::string(*this, "pcm_fileName"); }
    core::Status setPcm_fileName(const std::string& name) { return setPathName("pcm_fileName", name); }

    // ---- Other stored attributes ----
    CD_INTEGER_FIELD(audio_duration, setAudio_duration)
    CD_DATE_FIELD(create_ts, setCreate_ts)
    CD_DATE_FIELD(update_ts, setUpdate_ts)
    // The files' paths, kept relative to the app's Documents folder so that a home moved or restored to
    // another path keeps its recordings; answered absolute, under the current home. A path an earlier
    // version stored absolute is answered as it stands while its file is there, else re-rooted onto the
    // current Documents folder (from its "Documents/" part, or from "recorders/" onto the story folder).
    std::optional<std::string> audio_path() { return filePath("audio_path"); }
    void setAudio_path(const std::optional<std::string>& v) { setFilePath("audio_path", v); }
    std::optional<std::string> icon_path() { return filePath("icon_path"); }
    void setIcon_path(const std::optional<std::string>& v) { setFilePath("icon_path", v); }
    std::optional<std::string> pic_path() { return filePath("pic_path"); }
    void setPic_path(const std::optional<std::string>& v) { setFilePath("pic_path", v); }
    // The stored form of a path and the path a stored form stands for (see above).
    static std::string storedFilePath(const std::string& path);
    static std::string resolvedFilePath(const std::string& stored);
    CD_BOOL_FIELD(hasConvertMp3, setHasConvertMp3)
    CD_INTEGER_FIELD(uploadState, setUploadState)
    CD_INTEGER_FIELD(audio_hasShared, setAudio_hasShared)
    CD_STRING_FIELD(localShareAudioUrl, setLocalShareAudioUrl)
    CD_STRING_FIELD(localShareWebUrl, setLocalShareWebUrl)
    CD_STRING_FIELD(audioUrl, setAudioUrl)
    CD_INTEGER_FIELD(verifyType, setVerifyType)
    CD_STRING_FIELD(reviewNote, setReviewNote)
    CD_INTEGER_FIELD(praiseCount, setPraiseCount)
    CD_INTEGER_FIELD(listenCount, setListenCount)
    CD_INTEGER_FIELD(shareCount, setShareCount)
    CD_INTEGER_FIELD(commentCount, setCommentCount)
    CD_INTEGER_FIELD(storedGameID, setStoredGameID)
    CD_INTEGER_FIELD(localCached, setLocalCached)
    CD_STRING_FIELD(upload_audio_host_port, setUpload_audio_host_port)
    CD_STRING_FIELD(upload_pic_host_port, setUpload_pic_host_port)
    CD_STRING_FIELD(upload_audio_csum, setUpload_audio_csum)
    CD_STRING_FIELD(upload_pic_csum, setUpload_pic_csum)
    CD_STRING_FIELD(upload_audio_fileID, setUpload_audio_fileID)
    CD_STRING_FIELD(upload_pic_fileID, setUpload_pic_fileID)
    CD_INTEGER_FIELD(upload_audio_offset, setUpload_audio_offset)
    CD_INTEGER_FIELD(upload_pic_offset, setUpload_pic_offset)
    CD_INTEGER_FIELD(upload_audio_uploadState, setUpload_audio_uploadState)
    CD_INTEGER_FIELD(upload_pic_uploadState, setUpload_pic_uploadState)
    CD_DATE_FIELD(upload_audio_url_date, setUpload_audio_url_date)
    CD_DATE_FIELD(upload_pic_url_date, setUpload_pic_url_date)
    CD_STRING_FIELD(upload_GWService_ID, setUpload_GWService_ID)
    CD_DATE_FIELD(server_update_ts, setServer_update_ts)
    CD_BOOL_FIELD(isModifyImage, setIsModifyImage)

    // ---- Transient fields ----
    float pcmConvertToMp3Progress() const { return pcmConvertToMp3Progress_; }
    void setPcmConvertToMp3Progress(float v) { pcmConvertToMp3Progress_ = v; }
    float uploadProgress() const { return uploadProgress_; }
    void setUploadProgress(float v) { uploadProgress_ = v; }
    int32_t cloudSyncType() const { return cloudSyncType_; }
    void setCloudSyncType(int32_t v) { cloudSyncType_ = v; }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    bool isConvertingMp3() const { return isConvertingMp3_; }
    void setIsConvertingMp3(bool v) { isConvertingMp3_ = v; }
    bool isActivity() const { return isActivity_; }
    void setIsActivity(bool v) { isActivity_ = v; }
    int32_t gameID() const { return gameID_; }
    void setGameID(int32_t v) { gameID_ = v; }
    // The setters keep what they are given; the getters below are computed and never read it.
    void setLocalExist(bool v) { localExistSet_ = v; }
    void setServerExist(bool v) { serverExistSet_ = v; }

    // ---- Computed ----
    // The upload's fraction, 0 to kUploadShare: the picture's bytes count before the audio's.
    float getProgress();
    // Whether "recorders/<display_name><last 18 characters of audio_fileName>" exists in the story folder.
    bool localExist();
    // The server holds it: audioUrl set, or audio_hasShared set to any value.
    bool serverExist();

    // ---- Queries (calling thread's context) ----
    // A row that names no file (no display name, which begins the file's name, no file name and no path; a
    // store cut inside a page can bring back such a row of nothing) is no recording: every query below skips
    // it, and the library's opening removes it (MWLibraryRecovery).
    // ActiveRecord<CDRecord>::findAllWithError() still answers every row.
    bool namesAFile();
    static core::Result<Objects> executeFetchRequest(const store::FetchRequest& request);
    static core::Result<Objects> findAllSortByKey(const std::string& key, bool ascending);
    static core::Result<Objects> findAllWithError() { return findAllSortByKey({}, true); }
    static size_t count();
    static std::shared_ptr<CDRecord> getCurrentThreadRecordWithID(const store::ObjectID& objectID);
    static bool hasRecord(const std::string& displayName);
    // The first record (fetch order) made in the same whole second as `date`, or carrying that server id.
    static std::shared_ptr<CDRecord> getSameRecordByDate(core::TimePoint date, const std::string& recordID);
    // Records in upload states 1 to 4.
    static Objects getWantToUploadRecord();
    // Every record, newest create_ts first.
    static Objects getOrderedByCreateTime();

private:
    core::Status setPathName(const char* key, const std::string& name);
    std::optional<std::string> filePath(const char* key);
    void setFilePath(const char* key, const std::optional<std::string>& path);

    float pcmConvertToMp3Progress_ = 0;
    float uploadProgress_ = 0;
    int32_t cloudSyncType_ = 0;
    bool isPlaying_ = false;
    bool isConvertingMp3_ = false;
    bool isActivity_ = false;
    int32_t gameID_ = 0;
    [[maybe_unused]] bool localExistSet_ = false;
    [[maybe_unused]] bool serverExistSet_ = false;
};
