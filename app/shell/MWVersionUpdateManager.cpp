/*
 * Compares the recorded build number with the running one and, when they differ, takes old data
 * through a fixed sequence of steps, most of them gated by the recorded number. Story data moves
 * in stages: the oldest list becomes "localStoryListNew", audio files go from title to id, the
 * entries enter the library, and the library's cipher flag then decides the final file name. Each
 * stage reads what the one before it wrote, so their order matters. Steps that could lose stories
 * report into one flag, and the new build is recorded only if it is still true at the end.
 * Database clean-ups are queued and cannot influence that flag.
 */
#include "app/shell/MWVersionUpdateManager.h"

#include <filesystem>
#include <system_error>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWAccountCommonMethod.h"
#include "app/account/MWAccountLogoutManager.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/library/MWDownLoadManager.h"
#include "app/player/MWPlayerVolumemanager.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/store/Context.h"

namespace {

constexpr const char* kMigrationTag = "migration";
namespace fs = std::filesystem;

// Old lists hold the same field as text in one entry and as a number in another, so both become
// text here. Booleans, null, arrays and objects give an empty string, which optText tells apart
// from a stored empty text.
std::string migrationTextOf(const core::Json& v) {
    if (v.is_string()) {
        return v.get<std::string>();
    }
    if (v.is_number_integer()) {
        return std::to_string(v.get<int64_t>());
    }
    // Going through an integer makes 42.0 read as "42", where to_string on the double would give
    // "42.000000". A number that cannot be converted reads as "0".
    if (v.is_number()) {
        return std::to_string(core::Numbers::clampTo<int64_t>(v).value_or(0));
    }
    return {};
}

std::optional<std::string> optText(const core::Json& entry, const char* key) {
    if (!entry.is_object() || !entry.contains(key) || entry[key].is_null()) {
        return std::nullopt;
    }
    auto t = migrationTextOf(entry[key]);
    // Empty text counts as a value only when the entry really stored a string: "" stays "", while
    // an array or a boolean under the key is treated as absent.
    if (t.empty() && !entry[key].is_string()) {
        return std::nullopt;
    }
    return t;
}

// Accepts a number, a boolean or text, so an id stored as 41 and one stored as "42" both work.
// Absent and unreadable values look alike to the caller, which picks its own fallback.
std::optional<int64_t> optInt(const core::Json& entry, const char* key) {
    if (!entry.is_object() || !entry.contains(key)) {
        return std::nullopt;
    }
    const auto& v = entry[key];
    if (v.is_number()) {
        return core::Numbers::clampTo<int64_t>(v);
    }
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_string()) {
        // stoll throws when the text does not start with a number, as in "../14", or when it is
        // out of range; both end as absent. Trailing text is ignored: "12abc" gives 12.
        try {
            return std::stoll(v.get<std::string>());
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Takes the list's name without ".plist". A list that is missing, unreadable or not an array comes
// back as an empty array, so callers can loop over the result without a check.
core::Json readMigrationArray(const std::string& name) {
    auto list = MWUtilityClass::readPlistFileWithPath(name, 1);
    return list && list->is_array() ? *list : core::Json::array();
}

// A file name built from outside text: only a single safe component.
std::optional<std::string> safeFileName(const std::string& stem, const std::string& suffix) {
    std::string name = stem + suffix;
    // The empty stem needs its own test: it would leave the bare suffix, such as ".mp3", as one
    // name shared by all entries without a title or id.
    if (stem.empty() || !core::files::isSafeName(name)) {
        return std::nullopt;
    }
    return name;
}

// Moves inside the story folder; never replaces an existing file (that would lose a story).
void moveInStoryFolder(const std::string& from, const std::string& to) {
    auto src = MWUtilityClass::fileWithPath(from);
    auto dst = MWUtilityClass::fileWithPath(to);
    // A missing source is normal and passes silently: the file was moved by an earlier run, or by
    // an earlier entry with the same title.
    if (!core::files::isRegularFile(src)) {
        return;
    }
    // fs::rename would replace an existing file without an error on POSIX systems, so the target
    // has to be tested first.
    if (core::files::exists(dst)) {
        LOG_WARN(kMigrationTag, "not moving " << from << ": " << to << " already exists");
        return;
    }
    std::error_code ec;
    fs::rename(src, dst, ec);
    // A failed move is only logged. The file keeps its old name and the caller is not told, so
    // this does not make the migration incomplete.
    if (ec) {
        LOG_WARN(kMigrationTag, "cannot move " << from << " to " << to << ": " << ec.message());
    }
}

void removeInStoryFolder(const std::string& name) {
    core::files::remove(MWUtilityClass::fileWithPath(name));
}

// Whether the entity's store has a database file: one that was never made has nothing stored, and is not
// made (set up and flushed) only to find nothing in it, as on a first launch.
bool hasDatabaseFile(const std::shared_ptr<GWStore>& gw) {
    return gw && core::files::exists(gw->databasePath());
}

// Deletes every object of the entities, when their store declares them (an entity whose model is not
// declared, or whose store has no file yet, has nothing stored).
void deleteAllObjects(const std::vector<std::string>& entities) {
    for (const auto& name : entities) {
        auto gw = GWStore::storeForObject(name);
        auto context = hasDatabaseFile(gw) ? gw->managedObjectContext() : nullptr;
        // The entity is looked up before the fetch because the name may be unknown to the store's
        // model; such a name is skipped and the loop goes on with the next.
        if (!context || !context->entityForName(name)) {
            continue;
        }
        auto found = context->execute(store::FetchRequest(name));
        if (!found) {
            LOG_WARN(kMigrationTag, "cannot read " << name << ": " << found.error().message);
            continue;
        }
        for (const auto& object : found.value()) {
            context->deleteObject(object);
        }
        // Saved once per entity, so a failure with one leaves the deletions of the others in
        // place.
        if (auto saved = GWStore::saveContext(context); !saved) {
            LOG_WARN(kMigrationTag, "cannot save after deleting " << name << ": " << saved.error().message);
        }
    }
}

// Rewrites the stored paths of the recordings in place; the files themselves are not touched. It
// runs after every change of build, so getNewRecordPathFrom also receives paths it has already
// converted.
void rerootRecords() {
    const std::string name = "CDRecord";
    auto gw = GWStore::storeForObject(name);
    auto context = hasDatabaseFile(gw) ? gw->managedObjectContext() : nullptr;
    if (!context || !context->entityForName(name)) {
        return;
    }
    auto found = context->execute(store::FetchRequest(name));
    if (!found) {
        LOG_WARN(kMigrationTag, "cannot read recordings: " << found.error().message);
        return;
    }
    for (const auto& record : found.value()) {
        for (const char* key : {"audio_path", "icon_path", "pic_path"}) {
            auto path = record->string(key);
            // An empty path means the record has no such file, and the field is left unwritten.
            if (!path.empty()) {
                record->setValue(key, MWUtilityClass::getNewRecordPathFrom(path));
            }
        }
    }
    if (auto saved = GWStore::saveContext(context); !saved) {
        LOG_WARN(kMigrationTag, "cannot save recordings: " << saved.error().message);
    }
}

// Empties a property list of the story folder. A missing list already reads as an empty one and one that
// holds nothing stays as it is: a first launch writes (and flushes) nothing here.
void writeEmptyUnlessEmpty(const std::string& name, const core::Json& empty) {
    if (!core::files::exists(MWUtilityClass::fileWithPath(name + ".plist"))) {
        return;
    }
    // The read mode follows the wanted type, 1 for an array and 0 for an object. The type is
    // compared as well, so an empty file of the other type is still rewritten, and so is one that
    // exists but cannot be read.
    auto stored = MWUtilityClass::readPlistFileWithPath(name, empty.is_array() ? 1 : 0);
    if (stored && stored->type() == empty.type() && stored->empty()) {
        return;
    }
    MWUtilityClass::writeDataToPlistFile(empty, name);
}

// Blocks given to this function capture nothing, because they may run after
// handleWhenVersionUpdate has returned. For the same reason any condition on the previous build
// has to be tested before queueing, not inside the block.
void queue(std::function<void()> block) {
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(std::move(block), {}));
}

} // namespace

// Absent fields stay unset in the story, with two exceptions: the id falls back to 0 and the
// cipher flag to 1. Numbers and text are both accepted, so entries converted from the oldest list
// and later ones share this path.
std::shared_ptr<MWAStory> MWVersionUpdateManager::storyFromOldEntry(const core::Json& entry) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(optInt(entry, "id").value_or(0));
    story->setName(optText(entry, "name"));
    story->setAlbumid(optInt(entry, "albumid"));
    story->setCategoryName(optText(entry, "albumnm"));
    story->setSpeakerName(optText(entry, "anc"));
    // The picture field is expected to be an array, of which the first element is used.
    if (entry.contains("bpic") && entry["bpic"].is_array() && !entry["bpic"].empty()) {
        story->setBpic(migrationTextOf(entry["bpic"][0]));
    }
    story->setDomain(optText(entry, "domain"));
    story->setDownloadStamp(optInt(entry, "downloadStamp"));
    // An entry without the field counts as enciphered, and renameLocalStory_4_3 later relies on
    // this: story 42 without "encryType" ends up as "42_1.mp3".
    story->setEncrypt(optInt(entry, "encryType").value_or(1));
    story->setHstory(optText(entry, "hstory"));
    story->setIsUpdate(0);
    story->setLstory(optText(entry, "lstory"));
    story->setOrderby(optInt(entry, "orderby"));
    story->setPicversion(optInt(entry, "picversion"));
    story->setPlayCounts(optInt(entry, "playCounts"));
    story->setTimeLength(optText(entry, "slen"));
    story->setSpic(optText(entry, "spic"));
    return story;
}

// Turns the order of the list into stored numbers: three entries get the stamps 0, 1 and 2, which
// storyFromOldEntry later carries into the library. It must therefore run before
// addOldListToLibrary. A second run gives the same numbers.
void MWVersionUpdateManager::setSortFieldValue() {
    auto list = readMigrationArray("localStoryListNew");
    if (list.empty()) {
        return; // nothing to number (a missing list reads as an empty one): the file is left as it is
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // An element that is not an object is left alone but still uses up its index, so the
        // numbers can have gaps while the order holds.
        if (list[i].is_object()) {
            list[i]["isStoryInfoUpdated"] = false;
            list[i]["downloadStamp"] = static_cast<int64_t>(i);
        }
    }
    MWUtilityClass::writeDataToPlistFile(list, "localStoryListNew");
}

// Copies rather than moves, so the cached picture remains. For id 41 the names are "41_storyIcon"
// and "41_storyPlayView", without an extension.
void MWVersionUpdateManager::copyLocalStoryImageFromCacheToDocumentFolder() {
    auto cache = MWUtilityClass::getImageCacheFolderPath();
    for (const auto& entry : readMigrationArray("localStoryListNew")) {
        auto id = optText(entry, "id").value_or("");
        for (const char* suffix : {"_storyIcon", "_storyPlayView"}) {
            auto name = safeFileName(id, suffix);
            if (!name) {
                continue;
            }
            std::error_code ec;
            auto dst = MWUtilityClass::fileWithPath(*name);
            // An existing target is kept, which makes a second run do nothing. A failed copy is
            // dropped silently: a missing picture does not hold the migration back.
            if (core::files::isRegularFile(cache + "/" + *name) && !core::files::exists(dst)) {
                fs::copy_file(cache + "/" + *name, dst, ec);
            }
        }
    }
}

// Moves audio from the title to the id, for example "小兔.mp3" to "41.mp3". If two entries share a
// title, the first takes the file and the second finds nothing to move.
void MWVersionUpdateManager::renameLocalStory() {
    for (const auto& entry : readMigrationArray("localStoryListNew")) {
        auto from = safeFileName(optText(entry, "name").value_or(""), ".mp3");
        auto to = safeFileName(optText(entry, "id").value_or(""), ".mp3");
        if (!from || !to) {
            LOG_WARN(kMigrationTag, "old story entry with an unusable name or id left as it is");
            continue;
        }
        moveInStoryFolder(*from, *to);
    }
}

// A folder that is already absent counts as removed. After the deletion its existence is tested
// again, so true means that it is really gone.
bool MWVersionUpdateManager::removeCacheFolder() {
    auto folder = MWUtilityClass::getStoryCacheFolderPath();
    if (!core::files::exists(folder)) {
        return true;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !ec && !core::files::exists(folder);
}

void MWVersionUpdateManager::versionUpdateRemoveCacheFolder() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (removeCacheFolder()) {
            break;
        }
    }
    // The folder is looked at again instead of keeping the last result. If all three attempts
    // failed it still exists and stays in use with what is left in it; otherwise it is made anew,
    // and the backup exclusion, lost with the old folder, is set again.
    auto folder = MWUtilityClass::getStoryCacheFolderPath();
    if (!core::files::exists(folder)) {
        core::files::createFolders(folder);
        MWUtilityClass::addSkipBackupAttributeToItemAtURL(folder);
    }
}

// Starts the count again at zero for the current month. 0.0 keeps the stored number a
// floating-point value.
void MWVersionUpdateManager::updateSaveFlowNum() {
    MWUserDefaults::removeSaveFlow();
    MWUserDefaults::setSaveFlowAndDate(
        core::Json{{"saveFlowDate", MWUtilityClass::getCurrentYearAndMonth()}, {"saveFlowNum", 0.0}});
}

void MWVersionUpdateManager::removeDownloading() {
    auto caches = core::AppFolders::caches();
    for (const auto& name : core::files::list(caches)) {
        auto path = caches + "/" + name;
        // The length test asks for at least one character before the extension, so a file named
        // just ".mp3" stays. Directories stay too, even with a matching name.
        if (name.size() > 4 && name.ends_with(".mp3") && !core::files::isDirectory(path)) {
            core::files::remove(path);
        }
    }
}

// Takes its ids and cipher flags from the library, not from the old lists, so stories must have
// been added there first. With the flag at 1, "11.mp3" becomes "11_1.mp3"; with 0 or no flag it
// becomes "11_0.mp3".
void MWVersionUpdateManager::renameLocalStory_4_3() {
    for (const auto& story : MWLocalStoryHandler::readStorysFromLocal()) {
        // Entries whose id was unreadable are stored under 0 and have no file of their own to
        // rename.
        if (!story || story->storyID() <= 0) {
            continue;
        }
        auto id = std::to_string(story->storyID());
        bool enciphered = story->encrypt().value_or(0) != 0;
        moveInStoryFolder(id + ".mp3", id + (enciphered ? "_1.mp3" : "_0.mp3"));
    }
}

bool MWVersionUpdateManager::convertOldestLocalStoryList() {
    if (!core::files::exists(MWUtilityClass::fileWithPath("localStoryList.plist"))) {
        return true;
    }
    auto version = MWUtilityClass::getBundleVersion();
    core::Json converted = core::Json::array();
    for (const auto& entry : readMigrationArray("localStoryList")) {
        // The version is compared as text. An entry without one reads as "" and is dropped, just
        // like an entry with "1.0".
        if (!entry.is_object() || migrationTextOf(entry.value("protocalVersion", core::Json())) != "2.0") {
            continue;
        }
        core::Json story = core::Json::object();
        // Each pair is the new key followed by the old one. A field the old entry lacks is left
        // out rather than written as null.
        const std::pair<const char*, const char*> fields[] = {
            {"id", "localStoryID"},         {"name", "localStoryName"},      {"slen", "localStoryLen"},
            {"anc", "localStoryAnc"},       {"des", "localStoryDes"},        {"domain", "localStoryDomain"},
            {"lstory", "localStoryUrl"},    {"hstory", "localStoryUrlHigh"}, {"spic", "localStorySquarePic"},
            {"bpic", "localStoryCloundPic"}};
        for (const auto& [to, from] : fields) {
            if (entry.contains(from)) {
                story[to] = entry[from];
            }
        }
        story["productVersion"] = version;
        converted.push_back(std::move(story));
    }
    // Writing comes before deleting, so stopping between the two leaves both lists, and the next
    // start simply converts again.
    if (!MWUtilityClass::writeDataToPlistFile(converted, "localStoryListNew")) {
        LOG_WARN(kMigrationTag, "cannot write the converted story list; the old one is kept");
        return false;
    }
    removeInStoryFolder("localStoryList.plist");
    return true;
}

bool MWVersionUpdateManager::addOldListToLibrary(const std::string& listName, bool toDownload) {
    auto list = readMigrationArray(listName);
    // Tested before the folder: with nothing to add, a missing folder is no reason to repeat the
    // migration.
    if (list.empty()) {
        return true;
    }
    // Without its folder a story would be stored in no folder at all: leave the list for the next start.
    auto folder = toDownload ? MWLocalStoryHelper::getDownloadFolder() : MWLocalStoryHelper::getLocalFolder();
    if (!folder) {
        LOG_WARN(kMigrationTag,
                 "the library has no folder for " << listName << " yet; it is added on a later start");
        return false;
    }
    bool complete = true;
    for (const auto& entry : list) {
        // A stray element, such as plain text in the list, is skipped without making the result
        // false; otherwise one bad element would repeat the migration on every start.
        if (!entry.is_object()) {
            continue;
        }
        auto story = storyFromOldEntry(entry);
        if (toDownload) {
            MWLocalStoryHandler::addStoryToDownload(story);
        } else {
            MWLocalStoryHandler::addStoryToLocal(story);
        }
        // Success is judged by looking the story up in its folder after adding it. One failure
        // does not end the loop, so the remaining stories still get their chance in this run.
        const bool stored = toDownload ? MWLocalStoryHandler::hasStoryInDownload(story->storyID())
                                       : MWLocalStoryHandler::hasStoryInLocal(story->storyID());
        if (!stored) {
            LOG_WARN(kMigrationTag,
                     "story " << story->storyID() << " of " << listName << " did not reach the library");
            complete = false;
        }
    }
    return complete;
}

bool MWVersionUpdateManager::handleWhenVersionUpdate() {
    const int64_t current = MWUtilityClass::getInternalBundleVersion();
    const int64_t previous = MWUserDefaults::internalVersion();
    // Any difference counts, so going back to a lower build also runs the migration. The gates
    // below look only at the previous number: 4200 passes the bounds 4599 and 4299 but none of the
    // lower ones, while 0 passes them all.
    if (current == previous) {
        return false;
    }
    LOG_INFO(kMigrationTag, "migrating from build " << previous << " to " << current);
    bool complete = true;

    // 2. Request timers and forced update start afresh.
    MWUserDefaults::setForceUpdate(false);
    MWUserDefaults::setForceUpdateMessage("");
    MWUserDefaults::setInteger(0, "next_req_time");
    MWUserDefaults::setInteger(0, "last_req_302_time");
    MWUserDefaults::setNeedForceUpdateHomeData();

    // 3. The older companion animations.
    if (previous <= 4599) {
        queue([] {
            deleteAllObjects({"CDMMActionData", "CDMMStamp"});
            std::error_code ec;
            fs::remove_all(MWUtilityClass::ziruDaziFolderPath(), ec);
        });
        MWUserDefaults::setCurrentPlayingModeNormal(false);
        if (previous < 3200) {
            writeEmptyUnlessEmpty("recordPlayCount", core::Json::array());
        }
    }

    // 4. The contest cache.
    queue([] {
        deleteAllObjects(
            {"BGVCDMatch", "BGVCDMatchList", "BGVCDRank", "BGVCDRankInfo", "BGVCDRankList", "BGVCDRecord"});
    });

    // 5. Old banner pictures.
    if (core::files::exists(MWUtilityClass::fileWithPath("banner.plist"))) {
        auto cache = MWUtilityClass::getImageCacheFolderPath();
        for (const auto& entry : readMigrationArray("banner")) {
            auto name =
                safeFileName(MWUtilityClass::getIdFromURL(optText(entry, "img_url").value_or("")), "_banner");
            if (name) {
                core::files::remove(cache + "/" + *name);
            }
        }
        // Emptied after the loop, because its entries are what names the pictures to delete.
        MWUtilityClass::writeDataToPlistFile(core::Json::array(), "banner");
    }

    // 6. The oldest builds' files.
    auto previousText = MWUserDefaults::internalVersionNum();
    // This gate uses the version text, not the build number. stod reads the leading number, so
    // "3.4.1" gives 3.4; a missing or unreadable text gives 0 and is treated as one of the oldest
    // builds.
    double previousVersion = 0;
    if (previousText) {
        try {
            previousVersion = std::stod(*previousText);
        } catch (...) {
            previousVersion = 0;
        }
    }
    if (previousVersion < 3) {
        // With this list gone, addOldListToLibrary finds nothing to add for "downLoadList" when
        // these builds reach step 9.
        removeInStoryFolder("downLoadList.plist");
        for (const auto& name : core::files::list(MWUtilityClass::getDaduZudodFolderPath())) {
            // Pictures copied by step 8 survive a repeated run, since their names end in
            // "_storyIcon" or "_storyPlayView" and not in ".png".
            if (name.ends_with(".png") && core::files::isRegularFile(MWUtilityClass::fileWithPath(name))) {
                removeInStoryFolder(name);
            }
        }
        for (const char* name :
             {"狼来了.mp3", "猴子捞月亮.mp3", "白雪公主.mp3", "阿文的小毯子.mp3", "青蛙小弟睡午觉.mp3"}) {
            removeInStoryFolder(name);
        }
        // Has to come before steps 7 to 9, which read the "localStoryListNew" it writes.
        complete = convertOldestLocalStoryList() && complete;
    }

    // 7, 8. Sort fields, pictures and names of the later lists.
    if (previous <= 3399) {
        setSortFieldValue();
    }
    if (previous <= 3499) {
        copyLocalStoryImageFromCacheToDocumentFolder();
        renameLocalStory();
    }

    // 9. The later lists into the library. The old lists stay where they are: when a story did not reach
    // its folder (the store could not be written), the build is not recorded and the next start adds the
    // lists again (adding a stored story again only renews its entry).
    if (previous < 3600) {
        // The call stands left of && on purpose here and below: with the operands swapped, a
        // failure with one list would skip the other.
        complete = addOldListToLibrary("localStoryListNew", false) && complete;
        complete = addOldListToLibrary("downLoadList", true) && complete;
        // The folders above answer from memory; what counts is that the library's file holds them.
        auto library = GWStore::storeForObject("CDStory");
        if (auto saved = GWStore::saveContext(library ? library->managedObjectContext() : nullptr); !saved) {
            LOG_WARN(kMigrationTag, "cannot save the library: " << saved.error().message);
            complete = false;
        }
    }

    // 10. Caches, saved traffic, push token, prompts.
    versionUpdateRemoveCacheFolder();
    // This group has no build bound: it runs on every change of build, and again when an
    // incomplete migration is repeated.
    updateSaveFlowNum();
    MWUserDefaults::deleteKey("token");
    MWUtilityClass::setShowShare(true);
    MWUtilityClass::setShowReviewEnable(true);

    // 11, 12. Logins of older builds end (from 3899 on, only those whose profile has no nickname).
    if (previous <= 3799 || (previous <= 3899 && !MWAccountCommonMethod::userBabyName())) {
        // Worked through: 3799 gets here with or without a nickname, 3850 only without one, and
        // 3900 not at all.
        GWSignUpManager::logOutTencent();
    }
    // 12. The old profile record.
    if (previous <= 3899) {
        MWUserDefaults::deleteKey("sinfo");
    }
    // 13. No saved player volume.
    if (previous <= 4199) {
        // A negative value is the mark for no saved volume, and the player then answers with its
        // own default.
        MWPlayerVolumemanager::saveVolume(-1.0f);
    }

    // 14. Recordings re-rooted onto the current story folder.
    queue([] { rerootRecords(); });

    // 15. The 4.3 naming and a fresh download list.
    if (previous <= 4299) {
        removeDownloading();
        MWLocalStoryHandler::modifyLocalStorys_4_3();
        // Last stage of the file names: it needs the id names made by renameLocalStory and the
        // library entries made in step 9. An old story thus goes from its title to "11.mp3" and
        // then to "11_1.mp3" within one run.
        renameLocalStory_4_3();
        MWUserDefaults::setIsUpdateToLastest(false);
        MWUserDefaults::setInteger(static_cast<int64_t>(MWUtilityClass::nowTimeDouble()), "LanchTime2");
        writeEmptyUnlessEmpty("bookFile", core::Json::object());
        // The badges drop to zero at once, while the downloads they count are removed later by the
        // queued block.
        MWUserDefaults::setDownloadingBadgeCounts(0);
        MWUserDefaults::setDownloadingVideoBadgeCounts(0);
        // Every queued download of the older version is dropped (nothing recorded for statistics).
        queue([] { MWDownLoadManager::sharedInstance()->removeAllDownload(false); });
        MWAccountLogoutManager::deleAllCloudOnlyRecord();
    }

    // 16. Leftovers, and the build is recorded (unless a step must run again).
    removeInStoryFolder("activityData.plist");
    // Because the old number stays recorded, the next start passes the same gates and repeats the
    // same steps. Blocks queued above run in either case.
    if (!complete) {
        LOG_WARN(kMigrationTag, "migration incomplete; it runs again on the next start");
        return false;
    }
    // Recorded last, so a start cut short before this point is repeated. Both forms are needed:
    // the number drives most gates, the text the one for the oldest builds.
    MWUserDefaults::setInternalVersion(current);
    MWUserDefaults::setInternalVersionNum(MWUtilityClass::getBundleVersion());
    return true;
}
