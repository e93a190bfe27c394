/*
 * Guards the names and paths a recording stores, works out its file and upload state from them,
 * and answers queries over recordings. Paths are shortened on write and resolved on read, so the
 * size checks behind getProgress() work on absolute paths. The queries pass through one filter
 * that drops rows naming no file, which is why they call this class's own fetch methods and not
 * the base ones.
 */
#include "app/foundation/CDRecord.h"

#include <string_view>

#include "app/foundation/MWMCCommon.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"

using store::Key;

namespace {

// "<14-digit stamp>.mp3" at the end of an MP3's file name.
constexpr size_t kStampSuffixUnits = 18;

uint64_t sizeOf(const std::optional<std::string>& path) {
    return path && !path->empty() ? MWMCCommon::fileSizeWithFilePath(*path) : 0;
}

} // namespace

// The check comes before the write, so a refused name returns its error and leaves the attribute
// untouched.
core::Status CDRecord::setPathName(const char* key, const std::string& name) {
    auto checked = core::files::safeName(name);
    if (!checked) return checked.error();
    setValue(key, name);
    return {};
}

// Only a path with something after "<documents>/" is shortened; paths elsewhere are stored as
// given.
std::string CDRecord::storedFilePath(const std::string& path) {
    const std::string documents = core::AppFolders::documents() + "/";
    if (path.size() > documents.size() && path.compare(0, documents.size(), documents) == 0)
        return path.substr(documents.size());
    return path;
}

// The order matters: relative paths are joined to the current home, absolute ones are kept if they
// lie under it or still exist, and only then is a path re-rooted. "/old/Documents/recorders/a.mp3"
// becomes "<documents>/recorders/a.mp3". The last "/Documents/" in the path is the one used.
std::string CDRecord::resolvedFilePath(const std::string& stored) {
    if (stored.empty()) return stored;
    const std::string documents = core::AppFolders::documents();
    if (stored.front() != '/') return documents + "/" + stored;
    if (stored.compare(0, documents.size() + 1, documents + "/") == 0 || core::files::exists(stored))
        return stored;
    // An earlier home's path: the same file under this home.
    constexpr std::string_view kDocuments = "/Documents/";
    if (auto at = stored.rfind(kDocuments); at != std::string::npos)
        return documents + "/" + stored.substr(at + kDocuments.size());
    return MWUtilityClass::getNewRecordPathFrom(stored);
}

std::optional<std::string> CDRecord::filePath(const char* key) {
    auto stored = cdfields::string(*this, key);
    if (!stored) return stored;
    return resolvedFilePath(*stored);
}

void CDRecord::setFilePath(const char* key, const std::optional<std::string>& path) {
    cdfields::set(*this, key, path ? std::optional<std::string>(storedFilePath(*path)) : std::nullopt);
}

// With a picture of 100 bytes and audio of 900, 50 picture bytes sent give 50 / 1000 * 0.98 =
// 0.049. Once the picture is done, offsets of 100 and 400 give 0.49. Sizes come from the files on
// disk, and a total of zero returns early to avoid dividing by it.
float CDRecord::getProgress() {
    const int64_t total = static_cast<int64_t>(sizeOf(audio_path()) + sizeOf(pic_path()));
    if (total == 0) return 0;
    const int32_t picOffset = static_cast<int32_t>(upload_pic_offset().value_or(0));
    const int32_t audioOffset = static_cast<int32_t>(upload_audio_offset().value_or(0));
    const bool picDone = upload_pic_uploadState().value_or(0) != 0;
    const bool audioDone = upload_audio_uploadState().value_or(0) != 0;
    double progress;
    if (!picDone)
        progress = static_cast<double>(picOffset) / static_cast<double>(total) * kUploadShare;
    else if (audioDone)
        progress = kUploadShare;
    else
        progress = (static_cast<double>(picOffset) + static_cast<double>(audioOffset)) /
                   static_cast<double>(total) * kUploadShare;
    return static_cast<float>(progress);
}

bool CDRecord::localExist() {
    auto display = display_name();
    auto fileName = audio_fileName();
    if (!display || !fileName) return false;
    const size_t units = core::utf16Length(*fileName);
    // Without this check the unsigned subtraction below would wrap for a short name. A name of 22
    // units is cut from unit 4.
    if (units < kStampSuffixUnits) return false;
    const std::string name =
        *display + core::utf16Substring(*fileName, units - kStampSuffixUnits, kStampSuffixUnits);
    if (!core::files::isSafeName(name)) return false;
    return core::files::exists(MWUtilityClass::fileWithPath("recorders/" + name));
}

bool CDRecord::serverExist() {
    return audioUrl().has_value() || !value("audio_hasShared").isNull();
}

// Reads the raw values, not audio_path(), so filtering rows resolves no paths and does not touch
// the disk.
bool CDRecord::namesAFile() {
    for (const char* key : {"display_name", "audio_fileName", "audio_path"})
        if (!value(key).toString().empty()) return true;
    return false;
}

namespace {

// A failed fetch passes through with its error; only a successful one is filtered.
core::Result<CDRecord::Objects> recordings(core::Result<CDRecord::Objects> found) {
    if (!found) return found;
    auto& all = found.value();
    std::erase_if(all, [](const auto& record) { return !record->namesAFile(); });
    return found;
}

} // namespace

// The base class is named explicitly because an unqualified call would recurse into this method.
core::Result<CDRecord::Objects> CDRecord::executeFetchRequest(const store::FetchRequest& request) {
    return recordings(ActiveRecord::executeFetchRequest(request));
}

core::Result<CDRecord::Objects> CDRecord::findAllSortByKey(const std::string& key, bool ascending) {
    return recordings(ActiveRecord::findAllSortByKey(key, ascending));
}

// Fetches and counts so that filtered rows are left out. A failed fetch also gives 0.
size_t CDRecord::count() {
    auto all = findAllWithError();
    return all ? all.value().size() : 0;
}

std::shared_ptr<CDRecord> CDRecord::getCurrentThreadRecordWithID(const store::ObjectID& objectID) {
    if (!objectID.valid()) return nullptr;
    auto request = defaultFetchRequest();
    request.predicate = store::self() == objectID;
    auto found = executeFetchRequest(request);
    if (!found || found.value().empty()) return nullptr;
    return found.value().back();
}

bool CDRecord::hasRecord(const std::string& displayName) {
    auto all = findAllWithError();
    if (!all) return false;
    for (const auto& record : all.value())
        if (record->display_name() == displayName) return true;
    return false;
}

std::shared_ptr<CDRecord> CDRecord::getSameRecordByDate(core::TimePoint date, const std::string& recordID) {
    auto all = findAllWithError();
    if (!all) return nullptr;
    // Fractions are dropped on both sides, so 100.2 and 100.9 match. Each record is tested for
    // time and then id before the next, so an earlier id match wins over a later time match.
    const auto second = static_cast<uint32_t>(static_cast<int64_t>(date));
    for (const auto& record : all.value()) {
        auto made = record->create_ts();
        if (made && static_cast<uint32_t>(static_cast<int64_t>(*made)) == second) return record;
        // A record never uploaded has no server id: an empty id matches nothing.
        if (!recordID.empty() && record->upload_GWService_ID() == recordID) return record;
    }
    return nullptr;
}

// A failed fetch gives an empty list, which callers cannot tell from having nothing to upload.
CDRecord::Objects CDRecord::getWantToUploadRecord() {
    auto request = defaultFetchRequest();
    request.predicate = Key("uploadState") > 0 && Key("uploadState") < 5;
    auto found = executeFetchRequest(request);
    return found ? found.value() : Objects{};
}

CDRecord::Objects CDRecord::getOrderedByCreateTime() {
    auto found = findAllSortByKey("create_ts", false);
    return found ? found.value() : Objects{};
}
