#pragma once
// MWAStory: the in-memory description of one story (or video) that lists, the player, the download
// engine, the local library and the courses pass around: catalogue fields as the server sends them, local
// state shown by screens, where the story's files lie and the addresses its resources are fetched from.
//
// Held by std::shared_ptr. Not synchronised: a story is used on one thread at a time (normally the main
// thread; the serial work queue reads stories handed to it). Missing server values are empty optionals;
// the dictionary form leaves them out.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Json.h"

class CDStory;

class MWAStory {
public:
    MWAStory() = default;
    // Reads the keys of the dictionary form ("id", "name", "spic", ...); other keys are ignored.
    explicit MWAStory(const core::Json& dictionary);
    static std::shared_ptr<MWAStory> initWithDictionary(const core::Json& dictionary);
    // A story from its stored record, with the per-folder values (stamp, ageID, album fields) that the
    // folder listing put on the record before. Runs on the thread of the record's context.
    static std::shared_ptr<MWAStory> initWithCDStory(CDStory& stored);
    // A story for a plain audio address: nothing unless 1 <= number <= 9999 and the address and title are
    // non-empty; storyID is -number, both audio addresses are the address, bpic the picture when non-empty.
    static std::shared_ptr<MWAStory> storyWithAudioURL(const std::string& audioURL, const std::string& title,
                                                       int number, const std::string& imageURL = {});

    core::Json toDictionary() const;

    // Equal when the decimal texts of both ids are equal.
    bool isEqual(const MWAStory* other) const { return other && other->storyID_ == storyID_; }
    bool operator==(const MWAStory& other) const { return isEqual(&other); }
    size_t hash() const { return std::hash<int64_t>()(storyID_); }
    std::string storyIDText() const { return std::to_string(storyID_); }

    // ---- Files (story folder and play cache folder) ----
    std::string localAudioFilePath() const;            // "<id>_0.mp3"
    std::string localAudioWithEncryptFilePath() const; // "<id>_1.mp3"
    std::string localLrcFilePath() const;              // "<id>.lrc"
    std::string localPictureFilePath() const;          // "<id>_storyPlayView"
    std::string localVideoFilePath() const;            // "<id>.mp4"
    std::string highCompleteCachePath() const;         // "cache_0_<id>.mp3"
    std::string highIncompleteCachePath() const;       // "cache_1_<id>.mp3"
    std::string lowCompleteCachePath() const;          // "cache_2_<id>.mp3"
    std::string lowIncompleteCachePath() const;        // "cache_3_<id>.mp3"
    bool isAudioFileInLocal() const;
    bool isAudioFileWithEncryptInLocal() const;
    bool localLrcFileExist() const;
    bool isHighCompleteCacheInLocal() const;
    bool isHighIncompleteCacheInLocal() const;
    bool isLowCompleteCacheInLocal() const;
    bool isLowIncompleteCacheInLocal() const;

    enum CacheState : int {
        kHighComplete = 0x01,
        kHighIncomplete = 0x02,
        kLowComplete = 0x04,
        kLowIncomplete = 0x08,
        kDownloaded = 0x10,
    };
    // Bit set of the files that exist (CacheState).
    int localAudioCacheState() const;
    // Whether the stored information is 15 days old or more (no refresh time counts as stale).
    bool isNeedRePullInfo() const;

    // ---- Derived addresses (computed on first read and kept until refresh; nothing is not kept) ----
    std::optional<std::string> lowAudioDownLoadUrl();
    std::optional<std::string> highAudioDownLoadUrl();
    std::optional<std::string> highVideoDownLoadUrl();
    std::optional<std::string> iconURL();
    std::optional<std::string> picDownLoadURL();
    std::optional<std::string> lrcShowAddress();
    // "file://" + the downloaded video's path when that file exists, else highVideoDownLoadUrl.
    std::optional<std::string> getVideoURL();
    // Forgets the kept addresses except highVideoDownLoadUrl.
    void refresh();

    // ---- Fields ----
    int64_t storyID() const { return storyID_; }
    void setStoryID(int64_t v) { storyID_ = v; }

#define MWASTORY_FIELD(type, name, setter)                                                                   \
    const type& name() const {                                                                               \
        return name##_;                                                                                      \
    }                                                                                                        \
    void setter(type v) {                                                                                    \
        name##_ = std::move(v);                                                                              \
    }

    MWASTORY_FIELD(std::optional<std::string>, name, setName)
    MWASTORY_FIELD(std::optional<std::string>, timeLength, setTimeLength)
    MWASTORY_FIELD(std::optional<std::string>, speakerName, setSpeakerName)
    MWASTORY_FIELD(std::optional<int64_t>, updateTime, setUpdateTime)
    MWASTORY_FIELD(std::optional<std::string>, domain, setDomain)
    MWASTORY_FIELD(std::optional<std::string>, spic, setSpic)
    MWASTORY_FIELD(std::optional<std::string>, bpic, setBpic)
    MWASTORY_FIELD(std::optional<std::string>, hstory, setHstory)
    MWASTORY_FIELD(std::optional<std::string>, lstory, setLstory)
    MWASTORY_FIELD(std::optional<std::string>, lrcaddress, setLrcaddress)
    MWASTORY_FIELD(std::optional<int64_t>, lrcVer, setLrcVer)
    MWASTORY_FIELD(std::optional<int64_t>, picversion, setPicversion)
    MWASTORY_FIELD(std::optional<int64_t>, orderby, setOrderby)
    MWASTORY_FIELD(std::optional<std::string>, categoryName, setCategoryName)
    MWASTORY_FIELD(std::optional<int64_t>, albumid, setAlbumid)
    MWASTORY_FIELD(std::optional<int64_t>, encrypt, setEncrypt)
    MWASTORY_FIELD(std::optional<bool>, isVideo, setIsVideo)
    MWASTORY_FIELD(uint32_t, ageID, setAgeID)
    MWASTORY_FIELD(std::optional<int64_t>, ageBegin, setAgeBegin)
    MWASTORY_FIELD(std::optional<int64_t>, ageEnd, setAgeEnd)
    // Seconds since 1970 when the download was queued, with the fraction: downloads queued within one
    // second keep their order. Whole numbers written by older builds read as they are.
    MWASTORY_FIELD(std::optional<double>, downloadStamp, setDownloadStamp)
    MWASTORY_FIELD(std::optional<int64_t>, playCounts, setPlayCounts)
    MWASTORY_FIELD(std::optional<int64_t>, isUpdate, setIsUpdate)
    MWASTORY_FIELD(std::optional<int64_t>, storyUpdateTime, setStoryUpdateTime)
    MWASTORY_FIELD(int64_t, stamp, setStamp)
    MWASTORY_FIELD(int32_t, pressTime, setPressTime)
    MWASTORY_FIELD(int32_t, rankNum, setRankNum)
    MWASTORY_FIELD(bool, bIsInFavorite, setBIsInFavorite)
    MWASTORY_FIELD(bool, bIsInLocal, setBIsInLocal)
    MWASTORY_FIELD(bool, iconHasExisted, setIconHasExisted)
    MWASTORY_FIELD(bool, playViewImageHasExisted, setPlayViewImageHasExisted)
    MWASTORY_FIELD(bool, isSelected, setIsSelected)
    MWASTORY_FIELD(bool, isPlaying, setIsPlaying)
#undef MWASTORY_FIELD

    bool isNew() const {
        return isNew_;
    }
    void setIsNew(bool v) {
        isNew_ = v;
    }

    // The download state (MWDownLoadManager's states) and the main file's progress (0..1); both setters
    // tell the field observers.
    int32_t state() const {
        return state_;
    }
    void setState(int32_t v);
    float tempProgress() const {
        return tempProgress_;
    }
    void setTempProgress(float v);

    // ---- Observation of `state` and `tempProgress` ----
    // Lets a view follow a story while another part changes it (the rows of the downloading list). Each
    // call of setState / setTempProgress calls every observer afterwards, on the caller's thread, with the
    // key "state" or "tempProgress"; no lock is held during the call, so an observer may add or remove
    // observers. A copy of a story starts without observers (they belong to the object, not its values).
    // Adding and removing may be done from any thread.
    using FieldObserver = std::function<void(MWAStory&, const char* key)>;
    static constexpr const char* kStateKey = "state";
    static constexpr const char* kTempProgressKey = "tempProgress";
    // Returns the token that removes it.
    uint64_t addFieldObserver(FieldObserver observer);
    void removeFieldObserver(uint64_t token);

    // Whether the video item is a video (a missing value counts as audio).
    bool isVideoItem() const {
        return isVideo_.value_or(false);
    }

private:
    void fillFrom(CDStory& stored);
    std::optional<std::string> addressFrom(const std::optional<std::string>& field,
                                           const std::string& resourceId) const;

    int64_t storyID_ = 0;
    std::optional<std::string> name_, timeLength_, speakerName_;
    std::optional<int64_t> updateTime_;
    std::optional<std::string> domain_, spic_, bpic_, hstory_, lstory_, lrcaddress_;
    std::optional<int64_t> lrcVer_, picversion_, orderby_;
    std::optional<std::string> categoryName_;
    std::optional<int64_t> albumid_, encrypt_;
    std::optional<bool> isVideo_;
    uint32_t ageID_ = 0;
    std::optional<int64_t> ageBegin_, ageEnd_, playCounts_, isUpdate_, storyUpdateTime_;
    std::optional<double> downloadStamp_;
    int64_t stamp_ = 0;
    int32_t state_ = 0;
    float tempProgress_ = 0;
    int32_t pressTime_ = 0;
    int32_t rankNum_ = 0;
    bool isNew_ = false;
    bool bIsInFavorite_ = false, bIsInLocal_ = false, iconHasExisted_ = false,
         playViewImageHasExisted_ = false, isSelected_ = false, isPlaying_ = false;

    // Copies and assignments leave the observers where they are.
    struct FieldObservers {
        FieldObservers() = default;
        FieldObservers(const FieldObservers&) {}
        FieldObservers& operator=(const FieldObservers&) { return *this; }
        std::mutex mutex;
        uint64_t nextToken = 1;
        std::vector<std::pair<uint64_t, FieldObserver>> list;
    };
    void notifyFieldObservers(const char* key);
    FieldObservers fieldObservers_;

    std::optional<std::string> lowAudioDownLoadUrl_, highAudioDownLoadUrl_, highVideoDownLoadUrl_, iconURL_,
        picDownLoadURL_, lrcShowAddress_;
};

// Hash and equality by storyID, for unordered containers of stories.
struct MWAStoryHash {
    size_t operator()(const std::shared_ptr<MWAStory>& s) const { return s ? s->hash() : 0; }
};
struct MWAStoryEqual {
    bool operator()(const std::shared_ptr<MWAStory>& a, const std::shared_ptr<MWAStory>& b) const {
        return a && b ? a->isEqual(b.get()) : a == b;
    }
};
