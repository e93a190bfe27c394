#pragma once
// Shared pieces of the discovery requests (newest albums, search, hot words, rank lists, collections): the
// request header they send and the conversion of story records.
//
// Threads: main thread (they read the settings and the catalogue cache).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/StoryServantCommon.h"

class MWAStory;

namespace discover {

// The catalogue list header: uLC 141, uDevice the device id ("gwretstat", 0 when unset or out of the
// 32-bit range), uStamp 0, uAgeplanID all ages, uLastID `lastID`, uCount 99, ePic 0.
SComm listComm(uint32_t lastID);
// The bare header of the home and hot-word requests: uLC, uDevice, uStamp 0 and ePic 0 only.
SComm bareComm();
inline constexpr uint32_t kPageCount = 99;

// Stories of story records in order, each with the all-ages plan id; records that convert to nothing are
// skipped.
std::vector<std::shared_ptr<MWAStory>> storiesOf(const std::optional<std::vector<SStoryx>>& records);
MWListInfo::Entries entriesOf(const std::vector<std::shared_ptr<MWAStory>>& stories);
// A server count as the list's 32-bit signed total (saturated).
int32_t totalOf(uint32_t count);
// A 64-bit id of the app as a 32-bit wire id: 0 when out of range.
uint32_t wireID(int64_t id);

} // namespace discover
