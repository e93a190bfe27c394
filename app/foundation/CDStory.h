#pragma once
// CDStory: one stored story of the local library (store "CDLocalStorys"). A story is stored once however
// many folders hold it; what differs per folder (when it entered the folder, the album and age context in
// which it was added) lives in `foldersTimeStamp`, a UTF-8 JSON object keyed by the folder's key name:
//
//   {"1_4_我喜欢的故事": {"ageID": 3, "albumID": 12, "albumName": "...", "orderBy": 2, "stamp": 4242}}
//
// "stamp" is milliseconds since 2001-01-01 00:00 UTC; an ageID of 0 means "not yet known", 99 all ages.
//
// Transient fields (never stored): ageID, stamp and stampDic (the parsed per-folder information). The
// lookups of MWLocalStoryHelper fill stampDic; getOwnStorys() of a folder sets ageID/stamp per folder.
//
// Thread contract: used only on the thread of its context (see ActiveRecord).
#include <cstdint>
#include <optional>
#include <string>

#include "app/foundation/CDEntityFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"
#include "platform/core/Json.h"

class CDFolder;

class CDStory : public ActiveRecord<CDStory> {
public:
    static constexpr const char* kEntityName = "CDStory";

    int64_t storyID() { return integer("storyID"); }
    void setStoryID(int64_t v) { setValue("storyID", v); }
    CD_STRING_FIELD(name, setName)
    CD_STRING_FIELD(domain, setDomain)
    CD_STRING_FIELD(timeLength, setTimeLength)
    CD_STRING_FIELD(speakerName, setSpeakerName)
    CD_INTEGER_FIELD(updateTime, setUpdateTime)
    CD_STRING_FIELD(spic, setSpic)
    CD_STRING_FIELD(bpic, setBpic)
    CD_STRING_FIELD(hstory, setHstory)
    CD_STRING_FIELD(lstory, setLstory)
    CD_INTEGER_FIELD(picversion, setPicversion)
    CD_INTEGER_FIELD(orderby, setOrderby)
    CD_STRING_FIELD(categoryName, setCategoryName)
    CD_INTEGER_FIELD(albumid, setAlbumid)
    CD_INTEGER_FIELD(encrypt, setEncrypt)
    CD_INTEGER_FIELD(lrcVer, setLrcVer)
    CD_STRING_FIELD(lrcaddress, setLrcaddress)
    CD_BOOL_FIELD(isVideo, setIsVideo)
    CD_INTEGER_FIELD(ageBegin, setAgeBegin)
    CD_INTEGER_FIELD(ageEnd, setAgeEnd)
    CD_REAL_FIELD(downloadStamp, setDownloadStamp)
    CD_INTEGER_FIELD(playCounts, setPlayCounts)
    CD_INTEGER_FIELD(isUpdate, setIsUpdate)
    CD_INTEGER_FIELD(storyUpdateTime, setStoryUpdateTime)

    // A story with no (or a false) video mark is audio.
    bool isAudio() { return !isVideo().value_or(false); }

    // The per-folder information: nothing when none is stored or it is not a JSON object.
    std::optional<core::Json> foldersInfo();
    // Writes the object as `foldersTimeStamp` (UTF-8 JSON).
    void setFoldersInfo(const core::Json& info);
    bool hasFoldersInfo() { return foldersInfo().has_value(); }

    // Transient fields.
    uint32_t ageID() const { return ageID_; }
    void setAgeID(uint32_t v) { ageID_ = v; }
    int64_t stamp() const { return stamp_; }
    void setStamp(int64_t v) { stamp_ = v; }
    core::Json& stampDic() { return stampDic_; }
    void setStampDic(core::Json v) { stampDic_ = v.is_object() ? std::move(v) : core::Json::object(); }
    // stampDic = the parsed foldersTimeStamp (an empty object when there is none).
    void loadStampDic() { setStampDic(foldersInfo().value_or(core::Json::object())); }

    // {"ageID", "albumID", "albumName", "orderBy", "stamp"} of the current values; unset album fields are
    // left out.
    core::Json getInfo();
    // Takes one folder's entry (null: none): ageID and stamp (0 when absent or not numbers) and the album
    // fields (unset when absent).
    void updateInfoWithDic(const core::Json* entry);

private:
    uint32_t ageID_ = 0;
    int64_t stamp_ = 0;
    core::Json stampDic_ = core::Json::object();
};
