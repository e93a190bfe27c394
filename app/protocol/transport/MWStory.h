#pragma once
// MWStory: the story record of the older JSON catalogue protocol. Only the legacy conversion of the action
// base (MWBaseAction::transformToStoryDataWithDic) makes it; the current record is MWAStory.
//
//   auto story = MWStory::initWithDictionary(stored);   // or the conversion of a catalogue reply
//   story->iconURL();                                   // "http://<domain>/<path>/<id>.png", kept
//
// Missing texts are empty optionals; the dictionary form leaves them out. Numbers keep the record's width
// (signed 32-bit): a wider value read from outside wraps as it did in the record it came from, and a value
// that is no number at all reads 0. A derived address is computed on its first read and then kept (an
// answer of nothing is not kept), so change the fields it comes from before reading it.
//
// Held by std::shared_ptr. Not synchronised: one thread at a time (normally the main thread).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

class MWStory {
public:
    MWStory() = default;
    // Reads the keys of the dictionary form; other keys are ignored, and a non-object gives an empty
    // record (with the cipher kind of older records, 1).
    explicit MWStory(const core::Json& dictionary);
    static std::shared_ptr<MWStory> initWithDictionary(const core::Json& dictionary);
    // The dictionary form; "productVersion" is the running application's bundle version.
    core::Json toDictionary() const;

    // Equal when the storyId texts are equal (two records without an id are equal).
    bool isEqual(const MWStory* other) const { return other && other->storyId_ == storyId_; }
    bool operator==(const MWStory& other) const { return isEqual(&other); }
    size_t hash() const { return std::hash<std::string>()(storyId_.value_or("")); }

    // ---- Derived addresses ----
    // lstory / hstory when it is already a network address, else built from domain and the scrambled path
    // with "<id>.mp3".
    std::optional<std::string> lowAudioDownLoadUrl();
    std::optional<std::string> highAudioDownLoadUrl();
    // Nothing when spic is missing or empty; else built with "<id>.png".
    std::optional<std::string> iconURL();
    // Nothing unless bpic's first element is a non-empty text; else one address per element, "<id>.png".
    std::optional<std::vector<std::string>> picDownLoadURLs();
    // Nothing when lrcAddress is missing or empty; else built with "<id>_V<lrcVer>.lrc".
    std::optional<std::string> lrcShowAddress();

#define MWSTORY_FIELD(type, name, setter)                                                                    \
    const type& name() const {                                                                               \
        return name##_;                                                                                      \
    }                                                                                                        \
    void setter(type v) {                                                                                    \
        name##_ = std::move(v);                                                                              \
    }

    MWSTORY_FIELD(std::optional<std::string>, title, setTitle)
    MWSTORY_FIELD(std::optional<std::string>, speakerName, setSpeakerName)
    MWSTORY_FIELD(std::optional<std::string>, categoryName, setCategoryName)
    MWSTORY_FIELD(std::optional<std::string>, timeLength, setTimeLength)
    MWSTORY_FIELD(std::optional<std::string>, storyId, setStoryId)
    MWSTORY_FIELD(std::optional<std::string>, domain, setDomain)
    MWSTORY_FIELD(std::optional<std::string>, prodcutVersion, setProdcutVersion)
    MWSTORY_FIELD(std::optional<std::string>, lstory, setLstory)
    MWSTORY_FIELD(std::optional<std::string>, hstory, setHstory)
    MWSTORY_FIELD(std::optional<std::string>, spic, setSpic)
    MWSTORY_FIELD(std::optional<std::string>, lrcAddress, setLrcAddress)
    MWSTORY_FIELD(std::optional<std::vector<std::string>>, bpic, setBpic)
    MWSTORY_FIELD(int32_t, pressTime, setPressTime)
    MWSTORY_FIELD(int32_t, rankNum, setRankNum)
    MWSTORY_FIELD(int32_t, state, setState)
    MWSTORY_FIELD(int32_t, encryType, setEncryType)
    MWSTORY_FIELD(int32_t, orderby, setOrderby)
    MWSTORY_FIELD(int32_t, picversion, setPicversion)
    MWSTORY_FIELD(int32_t, albumid, setAlbumid)
    MWSTORY_FIELD(int32_t, downloadStamp, setDownloadStamp)
    MWSTORY_FIELD(int32_t, playCounts, setPlayCounts)
    MWSTORY_FIELD(int32_t, lrcVer, setLrcVer)
    MWSTORY_FIELD(int32_t, stamp, setStamp)
    MWSTORY_FIELD(bool, bIsInLocal, setBIsInLocal)
    MWSTORY_FIELD(bool, isNew, setIsNew)
    MWSTORY_FIELD(bool, isUpdated, setIsUpdated)
    MWSTORY_FIELD(bool, iconHasExisted, setIconHasExisted)
    MWSTORY_FIELD(bool, playViewImageHasExisted, setPlayViewImageHasExisted)
    MWSTORY_FIELD(bool, bIsInFavorite, setBIsInFavorite)
    MWSTORY_FIELD(float, tempProgress, setTempProgress)
#undef MWSTORY_FIELD

    // A 64-bit value as the record's signed 32-bit field keeps it (the low 32 bits).
    static int32_t toField(int64_t value) {
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

private:
    std::optional<std::string> addressFrom(const std::optional<std::string>& path,
                                           const std::string& resourceName) const;

    std::optional<std::string> title_, speakerName_, categoryName_, timeLength_, storyId_, domain_,
        prodcutVersion_, lstory_, hstory_, spic_, lrcAddress_;
    std::optional<std::vector<std::string>> bpic_;
    int32_t pressTime_ = 0, rankNum_ = 0, state_ = 0, encryType_ = 0, orderby_ = 0, picversion_ = 0,
            albumid_ = 0, downloadStamp_ = 0, playCounts_ = 0, lrcVer_ = 0, stamp_ = 0;
    bool bIsInLocal_ = false, isNew_ = false, isUpdated_ = false, iconHasExisted_ = false,
         playViewImageHasExisted_ = false, bIsInFavorite_ = false;
    float tempProgress_ = 0;

    std::optional<std::string> lowAudioDownLoadUrl_, highAudioDownLoadUrl_, iconURL_, lrcShowAddress_;
    std::optional<std::vector<std::string>> picDownLoadURLs_;
};
