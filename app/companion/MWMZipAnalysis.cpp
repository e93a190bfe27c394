#include "app/companion/MWMZipAnalysis.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWMHelper.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/MWZireManifest.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"
#include "platform/store/Predicate.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestName = "config.plist";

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

bool isBuiltInSuitID(int64_t suitID) {
    const auto& ids = MWMHelper::kBuiltInSuitIDs;
    return std::find(ids.begin(), ids.end(), suitID) != ids.end();
}

// Why a downloaded package may not be installed over the built-in suits, or nothing when it may. Built-in
// suits are read-only: their suit ids are reserved (whatever the type), their files keep the bytes the
// bundle shipped, and their events and image objects are not redefined (uninstalling the package would
// delete them with its own). Touch objects are shared by design: packages add events to them.
std::optional<std::string> builtInConflict(int64_t suitID, const core::Json& manifest,
                                           const std::vector<std::string>& files) {
    if (isBuiltInSuitID(suitID)) return "suit id " + std::to_string(suitID) + " is a built-in suit's";
    std::set<std::string> builtInFiles;
    for (int32_t id : MWMHelper::kBuiltInSuitIDs) {
        auto names = MWZipUnpacker::fileNames(MWMHelper::builtInPackagePath(id));
        if (!names) return "built-in package unreadable: " + names.error().describe();
        builtInFiles.insert(names.value().begin(), names.value().end());
    }
    builtInFiles.erase(kManifestName);
    for (const auto& name : files)
        if (builtInFiles.count(name)) return "file " + name + " belongs to a built-in suit";

    std::set<int32_t> builtInEvents;
    std::set<int32_t> builtInObjects;
    auto request = CDMSuit::defaultFetchRequest();
    const std::vector<store::Value> ids(MWMHelper::kBuiltInSuitIDs.begin(), MWMHelper::kBuiltInSuitIDs.end());
    request.predicate = store::Key("suit_id").in(ids);
    auto suits = CDMSuit::executeFetchRequest(request);
    if (!suits) return "suits unreadable: " + suits.error().describe();
    for (const auto& suit : suits.value()) {
        for (int32_t id : suit->event_ids())
            builtInEvents.insert(id);
        for (int32_t id : suit->object_ids())
            builtInObjects.insert(id);
    }
    if (auto it = manifest.find("events"); it != manifest.end() && it->is_array())
        for (const auto& d : *it)
            if (d.is_object() &&
                builtInEvents.count(static_cast<int32_t>(mwzire::integerValue(d, "event_id"))))
                return "event " + std::to_string(mwzire::integerValue(d, "event_id")) + " is a built-in's";
    if (auto it = manifest.find("objects"); it != manifest.end() && it->is_array())
        for (const auto& d : *it) {
            if (!d.is_object() || mwzire::integerValue(d, "object_type") == CDMObject::kTouch) continue;
            const int64_t id = mwzire::integerValue(d, "object_id");
            if (id >= 1 && id <= INT32_MAX && builtInObjects.count(static_cast<int32_t>(id)))
                return "object " + std::to_string(id) + " is a built-in's";
        }
    return std::nullopt;
}

// The record of which files each installed downloaded package wrote into the resource folder, kept beside
// it: {"<catalogue id>": {"suit_id": N, "files": [relative paths]}}. Read and written under the reader
// lock. A package installed before the record existed is known by its archive in the zip folder.
std::string ownersRecordPath() {
    return MWUtilityClass::zireRootFolderPath() + "/suit-files.json";
}

core::Json readOwners() {
    auto bytes = core::files::readAll(ownersRecordPath());
    if (!bytes) return core::Json::object();
    auto parsed = core::Json::parse(*bytes, nullptr, false);
    return parsed.is_object() ? parsed : core::Json::object();
}

bool writeOwners(const core::Json& owners) {
    auto status = core::files::writeAtomically(ownersRecordPath(), owners.dump());
    if (!status) LOG_WARN("MWMZipAnalysis", "suit file record not written: " << status.error().describe());
    return static_cast<bool>(status);
}

std::string packageArchivePath(uint32_t zireID) {
    return MWUtilityClass::zireZipFolderPath() + "/" + std::to_string(static_cast<int32_t>(zireID)) + ".zip";
}

struct PackageFiles {
    int64_t suitID = 0;
    std::vector<std::string> files;
};

// Every installed downloaded package's files by catalogue id: the record, and for a stored suit that the
// record does not know, the names in its archive.
std::map<uint32_t, PackageFiles> installedPackageFiles(const core::Json& owners) {
    std::map<uint32_t, PackageFiles> out;
    for (const auto& [key, entry] : owners.items()) {
        if (!entry.is_object()) continue;
        PackageFiles p;
        p.suitID = mwzire::integerValue(entry, "suit_id");
        if (auto f = entry.find("files"); f != entry.end() && f->is_array())
            for (const auto& name : *f)
                if (name.is_string()) p.files.push_back(name.get<std::string>());
        out[static_cast<uint32_t>(std::strtoul(key.c_str(), nullptr, 10))] = std::move(p);
    }
    auto request = CDMSuit::defaultFetchRequest();
    request.predicate = store::Key("zire_id") != 0;
    if (auto suits = CDMSuit::executeFetchRequest(request))
        for (const auto& suit : suits.value()) {
            const auto zireID = static_cast<uint32_t>(suit->zire_id());
            if (out.count(zireID)) continue;
            PackageFiles p;
            p.suitID = suit->suit_id();
            if (auto names = MWZipUnpacker::fileNames(packageArchivePath(zireID)))
                for (const auto& name : names.value())
                    if (name != kManifestName) p.files.push_back(name);
            out[zireID] = std::move(p);
        }
    return out;
}

// Whether a file of a package names suit `suitID` as its own: the first part of its path (its folder, or
// the file itself at the top) holds the suit id as a whole number ("icon-61.png", "sized-61.bin",
// "a61/bird.png", "s61/bg.png"). Suits share one resource folder, so a file that names no suit, or only
// others, could be any suit's, installed now or later.
bool namesSuit(const std::string& name, int64_t suitID) {
    const std::string top = name.substr(0, name.find('/'));
    const std::string id = std::to_string(suitID);
    for (size_t i = 0; i < top.size();) {
        if (!std::isdigit(static_cast<unsigned char>(top[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < top.size() && std::isdigit(static_cast<unsigned char>(top[end])))
            ++end;
        if (top.compare(i, end - i, id) == 0) return true;
        i = end;
    }
    return false;
}

// Why a downloaded package of suit `suitID` (catalogue id `zireID`) may not write these files, or nothing
// when it may: a package writes only files of its own suit, that is files whose path names its suit id
// (namesSuit: so no other suit's icon or folder, installed or not), and no file an installed package of
// another suit id wrote. (A background and an animation may share a suit id, and with it files: those
// stay until the last package that has them is removed.)
std::optional<std::string> otherSuitsFile(int64_t suitID, uint32_t zireID,
                                          const std::vector<std::string>& files,
                                          const std::map<uint32_t, PackageFiles>& installed) {
    std::map<std::string, int64_t> owner;
    for (const auto& [id, package] : installed)
        if (id != zireID && package.suitID != suitID)
            for (const auto& name : package.files)
                owner.emplace(name, package.suitID);
    for (const auto& name : files) {
        if (name == kManifestName) continue;
        if (auto it = owner.find(name); it != owner.end())
            return "file " + name + " belongs to suit " + std::to_string(it->second);
        if (!namesSuit(name, suitID))
            return "file " + name + " is not under suit " + std::to_string(suitID) + "'s name";
    }
    return std::nullopt;
}

// Why a package of catalogue item `zireID` may not install suit `suitID` of type `suitType`, or nothing
// when it may: one suit (id and type) is one catalogue item's. A second item's install would take over
// the first's suit row and files, and the uninstall of the first would then leave a suit whose files it
// removed, or remove the second's.
std::optional<std::string> suitOfAnotherItem(int64_t suitID, int64_t suitType, uint32_t zireID) {
    auto request = CDMSuit::defaultFetchRequest();
    request.predicate =
        store::Key("suit_id") == suitID && store::Key("suit_type") == suitType && store::Key("zire_id") != 0;
    auto suits = CDMSuit::executeFetchRequest(request);
    if (!suits) return "suits unreadable: " + suits.error().describe();
    for (const auto& suit : suits.value())
        if (static_cast<uint32_t>(suit->zire_id()) != zireID)
            return "suit " + std::to_string(suitID) + " of type " + std::to_string(suitType) +
                   " is installed as catalogue item " +
                   std::to_string(static_cast<uint32_t>(suit->zire_id()));
    return std::nullopt;
}

// Names that must stay: those of the built-in packages and of every installed package but `zireID`.
std::set<std::string> filesKeptBesides(uint32_t zireID, const std::map<uint32_t, PackageFiles>& installed) {
    std::set<std::string> keep;
    for (int32_t id : MWMHelper::kBuiltInSuitIDs)
        if (auto names = MWZipUnpacker::fileNames(MWMHelper::builtInPackagePath(id)))
            keep.insert(names.value().begin(), names.value().end());
    for (const auto& [id, package] : installed)
        if (id != zireID) keep.insert(package.files.begin(), package.files.end());
    return keep;
}

void removeResourceFiles(const std::vector<std::string>& files, const std::set<std::string>& keep) {
    const std::string folder = MWUtilityClass::zireResourceFolderPath();
    for (const auto& name : files) {
        if (keep.count(name) || !MWZipUnpacker::isSafeRelativePath(name)) continue;
        core::files::remove(folder + "/" + name);
    }
}

// The temporary copies of the file record that a write cut short (the process ended between writing and
// renaming) left beside it. Called under the reader lock, so no write of the record is under way.
void removeRecordLeftovers() {
    const std::string folder = MWUtilityClass::zireRootFolderPath();
    const std::string prefix = "." + fs::path(ownersRecordPath()).filename().string() + ".tmp-";
    for (const auto& name : core::files::list(folder)) {
        if (name.rfind(prefix, 0) != 0 || !core::files::isRegularFile(folder + "/" + name)) continue;
        if (core::files::remove(folder + "/" + name))
            LOG_INFO("MWMZipAnalysis", "removed an unfinished write of the suit file record");
    }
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
    (void)readPackage(path, true, 0, 0);
}

bool MWMZipAnalysis::analysisZipPath(const std::string& path, const MWSceneData& data) {
    return readPackage(path, false, data.fileId, data.type);
}

void MWMZipAnalysis::removePackageFiles(uint32_t zireID) {
    std::lock_guard lock(readerLock());
    core::Json owners = readOwners();
    const auto installed = installedPackageFiles(owners);
    if (auto it = installed.find(zireID); it != installed.end())
        removeResourceFiles(it->second.files, filesKeptBesides(zireID, installed));
    if (owners.erase(std::to_string(zireID)) > 0) (void)writeOwners(owners);
    core::files::remove(packageArchivePath(zireID));
}

void MWMZipAnalysis::removeLeftovers() {
    std::lock_guard lock(readerLock());
    std::error_code ec;
    if (fs::remove_all(MWUtilityClass::zireRootFolderPath() + "/unpacking", ec) > 0)
        LOG_INFO("MWMZipAnalysis", "removed an interrupted unpacking");
    removeRecordLeftovers();
}

bool MWMZipAnalysis::readPackage(const std::string& path, bool builtIn, uint32_t zireID,
                                 uint32_t expectedType) {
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
    auto manifest = core::PropertyList::read(staging + "/" + kManifestName);
    const bool isDictionary = manifest && manifest->is_object();
    const int64_t suitID = isDictionary ? mwzire::integerValue(*manifest, "suit_id") : 0;
    const int64_t suitType = isDictionary ? mwzire::integerValue(*manifest, "suit_type") : 0;
    if (!isDictionary || suitID < 1 || suitID > INT32_MAX || suitType == 0 || suitType < INT32_MIN ||
        suitType > INT32_MAX) {
        LOG_WARN("MWMZipAnalysis", "package refused: missing or bad config.plist in " << path);
        fs::remove_all(staging, ec);
        return false;
    }
    std::vector<std::string> files = staged.value();
    core::Json owners;
    std::vector<std::string> replaced; // files of this package's earlier install that it no longer has
    std::set<std::string> keep;
    if (!builtIn) {
        // A package is installed as the kind its catalogue entry names: the uninstall of that kind must
        // find it again.
        std::optional<std::string> conflict;
        if (expectedType != 0 && suitType != static_cast<int64_t>(expectedType))
            conflict = "a suit of type " + std::to_string(suitType) + " listed as type " +
                       std::to_string(expectedType);
        if (!conflict) conflict = builtInConflict(suitID, *manifest, files);
        if (!conflict) conflict = suitOfAnotherItem(suitID, suitType, zireID);
        removeRecordLeftovers();
        owners = readOwners();
        const auto installed = installedPackageFiles(owners);
        if (!conflict) conflict = otherSuitsFile(suitID, zireID, files, installed);
        if (conflict) {
            LOG_WARN("MWMZipAnalysis", "package refused: " << *conflict << " (" << path << ")");
            fs::remove_all(staging, ec);
            return false;
        }
        // A downloaded package leaves no manifest behind (the next one reads its own).
        std::erase(files, std::string(kManifestName));
        if (auto it = installed.find(zireID); it != installed.end()) {
            for (const auto& name : it->second.files)
                if (std::find(files.begin(), files.end(), name) == files.end()) replaced.push_back(name);
            keep = filesKeptBesides(zireID, installed);
        }
        // Recorded before the files move: a file on disk is never without its owner.
        owners[std::to_string(zireID)] = {{"suit_id", suitID}, {"files", files}};
        if (!writeOwners(owners)) {
            fs::remove_all(staging, ec);
            return false;
        }
    }
    if (auto moved = MWZipUnpacker::commit(staging, files, folder); !moved) {
        LOG_WARN("MWMZipAnalysis", "package not installed: " << moved.error().describe());
        return false;
    }
    removeResourceFiles(replaced, keep);
    // Nor the manifest a built-in install left (it only ever describes the last package read).
    if (!builtIn) core::files::remove(folder + "/" + kManifestName);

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
