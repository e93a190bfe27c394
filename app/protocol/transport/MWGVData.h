#pragma once
// Contest data models: one entry as the server presents it (MWParticipatedData), one entry of a rank or
// contest list (MWGVMetaData), one baby-show rank class (MWRankClassMetaData) and one fetched page
// (MWGVData).
//
//   auto entry = MWParticipatedData::readMyEntry(item, domain);   // the my-entries reading
//   auto bytes = entry->archivedData();                            // keyed archive (18 fields)
//   auto back = MWParticipatedData::unarchive(*bytes);
//
// Plain values with public fields, held by std::shared_ptr and shared by reference between screens. A
// fresh entry shows its own praise count (isActivity is true after construction and after unarchiving).
// Threads: main thread; the contest cache copies them before it hands them to its work queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWMatchData.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"

class MWAStory;

class MWParticipatedData {
public:
    MWParticipatedData() = default;
    MWParticipatedData(const MWParticipatedData&) = default;
    MWParticipatedData& operator=(const MWParticipatedData&) = default;
    virtual ~MWParticipatedData() = default;

    int32_t perPraiseCount = 0;
    int32_t perPlayCount = 0;
    int32_t audioCommentCount = 0; // filled by the my-entries reading
    int32_t duration = 0;          // seconds
    std::optional<std::string> picUrl;
    std::optional<std::string> iconPicUrl;
    std::optional<std::string> audioUrl;
    std::optional<std::string> userName;
    std::optional<std::string> babyName;
    int32_t recordID = 0;
    std::optional<std::string> recordName;
    std::optional<std::string> author;
    int32_t recordTotalCount = 0;
    int32_t verifyType = 0; // 0 passed, 1 rejected, 2 under review
    std::optional<std::string> reviewNote;
    int32_t babyAge = 0;    // seconds; shown in whole 365-day years
    int32_t babyGender = 0; // 1 boy, 2 girl, anything else not given
    std::optional<std::string> waterMarkPicUrl;
    int32_t gameID = 0;
    std::optional<std::string> zoompicurl;
    std::optional<std::string> basepicurl;
    uint32_t creatTime = 0;
    uint32_t gameCount = 0;
    uint32_t gamePraise = 0;
    uint32_t sharecount = 0;
    std::optional<std::string> shareURL;
    std::optional<std::string> userDistrict;
    std::optional<std::string> userFigure;
    std::vector<std::string> userPhotos;
    int32_t authorID = 0;
    int32_t commentNum = 0; // filled by the rank-list reading and the cache
    bool isActivity = true;

    // basepicurl + "582" / "316", zoompicurl + "210"; nothing when the base is missing or empty.
    std::optional<std::string> singleCellImageURL() const;
    std::optional<std::string> doubleCellImageURL() const;
    std::optional<std::string> tripleCellImageURL() const;
    // perPraiseCount while isActivity, gamePraise otherwise.
    int32_t showPraiseCount() const { return isActivity ? perPraiseCount : static_cast<int32_t>(gamePraise); }
    // Kept for callers that set it; the getter stays derived.
    void setShowPraiseCount(int32_t) {}

    // ---- Keyed archive: the 18 archived keys ("per_praise_count" ... "game_id") ----
    // The keyed dictionary (numbers as integers, missing texts left out).
    core::Json encodeWithCoder() const;
    // Reads the same keys; other fields stay 0 or nothing, isActivity true. Values of another kind read as
    // absent; numbers out of the 32-bit range wrap as the stored integer's low 32 bits.
    void initWithCoder(const core::Json& coder);
    // The archive as bytes (a binary property list of the keyed dictionary under a class marker).
    core::Result<std::string> archivedData() const;
    // Nothing for bytes that are not an archive of an entry.
    static std::shared_ptr<MWParticipatedData> unarchive(std::string_view bytes);

    // ---- The my-entries reading of one JSON entry object with the reply's "domain" ----
    static std::shared_ptr<MWParticipatedData> readMyEntry(const core::Json& item,
                                                           const std::optional<std::string>& domain);
    // The author fields from an entry's "user" object (shared by both readings).
    void readUser(const core::Json& user);
};

class MWGVMetaData : public MWParticipatedData {
public:
    uint32_t onLineDate = 0;
    std::optional<std::string> summary; // the entry's introduction; for a user item the user's name
};

class MWRankClassMetaData {
public:
    int32_t baseID = 0;
    std::optional<std::string> title;
    std::optional<std::string> iconURL;
    int32_t type = 0;  // 1 newest, 2 hottest, 3 recommended
    int32_t ctype = 0; // 1 recordings, 2 users
    std::vector<std::shared_ptr<MWGVMetaData>> storyChildren;
};

// One fetched page. A page holds one kind of item, in the list of that kind: entries in itemList (rank
// lists, contest rank pages, the older contest entry pages), rank classes in classList (the baby-show class
// list) and contests in matchList (the contest list).
class MWGVData {
public:
    uint32_t stamp = 0;
    uint32_t total = 0;
    std::vector<std::shared_ptr<MWParticipatedData>> itemList;
    std::vector<std::shared_ptr<MWRankClassMetaData>> classList;
    std::vector<std::shared_ptr<MWMatchData>> matchList;
    bool isChanged = false;
    bool isItemEmpty = false;
    bool isNeedRequest = false;

    // Stories of a page of reference recordings (the reference-audio lists of MWMatchRankDataManager).
    std::vector<std::shared_ptr<MWAStory>> storyList;
};
