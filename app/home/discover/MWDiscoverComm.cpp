#include "app/home/discover/MWDiscoverComm.h"

#include <limits>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/MWBaseAction.h"

namespace discover {

namespace {
uint32_t deviceID() {
    return wireID(MWUserDefaults::integerForKey("gwretstat"));
}
} // namespace

uint32_t wireID(int64_t id) {
    return id < 0 || id > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(id);
}

SComm listComm(uint32_t lastID) {
    SComm comm;
    comm.uLC = kStoryClientCode;
    comm.uDevice = deviceID();
    comm.uStamp = 0;
    comm.uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    comm.uLastID = lastID;
    comm.uCount = kPageCount;
    comm.ePic = 0;
    return comm;
}

SComm bareComm() {
    SComm comm;
    comm.uLC = kStoryClientCode;
    comm.uDevice = deviceID();
    comm.uStamp = 0;
    comm.ePic = 0;
    return comm;
}

std::vector<std::shared_ptr<MWAStory>> storiesOf(const std::optional<std::vector<SStoryx>>& records) {
    std::vector<std::shared_ptr<MWAStory>> stories;
    if (!records) return stories;
    const uint32_t allAges = MWDataManager::shareInstance()->allAgeID();
    for (const SStoryx& record : *records) {
        if (auto story = MWBaseAction::getStoryWithJceStoryX(record)) {
            story->setAgeID(allAges);
            stories.push_back(std::move(story));
        }
    }
    return stories;
}

MWListInfo::Entries entriesOf(const std::vector<std::shared_ptr<MWAStory>>& stories) {
    MWListInfo::Entries entries;
    entries.reserve(stories.size());
    for (const auto& story : stories)
        entries.push_back(MWCacheValue(story));
    return entries;
}

int32_t totalOf(uint32_t count) {
    return count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(count);
}

} // namespace discover
