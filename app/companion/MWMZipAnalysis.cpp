#include "app/companion/MWMZipAnalysis.h"

#include <filesystem>
#include <mutex>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/MWZireManifest.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"

namespace fs = std::filesystem;

namespace {

std::mutex& readerLock() {
    static auto* m = new std::mutex;
    return *m;
}

std::mutex& limitsLock() {
    static auto* m = new std::mutex;
    return *m;
}

MWZipUnpacker::Limits& limitsValue() {
    static auto* l = new MWZipUnpacker::Limits;
    return *l;
}

// Built-in suits 1 to 5 order the picker by this table (suit id -> stamp); others get 0.
int32_t builtInStamp(int64_t suitID) {
    static constexpr int32_t kTable[] = {0, 3, 5, 4, 1, 2};
    return suitID >= 0 && suitID < 6 ? kTable[suitID] : 0;
}

void logMissing(const std::string& folder, const std::string& relative) {
    if (relative.empty()) return;
    if (!core::files::isRegularFile(folder + "/" + relative))
        LOG_WARN("MWMZipAnalysis", "package names a missing file: " << relative);
}

} // namespace

MWZipUnpacker::Limits MWMZipAnalysis::limits() {
    std::lock_guard lock(limitsLock());
    return limitsValue();
}

void MWMZipAnalysis::setLimits(const MWZipUnpacker::Limits& limits) {
    std::lock_guard lock(limitsLock());
    limitsValue() = limits;
}

void MWMZipAnalysis::initZipPath(const std::string& path) {
    (void)readPackage(path, true, 0);
}

bool MWMZipAnalysis::analysisZipPath(const std::string& path, const MWSceneData& data) {
    return readPackage(path, false, data.fileId);
}

bool MWMZipAnalysis::readPackage(const std::string& path, bool builtIn, uint32_t zireID) {
    std::lock_guard lock(readerLock());
    if (!core::files::isRegularFile(path)) {
        LOG_WARN("MWMZipAnalysis", "no package at " << path);
        return false;
    }
    const std::string folder = MWUtilityClass::zireResourceFolderPath();
    const std::string staging = MWUtilityClass::zireRootFolderPath() + "/unpacking";
    std::error_code ec;
    fs::remove_all(staging, ec);
    auto staged = MWZipUnpacker::stage(path, staging, limits());
    if (!staged) {
        LOG_WARN("MWMZipAnalysis", "package refused: " << staged.error().describe());
        fs::remove_all(staging, ec);
        return false;
    }

    // The manifest's header decides before anything reaches the shared folder.
    auto manifest = core::PropertyList::read(staging + "/config.plist");
    const bool isDictionary = manifest && manifest->is_object();
    const int64_t suitID = isDictionary ? mwzire::integerValue(*manifest, "suit_id") : 0;
    const int64_t suitType = isDictionary ? mwzire::integerValue(*manifest, "suit_type") : 0;
    if (!isDictionary || suitID < 1 || suitID > INT32_MAX || suitType == 0 || suitType < INT32_MIN ||
        suitType > INT32_MAX) {
        LOG_WARN("MWMZipAnalysis", "package refused: missing or bad config.plist in " << path);
        fs::remove_all(staging, ec);
        return false;
    }
    if (auto moved = MWZipUnpacker::commit(staging, staged.value(), folder); !moved) {
        LOG_WARN("MWMZipAnalysis", "package not installed: " << moved.error().describe());
        return false;
    }
    // A downloaded package leaves no manifest behind (the next one reads its own).
    if (!builtIn) core::files::remove(folder + "/config.plist");

    std::vector<int32_t> objectIDs;
    if (auto it = manifest->find("objects"); it != manifest->end() && it->is_array())
        for (const auto& d : *it) {
            if (!d.is_object()) continue;
            if (auto object = CDMObject::objectWithDictionary(d)) {
                objectIDs.push_back(object->object_id());
                logMissing(folder, object->default_image_path());
            }
        }
    std::vector<int32_t> eventIDs;
    if (auto it = manifest->find("events"); it != manifest->end() && it->is_array())
        for (const auto& d : *it) {
            if (!d.is_object()) continue;
            if (auto event = CDMEvent::eventWithDictionary(d)) {
                eventIDs.push_back(event->event_id());
                logMissing(folder, event->audio_path());
                for (const auto& picture : event->image_paths())
                    logMissing(folder, picture);
            }
        }
    const std::string icon = "icon-" + std::to_string(suitID) + ".png";
    logMissing(folder, icon);
    const int32_t stamp =
        builtIn ? builtInStamp(suitID) : static_cast<int32_t>(static_cast<int64_t>(core::Clock::current()));
    auto suit = CDMSuit::suitWithID(static_cast<int32_t>(suitID), static_cast<uint32_t>(suitType), stamp,
                                    icon, "", objectIDs, eventIDs, static_cast<int32_t>(zireID));
    return suit != nullptr;
}
