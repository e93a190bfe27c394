// Folders and property lists of MWUtilityClass.
#include <sys/xattr.h>

#include <mutex>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"

namespace {

// Makes the existence test and the creation in ensuredFolder one step for the threads of this
// process.
std::mutex& zireFolderMutex() {
    static std::mutex m;
    return m;
}

// Separate from the folder lock, so writing a log line does not wait for a folder to be created.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

// Avoids a doubled slash: "a" and "/a" both give folder + "/a". An empty name gives the folder
// itself, without a slash at the end.
std::string join(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (name.front() == '/') return folder + name;
    return folder + "/" + name;
}

// The path is returned even when the folder cannot be created, so a caller learns of the failure
// only from the warning or from its own file access.
std::string ensuredFolder(const std::string& path) {
    std::lock_guard lock(zireFolderMutex());
    if (!core::files::exists(path) && !core::files::createFolders(path)) {
        LOG_WARN("folders", "cannot create " << path);
    }
    return path;
}

} // namespace

// Only builds the text and does not create the folder. fileWithPath starts from here, so a change
// would move most of the app's records.
std::string MWUtilityClass::getDaduZudodFolderPath() {
    return core::AppFolders::documents() + "/daduZudod";
}

std::string MWUtilityClass::fileWithPath(const std::string& name) {
    return join(getDaduZudodFolderPath(), name);
}

std::string MWUtilityClass::getStoryCacheFolderPath() {
    return core::AppFolders::documents() + "/cacheFolder";
}

std::string MWUtilityClass::fileWithCacheFolderPath(const std::string& name) {
    return join(getStoryCacheFolderPath(), name);
}

// Being a subfolder of the story cache, it can show up as an entry when that folder is listed.
std::string MWUtilityClass::getVideoCacheFolderPath() {
    return getStoryCacheFolderPath() + "/videoCache";
}

std::string MWUtilityClass::getRecordsCacheFolderPath() {
    return core::AppFolders::caches() + "/records_cache";
}

std::string MWUtilityClass::getImageCacheFolderPath() {
    return core::AppFolders::caches() + "/ImageCache";
}

std::string MWUtilityClass::getEyeCareFolderPath() {
    return core::AppFolders::documents() + "/eyeCare";
}

std::string MWUtilityClass::ziruDaziFolderPath() {
    return fileWithPath("zirudazi");
}

// Unlike the plain path getters, this and the three functions after it touch the disk and may
// create folders.
std::string MWUtilityClass::zireRootFolderPath() {
    return ensuredFolder(fileWithPath("zire"));
}

std::string MWUtilityClass::zireResourceFolderPath() {
    // The root call finishes, and releases the folder lock, before the outer call takes it;
    // nesting the two under one lock would deadlock.
    return ensuredFolder(zireRootFolderPath() + "/res");
}

std::string MWUtilityClass::zireConfigFolderPath() {
    return ensuredFolder(zireRootFolderPath() + "/cfg");
}

std::string MWUtilityClass::zireZipFolderPath() {
    return ensuredFolder(zireRootFolderPath() + "/zip");
}

// Tests only that the file is there; its content is not read.
bool MWUtilityClass::isExistsAgePlist() {
    return core::files::exists(core::AppFolders::documents() + "/ageDate/ageDate.plist");
}

// Rebuilds a stored path on the current data folder, keeping the part from the first "recorders/"
// on: "/old/recorders/a" becomes the data folder + "/recorders/a". A path without that part is
// returned unchanged.
std::string MWUtilityClass::getNewRecordPathFrom(const std::string& storedPath) {
    auto at = storedPath.find("recorders/");
    if (at == std::string::npos) return storedPath;
    return fileWithPath(storedPath.substr(at));
}

// Type 0 wants a dictionary, 1 an array and 2 the raw bytes; other types give nullopt. The name is
// passed without ".plist".
std::optional<core::Json> MWUtilityClass::readPlistFileWithPath(const std::string& name, int plistType) {
    if (plistType < 0 || plistType > 2) return std::nullopt;
    std::string path = fileWithPath(name + ".plist");
    // The bytes are wrapped without being parsed, so this type also works for a file that is not a
    // valid property list.
    if (plistType == 2) {
        auto bytes = core::files::readAll(path);
        if (!bytes) return std::nullopt;
        return core::PropertyList::makeData(*bytes);
    }
    auto parsed = core::PropertyList::read(path);
    if (!parsed) return std::nullopt;
    if (plistType == 0 && !parsed->is_object()) return std::nullopt;
    if (plistType == 1 && !parsed->is_array()) return std::nullopt;
    return parsed;
}

bool MWUtilityClass::writeDataToPlistFile(const core::Json& object, const std::string& name) {
    // Null is refused before the write, so an existing file keeps its content.
    if (object.is_null()) return false;
    return writeToFile(fileWithPath(name + ".plist"), object);
}

// The counters save through here as well. The failure is logged at this point, which is why
// several callers drop the result.
bool MWUtilityClass::writeToFile(const std::string& path, const core::Json& object) {
    core::Status status = core::PropertyList::write(path, object);
    if (!status) LOG_WARN("folders", "cannot write " << path << ": " << status.error().message);
    return status.ok();
}

bool MWUtilityClass::addSkipBackupAttributeToItemAtURL(const std::string& path) {
    const char one = 1;
    // With flags 0 the attribute is created or replaced, so repeated calls succeed. A missing
    // file, or a file system without user attributes, gives false.
    return ::setxattr(path.c_str(), "user.com.apple.MobileBackup", &one, 1, 0) == 0;
}

void MWUtilityClass::writeLogString(const std::string& text, const char* function) {
    // A null function name is replaced because building a std::string from null is undefined. No
    // line break is added, so the text has to bring its own.
    std::string line = std::string(function != nullptr ? function : "") + " : " + text;
    // Held over the existence test and the write; otherwise two first writers could both create
    // the file and one line would be lost.
    std::lock_guard lock(logMutex());
    std::string path = core::AppFolders::documents() + "/log.txt";
    if (!core::files::exists(path)) {
        (void)core::files::writeAtomically(path, line);
    } else if (!line.empty()) {
        (void)core::files::append(path, line);
    }
}
