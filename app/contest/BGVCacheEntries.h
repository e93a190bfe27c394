#pragma once
// The entries of one page or rank class of the contest cache as one stored value: the cached fields of
// each MWGVMetaData, in list order, in a small binary form (a version byte, the count, then each entry's
// fields in a fixed order; integers little-endian, texts with a presence byte and a length). Fields the
// cache does not keep (waterMarkPicUrl, gameID, audioCommentCount, isActivity) are not written and read
// back as a new entry has them.
//
// Decoding checks every length against what is left and answers nothing for a value that is empty, of
// another version, cut short or followed by stray bytes: the caller then reads the linked entries instead.
//
// Thread contract: pure functions, any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/protocol/transport/MWGVData.h"
#include "platform/store/Value.h"

store::Bytes encodeCacheEntries(const std::vector<const MWGVMetaData*>& entries);
// The same value written into `out` (replacing its content; its memory is reused when large enough).
void encodeCacheEntries(const std::vector<const MWGVMetaData*>& entries, store::Bytes& out);
std::optional<std::vector<std::shared_ptr<MWGVMetaData>>> decodeCacheEntries(const store::Bytes& bytes);

// One entry of an encoded value read in place: the cached fields of MWGVMetaData under their names, the
// texts pointing into the value (valid while it lives unchanged).
struct CacheEntryView {
    int32_t recordID = 0, duration = 0, authorID = 0, babyAge = 0, babyGender = 0, perPraiseCount = 0,
            perPlayCount = 0, recordTotalCount = 0, verifyType = 0, commentNum = 0;
    uint32_t creatTime = 0, gameCount = 0, gamePraise = 0, sharecount = 0, onLineDate = 0;
    std::optional<std::string_view> recordName, audioUrl, picUrl, iconPicUrl, basepicurl, zoompicurl, author,
        userName, babyName, reviewNote, shareURL, userDistrict, userFigure, summary;
    std::vector<std::string_view> userPhotos;
};
// The entries of a value as views, with the checks of decodeCacheEntries.
std::optional<std::vector<CacheEntryView>> decodeCacheEntryViews(const store::Bytes& bytes);
