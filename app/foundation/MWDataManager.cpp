/*
 * Creates and drops the shared cache, reads the region table and supplies the age plan ids.
 * Regions and ids are fetched on first use and then kept in the instance, while the functions that
 * supply the ids are global and outlive it. Those functions should be installed before the first
 * id is read, because an id already kept is not fetched again.
 */
#include "app/foundation/MWDataManager.h"

#include <limits>
#include <mutex>

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"
#include "platform/core/SharedSlot.h"

namespace {

// Must not be 0, which the manager uses to mark an id as not read yet.
constexpr uint32_t kAllAgesID = 99;

// The slot is allocated once and never deleted, so it stays usable while other static objects are
// destroyed at exit.
core::SharedSlot<MWDataManager>& dataManagerSlot() {
    static auto* slot = new core::SharedSlot<MWDataManager>();
    return *slot;
}

struct AgeSources {
    std::mutex mutex;
    std::function<uint32_t()> allAges = [] { return kAllAgesID; };
    // A stored choice counts only if it is positive and fits 32 bits: 5 stays 5, while 0, -1 and
    // 4294967296 give 99.
    std::function<uint32_t()> currentAge = [] {
        int64_t chosen = MWUserDefaults::userAgeID();
        return chosen > 0 && chosen <= std::numeric_limits<uint32_t>::max() ? static_cast<uint32_t>(chosen)
                                                                            : kAllAgesID;
    };
};

AgeSources& ageSources() {
    static AgeSources sources;
    return sources;
}

// A missing key and a value that is not a string both give an empty text, so a region code stored
// as a number is read as empty.
std::string stringAt(const core::Json& dict, const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<MWDataManager> MWDataManager::shareInstance() {
    return dataManagerSlot().get();
}

// Anyone still holding the shared_ptr keeps the old cache alive; later shareInstance() calls get a
// new one.
void MWDataManager::destroyInstance() {
    dataManagerSlot().reset();
}

// Repeats the province's values in each of its cities, so provinces with 3 and 2 cities give 5
// entries. A city lacking a name or code is kept with empty text.
std::vector<MWRegionInfo> MWDataManager::readRegions(const std::string& path) {
    std::vector<MWRegionInfo> out;
    auto root = core::PropertyList::read(path);
    if (!root || !root->is_array()) {
        if (root) {
            LOG_WARN("regions", "region table is not an array: " << path);
        }
        return out;
    }
    for (const auto& province : *root) {
        if (!province.is_object()) {
            continue;
        }
        auto cities = province.find("Cities");
        if (cities == province.end() || !cities->is_array()) {
            continue;
        }
        for (const auto& city : *cities) {
            if (!city.is_object()) {
                continue;
            }
            MWRegionInfo r;
            r.country = stringAt(province, "Country");
            r.province = stringAt(province, "State");
            r.city = stringAt(city, "city");
            r.code = stringAt(city, "regionCode");
            out.push_back(std::move(r));
        }
    }
    return out;
}

const std::vector<MWRegionInfo>& MWDataManager::regions() {
    // The optional tells "not read" from "read but empty", so a failed read is not repeated. The
    // returned reference lasts only as long as this manager.
    if (!regions_) {
        regions_ = readRegions(core::AppFolders::bundleResource("regionMap.plist"));
    }
    return *regions_;
}

uint32_t MWDataManager::allAgeID() {
    if (allAgeID_ == 0) {
        std::function<uint32_t()> source;
        {
            std::lock_guard<std::mutex> lock(ageSources().mutex);
            // The source is copied under the lock and called after its release, so it may itself
            // call setAgeSources() without a deadlock. If it returns 0, the next call asks again.
            source = ageSources().allAges;
        }
        allAgeID_ = source();
    }
    return allAgeID_;
}

uint32_t MWDataManager::getCurrentAgeID() {
    if (currentAgeID_ == 0) {
        std::function<uint32_t()> source;
        {
            std::lock_guard<std::mutex> lock(ageSources().mutex);
            source = ageSources().currentAge;
        }
        currentAgeID_ = source();
    }
    return currentAgeID_;
}

// Passing 0 stores 0 and also marks the kept id as unread, so the next getCurrentAgeID() asks the
// source.
void MWDataManager::setGetCurrentAgeID(uint32_t v) {
    currentAgeID_ = v;
    MWUserDefaults::setUserAgeID(v);
}

void MWDataManager::setAgeSources(std::function<uint32_t()> allAges, std::function<uint32_t()> currentAge) {
    std::lock_guard<std::mutex> lock(ageSources().mutex);
    if (allAges) {
        ageSources().allAges = std::move(allAges);
    }
    if (currentAge) {
        ageSources().currentAge = std::move(currentAge);
    }
}
