/*
 * Keeps the library's stories sorted into built-in folders (download queue, local audio and video,
 * histories, favourites) and user-made lists, on top of an object store with one context per
 * thread. Callers pass MWAStory values and folders; the code swaps these for the calling thread's
 * CDStory and CDFolder objects, changes the folder links and then saves that context. Membership
 * is held twice, as a link between story and folder and as an entry in the story's foldersInfo
 * under the folder's key, so both must change together. Changes to the local folders are also
 * passed to MWLibraryRecovery, and observers are told through notifications posted on the main run
 * loop.
 */
#include "app/foundation/MWLocalStoryHandler.h"

#include <algorithm>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLibraryRecovery.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWStatSink.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/RunLoop.h"

using store::Key;

namespace {

constexpr const char* kLocalFolderName = "本地音频";
// Written as the ageID of a refreshed entry. It has to stay non-zero, because an age of 0 is what
// makes needUpdataStorysID_4_3 pick a story again.
constexpr uint32_t kAllAges = 99;
constexpr int32_t kStatTypeRemovedFromList = 7;

// Asked afresh on each call, so a change of the setting takes effect at the next count or
// clear-out. While it is off, countInFolder leaves videos out and emptyFolder leaves them in
// place.
bool videoEnabled() {
    return MWUserDefaults::boolForKey("videoEnable");
}

// Whether the calling thread's context was written (or had nothing to write).
bool save() {
    return static_cast<bool>(CDStory::saveCurrentContext());
}

// The closure holds its own copy of the name and a share of the story, since it runs after the
// caller may have returned. A null story posts the bare name with no object attached.
void postOnMain(const std::string& name, std::shared_ptr<MWAStory> story) {
    core::RunLoop::main()->post([name, story = std::move(story)] {
        if (story)
            core::NotificationCenter::defaultCenter().post(name, {}, nullptr, story);
        else
            core::NotificationCenter::defaultCenter().post(name);
    });
}

// Whole seconds, with the fraction dropped. Folder stamps set in addStorys come from
// millisSince2001 instead, so the two kinds of value must not be compared.
int64_t nowSeconds() {
    return static_cast<int64_t>(core::Clock::current());
}

// The age of one per-folder entry; a bare stamp (the old form) has none.
int64_t entryAge(const core::Json& entry) {
    // Both a bare stamp and an object without a numeric ageID answer 0, the same value
    // modifyLocalStorys_4_3 writes. Callers can therefore treat 0 as "not refreshed yet" whatever
    // form the entry has.
    if (!entry.is_object()) return 0;
    auto it = entry.find("ageID");
    if (it == entry.end() || !it->is_number()) return 0;
    return core::Numbers::clampTo<int64_t>(*it).value_or(0);
}

// The stamp of one entry, old form or new.
std::optional<core::Json> entryStamp(const core::Json& entry) {
    if (entry.is_number()) return entry;
    if (entry.is_object()) {
        auto it = entry.find("stamp");
        if (it != entry.end() && it->is_number()) return *it;
    }
    // No usable stamp is told apart from a stamp of 0: callers then leave the "stamp" field out
    // and do not invent one.
    return std::nullopt;
}

// The downloaded folders, whose stories keep a record beside their files (MWLibraryRecovery).
bool isDownloaded(CDFolder& folder) {
    // The queue of running downloads (kInnerDownload) is not among them, so adding a story there
    // or taking it out leaves the recovery records alone.
    return folder.folderType() == CDFolder::kTypeBuiltIn &&
           (folder.innerType() == CDFolder::kInnerLocal || folder.innerType() == CDFolder::kInnerLocalVideo);
}

// Does nothing when a folder of that inner type exists, so it can be called at each start. All
// built-in folders get the same folder ID, 1; it is innerType that tells them apart and that the
// lookup goes by.
void createBuiltIn(int innerType, const char* name) {
    if (MWLocalStoryHelper::fetchBuiltInFolder(innerType)) return;
    auto folder = CDFolder::createNewObject();
    if (!folder) return;
    folder->setFolderID(1);
    folder->setFolderType(CDFolder::kTypeBuiltIn);
    folder->setInnerType(innerType);
    folder->setName(std::string(name));
    save();
}

// A missing folder (a list deleted meanwhile) adds nothing and makes no record: a story new to the library
// would otherwise be saved in no folder, which nothing ever lists or removes.
bool addToFolder(const std::shared_ptr<MWAStory>& story, const std::shared_ptr<CDFolder>& folder,
                 bool copyLocalState) {
    bool added = false;
    if (story && folder) {
        if (auto stored = MWLocalStoryHelper::getStoryFromDB(*story)) {
            // Download stamp, play counts and update flag are carried over only for the download
            // and local folders. Favourites and histories pass false, so that listing a story
            // there does not write the caller's values over the stored ones here.
            if (copyLocalState) {
                stored->setDownloadStamp(story->downloadStamp());
                stored->setPlayCounts(story->playCounts());
                stored->setIsUpdate(story->isUpdate());
            }
            folder->addOneStory(stored);
            if (isDownloaded(*folder)) MWLibraryRecovery::noteStoredStory(*story);
            added = true;
        }
    }
    // The save comes first in the expression so that it runs even when nothing was added; the
    // other way round, the short circuit would skip it and leave earlier changes in this context
    // unwritten.
    return save() && added;
}

// Takes the stories out of the folder (in the calling thread's context) and deletes those left in no
// folder. No save.
void takeOut(CDFolder& folder, const std::vector<std::shared_ptr<CDStory>>& stories) {
    // The links are removed in a first pass, since the second pass counts the folders each story
    // has left and would otherwise still count this one. Example: a story in favourites and in a
    // user list that is being cleared drops from 2 folders to 1 and stays; one that was only in
    // the list drops to 0 and is deleted. The caller must save afterwards.
    const std::string key = folder.keyName();
    std::vector<store::Value> orphans;
    if (isDownloaded(folder)) {
        std::vector<int64_t> ids;
        for (const auto& story : stories)
            ids.push_back(story->storyID());
        MWLibraryRecovery::forgetStoredStories(ids);
    }
    for (const auto& story : stories)
        folder.removeObject("storys", story);
    for (const auto& story : stories) {
        // The dictionary is loaded before the erase because it is written back whole: entries of
        // the other folders have to be in it to survive.
        story->loadStampDic();
        story->stampDic().erase(key);
        story->setFoldersInfo(story->stampDic());
        if (story->count("folders") == 0) orphans.emplace_back(story->storyID());
    }
    // Orphans are gathered by id and deleted with one request after the loop, so no story object
    // is deleted while the loop still works on the list.
    if (!orphans.empty()) CDStory::deleteAllMatchingPredicate(Key("storyID").in(orphans));
}

// Empties the folder as the user sees it (videos stay while video is off). No save, no notification.
void emptyFolder(CDFolder& folder) {
    // The stories are copied to a list of their own first, since takeOut changes the very
    // relationship being read here.
    std::vector<std::shared_ptr<CDStory>> stories;
    const bool allKinds = videoEnabled();
    for (const auto& story : folder.storys())
        if (allKinds || story->isAudio()) stories.push_back(story);
    // Only audio stories leaving a user's own list are reported, and this happens before takeOut,
    // which may delete the stored story.
    if (folder.isUserList())
        for (const auto& story : stories)
            if (story->isAudio())
                MWStatSink::indRecomm(static_cast<int32_t>(story->storyID()), kStatTypeRemovedFromList);
    takeOut(folder, stories);
}

} // namespace

// ---- Built-in folders ----

void MWLocalStoryHandler::createDownloadFolder() {
    createBuiltIn(CDFolder::kInnerDownload, "正在下载");
}
void MWLocalStoryHandler::createHistoryFolder() {
    createBuiltIn(CDFolder::kInnerHistory, "最近收听");
}
void MWLocalStoryHandler::createMyLoveFolder() {
    createBuiltIn(CDFolder::kInnerMyLove, "我喜欢的故事");
}
void MWLocalStoryHandler::createLocalVideoFolder() {
    createBuiltIn(CDFolder::kInnerLocalVideo, "本地视频");
}
void MWLocalStoryHandler::createVideoHistoryFolder() {
    createBuiltIn(CDFolder::kInnerVideoHistory, "最近收看");
}

// Unlike the other built-in folders, an existing one is also given the current name if it has
// another name or none. The name is set only when it differs, which leaves an up-to-date folder
// unchanged.
void MWLocalStoryHandler::createLocalFolder() {
    auto folder = MWLocalStoryHelper::fetchBuiltInFolder(CDFolder::kInnerLocal);
    if (!folder) {
        createBuiltIn(CDFolder::kInnerLocal, kLocalFolderName);
        return;
    }
    if (folder->name() != std::optional<std::string>(kLocalFolderName))
        folder->setName(std::string(kLocalFolderName));
    save();
}

// ---- Reading ----

std::vector<MWLocalStoryHandler::Folder> MWLocalStoryHandler::innerTypeList() {
    auto request = CDFolder::defaultFetchRequest();
    request.predicate = Key("folderType") == CDFolder::kTypeBuiltIn;
    request.sortDescriptors.push_back({"innerType", true});
    auto found = CDFolder::executeFetchRequest(request);
    if (!found) return {};
    std::vector<Folder> list = found.value();
    auto video = std::find_if(list.begin(), list.end(),
                              [](const Folder& f) { return f->innerType() == CDFolder::kInnerLocalVideo; });
    // Moves the local video folder directly behind the local audio one, whatever their inner types
    // are. Sorted as [local, history, local video], the list becomes [local, local video,
    // history]; without a local folder the video one goes last. The pointer is copied before the
    // erase, and the local folder is searched for after it, because erasing invalidates iterators
    // from that point on.
    if (video != list.end()) {
        Folder moved = *video;
        list.erase(video);
        auto local = std::find_if(list.begin(), list.end(),
                                  [](const Folder& f) { return f->innerType() == CDFolder::kInnerLocal; });
        list.insert(local == list.end() ? list.end() : local + 1, moved);
    }
    return list;
}

std::vector<MWLocalStoryHandler::Folder> MWLocalStoryHandler::readUserDefinedFolders() {
    auto request = CDFolder::defaultFetchRequest();
    request.predicate = Key("folderType") == CDFolder::kTypeUserList;
    // Descending by creation date, so the newest list comes first.
    request.sortDescriptors.push_back({"createDate", false});
    auto found = CDFolder::executeFetchRequest(request);
    return found ? found.value() : std::vector<Folder>{};
}

// Answers the folder's stories newest first, or an empty list if the folder cannot be found in
// this thread's context. The key is refreshed before the stories are asked for, as their
// per-folder data is stored under it. addStoryToHistory relies on this order to find the oldest
// story at the back.
MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysInFolder(const Folder& folder) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) return {};
    current->refreshKeyName();
    Stories stories = current->getOwnStorys();
    // The sort is stable, so stories with equal stamps keep the order in which getOwnStorys gave
    // them.
    std::stable_sort(stories.begin(), stories.end(),
                     [](const auto& a, const auto& b) { return a->stamp() > b->stamp(); });
    return stories;
}

MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysFromDownload() {
    return readStorysInFolder(MWLocalStoryHelper::getDownloadFolder());
}
MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysFromHistory() {
    return readStorysInFolder(MWLocalStoryHelper::getHistoryFolder());
}
MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysFromLocal() {
    return readStorysInFolder(MWLocalStoryHelper::getLocalFolder());
}
MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysFromLocalVideo() {
    return readStorysInFolder(MWLocalStoryHelper::getLocalVideoFolder());
}
MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysFromMyLove() {
    return readStorysInFolder(MWLocalStoryHelper::getMyLoveFolder());
}
MWLocalStoryHandler::Stories MWLocalStoryHandler::readStorysFromVideoHistory() {
    return readStorysInFolder(MWLocalStoryHelper::getVideoHistoryFolder());
}

// With video on, the store's count of the relationship is enough; with video off, each story has
// to be looked at, so the cost grows with the folder.
size_t MWLocalStoryHandler::countInFolder(const Folder& folder) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) return 0;
    if (videoEnabled()) return current->count("storys");
    size_t n = 0;
    for (const auto& story : current->storys())
        if (story->isAudio()) ++n;
    return n;
}

bool MWLocalStoryHandler::hasStory(int64_t storyID, const Folder& folder) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) return false;
    // Asked of the file (with this context's unsaved changes), not of a folder's loaded contents: on the
    // main thread those stay as they were until a worker's save is merged, while other lookups already
    // read that save, so a story moved between two folders in one save would be found in neither.
    // The stories of that id (found by the id's index), one link lookup each: the cost does not grow with
    // the folder.
    auto request = CDStory::defaultFetchRequest();
    request.predicate = Key("storyID") == storyID && Key("folders").contains(current->objectID());
    auto found = CDStory::executeFetchRequest(request);
    return found && !found.value().empty();
}

bool MWLocalStoryHandler::hasStory(int64_t storyID, const std::string& folderName) {
    return hasStory(storyID, MWLocalStoryHelper::getFolderByName(folderName));
}
// Finished stories are split over two folders by kind, and an id alone does not tell the kind, so
// both are asked; the second only if the first says no.
bool MWLocalStoryHandler::hasStoryInLocal(int64_t storyID) {
    return hasStory(storyID, MWLocalStoryHelper::getLocalFolder()) ||
           hasStory(storyID, MWLocalStoryHelper::getLocalVideoFolder());
}
bool MWLocalStoryHandler::hasStoryInHistory(int64_t storyID) {
    return hasStory(storyID, MWLocalStoryHelper::getHistoryFolder());
}
bool MWLocalStoryHandler::hasStoryInDownload(int64_t storyID) {
    return hasStory(storyID, MWLocalStoryHelper::getDownloadFolder());
}
bool MWLocalStoryHandler::hasStoryInMylove(int64_t storyID) {
    return hasStory(storyID, MWLocalStoryHelper::getMyLoveFolder());
}
bool MWLocalStoryHandler::hasStoryInVideoHistory(int64_t storyID) {
    return hasStory(storyID, MWLocalStoryHelper::getVideoHistoryFolder());
}

MWLocalStoryHandler::Folder MWLocalStoryHandler::FolderByName(const std::string& name) {
    return MWLocalStoryHelper::getFolderByName(name);
}

// ---- Adding ----

bool MWLocalStoryHandler::addStory(const std::shared_ptr<MWAStory>& story, const Folder& folder) {
    return addToFolder(story, MWLocalStoryHelper::getCurrentThreadFolder(folder), false);
}

void MWLocalStoryHandler::addStoryToDownload(const std::shared_ptr<MWAStory>& story) {
    addToFolder(story, MWLocalStoryHelper::getDownloadFolder(), true);
}
// Answers the ids of the stories that were added, in the order given. Null stories and those
// without a stored object are skipped. The whole batch shares one save, so a failed save answers
// an empty list: an id in the result means its story was written.
std::vector<int64_t> MWLocalStoryHandler::addStorysToDownloadInOneSave(const Stories& stories) {
    auto folder = MWLocalStoryHelper::getDownloadFolder();
    std::vector<int64_t> added;
    if (!folder) return added;
    int64_t lastStamp = 0;
    for (const auto& story : stories) {
        auto stored = story ? MWLocalStoryHelper::getStoryFromDB(*story) : nullptr;
        if (!stored) continue;
        stored->setDownloadStamp(story->downloadStamp());
        stored->setPlayCounts(story->playCounts());
        stored->setIsUpdate(story->isUpdate());
        folder->addOneStory(stored);
        // Within one millisecond the order of addition still decides which is newer.
        if (stored->stamp() <= lastStamp) {
            stored->setStamp(lastStamp + 1);
            stored->stampDic()[folder->keyName()] = stored->getInfo();
            stored->setFoldersInfo(stored->stampDic());
        }
        lastStamp = stored->stamp();
        added.push_back(story->storyID());
    }
    if (!save()) return {};
    return added;
}

void MWLocalStoryHandler::addStoryToLocal(const std::shared_ptr<MWAStory>& story) {
    addToFolder(story, MWLocalStoryHelper::getLocalFolder(), true);
}
void MWLocalStoryHandler::addStoryToLocalVideo(const std::shared_ptr<MWAStory>& story) {
    addToFolder(story, MWLocalStoryHelper::getLocalVideoFolder(), true);
}
bool MWLocalStoryHandler::addStoryToMyLove(const std::shared_ptr<MWAStory>& story) {
    return addToFolder(story, MWLocalStoryHelper::getMyLoveFolder(), false);
}
bool MWLocalStoryHandler::addStoryToVideoHistory(const std::shared_ptr<MWAStory>& story) {
    return addToFolder(story, MWLocalStoryHelper::getVideoHistoryFolder(), false);
}

bool MWLocalStoryHandler::addStoryToHistory(const std::shared_ptr<MWAStory>& story) {
    bool added = false;
    auto folder = MWLocalStoryHelper::getHistoryFolder();
    if (story && folder) {
        if (auto stored = MWLocalStoryHelper::getStoryFromDB(*story)) {
            folder->addOneStory(stored);
            added = true;
        }
    }
    // One removal per addition: the history grows by at most one at a time.
    Stories history = readStorysFromHistory();
    if (history.size() > kHistoryLimit) removeStoryFromHistory(history.back());
    return save() && added;
}

// Adds a batch so that reading the folder back gives the same order as the list passed in. True
// means that the folder was found and the save succeeded; stories without a stored object are
// skipped and do not turn the answer to false.
bool MWLocalStoryHandler::addStorys(const Stories& stories, const Folder& folder) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (current) {
        auto stored = MWLocalStoryHelper::getCDStorysWithproticols(stories);
        const std::string key = current->keyName();
        const int64_t base = core::millisSince2001(core::Clock::current());
        const int64_t n = static_cast<int64_t>(stored.size());
        // The stamps fall along the list, as readers sort the highest first. With three stories
        // and a base of 1000, index 2 gets 1001, index 1 gets 1002 and index 0 gets 1003. Each
        // stamp is unique within the batch, and a skipped slot merely leaves a gap.
        for (int64_t i = n - 1; i >= 0; --i) {
            auto& story = stored[static_cast<size_t>(i)];
            if (!story) continue;
            story->setStamp(base + (n - i));
            story->stampDic()[key] = story->getInfo();
            story->setFoldersInfo(story->stampDic());
        }
        for (const auto& story : stored)
            if (story) current->addObject("storys", story);
        if (isDownloaded(*current)) {
            // Borrowed pointers: they are valid only as long as the caller's list holds the
            // stories, which covers this call. One call for the batch takes the place of one per
            // story.
            std::vector<const MWAStory*> noted;
            for (const auto& story : stories)
                noted.push_back(story.get());
            MWLibraryRecovery::noteStoredStories(noted);
        }
    }
    return save() && current != nullptr;
}

void MWLocalStoryHandler::addStorysToDownload(const Stories& stories) {
    addStorys(stories, MWLocalStoryHelper::getDownloadFolder());
    // Queued after addStorys has tried its save, one post per element and in list order.
    for (const auto& s : stories)
        postOnMain(kStartDownloadingNotification, s);
}

void MWLocalStoryHandler::addStorysToLocal(const Stories& stories) {
    addStorys(stories, MWLocalStoryHelper::getLocalFolder());
    for (const auto& s : stories)
        postOnMain(kStartDownloadingNotification, s);
}

void MWLocalStoryHandler::addStorysToMyLove(const Stories& stories) {
    addStorys(stories, MWLocalStoryHelper::getMyLoveFolder());
    for (const auto& s : stories)
        postOnMain(kIsFavoriteNotification, s);
}

// Moves finished downloads, choosing the audio or video folder for each story by its kind. A story
// whose target folder or stored object is missing stays in the download folder and makes the
// result false, while the rest are still moved. Links to both folders change under a single save,
// so the store does not see a story halfway.
bool MWLocalStoryHandler::moveStorysFromDownloadToLocal(const Stories& stories) {
    auto download = MWLocalStoryHelper::getCurrentThreadFolder(MWLocalStoryHelper::getDownloadFolder());
    auto local = MWLocalStoryHelper::getLocalFolder();
    auto localVideo = MWLocalStoryHelper::getLocalVideoFolder();
    bool added = true;
    std::vector<const MWAStory*> noted;
    for (const auto& story : stories) {
        if (!story) continue;
        const auto& folder = story->isVideoItem() ? localVideo : local;
        auto stored = folder ? MWLocalStoryHelper::getStoryFromDB(*story) : nullptr;
        if (!stored) {
            added = false;
            continue;
        }
        stored->setDownloadStamp(story->downloadStamp());
        stored->setPlayCounts(story->playCounts());
        stored->setIsUpdate(story->isUpdate());
        // Linked to the new folder before the old link is cut, so the story is never without a
        // folder. One that was not in the download folder is still added here and counts as a
        // success.
        folder->addOneStory(stored);
        noted.push_back(story.get());
        if (download && download->containsObject("storys", stored)) {
            // Still in the local folder: the story stays, only this folder's entry goes (no save here).
            stored->stampDic().erase(download->keyName());
            stored->setFoldersInfo(stored->stampDic());
            download->removeObject("storys", stored);
        }
    }
    MWLibraryRecovery::noteStoredStories(noted); // one append, before the save
    return save() && added;
}

// ---- Removing ----

bool MWLocalStoryHandler::removeStory(const std::shared_ptr<MWAStory>& story, const Folder& folder) {
    if (story) {
        auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
        auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(story->storyID());
        if (current && stored) {
            if (isDownloaded(*current)) MWLibraryRecovery::forgetStoredStory(story->storyID());
            current->removeOneStory(stored);
        }
    }
    return save();
}

void MWLocalStoryHandler::removeStoryFromDownload(const std::shared_ptr<MWAStory>& story) {
    removeStory(story, MWLocalStoryHelper::getDownloadFolder());
}
bool MWLocalStoryHandler::removeStoryFromHistory(const std::shared_ptr<MWAStory>& story) {
    return removeStory(story, MWLocalStoryHelper::getHistoryFolder());
}
bool MWLocalStoryHandler::removeStoryFromMyLove(const std::shared_ptr<MWAStory>& story) {
    return removeStory(story, MWLocalStoryHelper::getMyLoveFolder());
}
bool MWLocalStoryHandler::removeStoryFromVideoHistory(const std::shared_ptr<MWAStory>& story) {
    return removeStory(story, MWLocalStoryHelper::getVideoHistoryFolder());
}

void MWLocalStoryHandler::removeStoryFromLocal(const std::shared_ptr<MWAStory>& story) {
    if (!story) return;
    removeStory(story, story->isVideoItem() ? MWLocalStoryHelper::getLocalVideoFolder()
                                            : MWLocalStoryHelper::getLocalFolder());
}

// The kind of the first story picks the folder for the whole batch, so callers should pass stories
// of one kind. An empty list or a null first element ends the call without a save.
void MWLocalStoryHandler::removeStorysFromLocal(const Stories& stories) {
    if (stories.empty() || !stories.front()) return;
    auto folder = MWLocalStoryHelper::getCurrentThreadFolder(stories.front()->isVideoItem()
                                                                 ? MWLocalStoryHelper::getLocalVideoFolder()
                                                                 : MWLocalStoryHelper::getLocalFolder());
    if (folder) {
        std::vector<std::shared_ptr<CDStory>> inFolder;
        // Keeps only stories really linked to this folder. takeOut forgets the recovery record of
        // whatever it is given and deletes what is left in no folder, so a story from elsewhere
        // must not reach it.
        for (const auto& stored : MWLocalStoryHelper::readCDStorys(stories))
            if (folder->containsObject("storys", stored)) inFolder.push_back(stored);
        takeOut(*folder, inFolder);
    }
    save();
}

// A missing folder still leads to a save but sends no notification. Otherwise the notification is
// queued after the save, so its observers run once the folder has been cleared in this context.
void MWLocalStoryHandler::removeAllStoryFromFolder(const Folder& folder) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) {
        save();
        return;
    }
    emptyFolder(*current);
    save();
    postOnMain(kNoMoreLocalNotification, nullptr);
}

void MWLocalStoryHandler::removeAllFromDownload() {
    removeAllStoryFromFolder(MWLocalStoryHelper::getDownloadFolder());
}
// Clears the local audio folder only; the local video folder is a separate one and keeps its
// stories.
void MWLocalStoryHandler::removeAllFromLocal() {
    removeAllStoryFromFolder(MWLocalStoryHelper::getLocalFolder());
}

// The order matters: emptyFolder reports the removed audio of a user list, takeOut then clears
// whatever remains, and only then is the folder itself deleted, since its key and links are needed
// until that point. One save covers all of it, and its result is the answer.
bool MWLocalStoryHandler::removeFolder(const Folder& folder) {
    if (!folder) return false;
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) return false;
    emptyFolder(*current);
    // Stories the user could not see (videos while video is off) go with the folder too, so that no entry
    // names a folder that no longer exists and no story is left in no folder.
    takeOut(*current, current->storys());
    current->deleteInContext(current->managedObjectContext());
    const bool saved = save();
    postOnMain(kNoMoreLocalNotification, nullptr);
    return saved;
}

// ---- User lists ----

MWLocalStoryHandler::Folder MWLocalStoryHandler::addNewFolderByName(const std::string& name) {
    if (auto existing = MWLocalStoryHelper::getFolderByName(name)) return existing;
    auto folder = CDFolder::createNewObject();
    if (!folder) return nullptr;
    folder->setName(name);
    folder->setFolderType(CDFolder::kTypeUserList);
    folder->setInnerType(CDFolder::kInnerUserList);
    // Off the main thread the save detaches the object: answer it as the context sees it afterwards.
    const store::ObjectID id = folder->objectID();
    if (!save()) return nullptr;
    // An object that still has its context can be handed out as it is. A detached one is looked up
    // again by id in this thread's context; the cast gives null if that yields no folder.
    if (folder->managedObjectContext()) return folder;
    return std::dynamic_pointer_cast<CDFolder>(CDFolder::contextForCurrentThread()->objectWithID(id));
}

// Creates many lists under one save. Names made in this batch are remembered apart from the
// lookup, so a repeat is caught without depending on whether the lookup sees unsaved folders: "A",
// "B", "A" makes two lists.
void MWLocalStoryHandler::addFolders(const std::vector<std::string>& names) {
    std::vector<std::string> made;
    for (const auto& name : names) {
        if (std::find(made.begin(), made.end(), name) != made.end()) continue;
        if (MWLocalStoryHelper::getFolderByName(name)) continue;
        auto folder = CDFolder::createNewObject();
        if (!folder) continue;
        folder->setName(name);
        folder->setFolderType(CDFolder::kTypeUserList);
        folder->setInnerType(CDFolder::kInnerUserList);
        made.push_back(name);
    }
    save();
}

// The folder's key follows from its name, so a rename must also move the entry of each story in
// it; otherwise the stories would keep their stamps under a key that nobody asks for. A name held
// by another folder is refused, while the folder's own name is accepted and changes no entries.
bool MWLocalStoryHandler::folderModifyToName(const std::string& name, const Folder& folder) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) return false;
    auto holder = MWLocalStoryHelper::getFolderByName(name);
    if (holder && holder != current) return false; // two lists would merge into one key
    // The old key has to be taken before setName, since afterwards it can no longer be worked out
    // from the folder.
    current->refreshKeyName();
    const std::string oldKey = current->keyName();
    current->setName(name);
    current->refreshKeyName();
    if (folder.get() == current.get()) folder->refreshKeyName();
    const std::string newKey = current->keyName();
    if (newKey != oldKey) {
        // An entry moves unchanged: with the key going from K1 to K2, {K1: a, K3: b} becomes {K2:
        // a, K3: b}. Stories without any folder data are passed over.
        for (const auto& story : current->storys()) {
            auto info = story->foldersInfo();
            if (!info) continue;
            auto it = info->find(oldKey);
            if (it != info->end()) {
                (*info)[newKey] = *it;
                info->erase(oldKey);
            }
            story->setFoldersInfo(*info);
        }
    }
    return save();
}

// ---- Updating stored stories ----

namespace {

// Copies each value as it stands, so one that is empty in the source replaces a stored one. Folder
// links and foldersInfo are not touched, which keeps the story where it is and its place in the
// order.
void copyOnto(CDStory& stored, const MWAStory& s) {
    stored.setName(s.name());
    stored.setStoryID(s.storyID());
    stored.setDomain(s.domain());
    stored.setTimeLength(s.timeLength());
    stored.setSpeakerName(s.speakerName());
    stored.setUpdateTime(s.updateTime());
    stored.setSpic(s.spic());
    stored.setBpic(s.bpic());
    stored.setHstory(s.hstory());
    stored.setLstory(s.lstory());
    stored.setPicversion(s.picversion());
    stored.setOrderby(s.orderby());
    stored.setCategoryName(s.categoryName());
    stored.setAlbumid(s.albumid());
    stored.setEncrypt(s.encrypt());
    stored.setLrcVer(s.lrcVer());
    stored.setLrcaddress(s.lrcaddress());
    stored.setDownloadStamp(s.downloadStamp());
    stored.setPlayCounts(s.playCounts());
    stored.setIsUpdate(s.isUpdate());
    stored.setIsVideo(s.isVideo());
}

} // namespace

void MWLocalStoryHandler::modifyLocalStory(const std::shared_ptr<MWAStory>& story) {
    modifyLocalStorys({story});
}

void MWLocalStoryHandler::modifyLocalStorys(const Stories& stories) {
    for (const auto& s : stories)
        if (s)
            if (auto stored = MWLocalStoryHelper::getStoryFromDB(*s)) copyOnto(*stored, *s);
    save();
}

// ---- Conversion and refresh ----

void MWLocalStoryHandler::modifyLocalStorys_4_3() {
    auto all = CDStory::findAllWithError();
    if (!all) return;
    for (const auto& story : all.value()) {
        core::Json converted = core::Json::object();
        if (auto info = story->foldersInfo()) {
            for (auto& [key, old] : info->items()) {
                if (old.is_object()) { // already in the current form
                    converted[key] = old;
                    continue;
                }
                core::Json entry = core::Json::object();
                if (old.is_number()) entry["stamp"] = old;
                if (auto v = story->albumid()) entry["albumID"] = *v;
                if (auto v = story->categoryName()) entry["albumName"] = *v;
                if (auto v = story->orderby()) entry["orderBy"] = *v;
                // Age 0 marks the entry as still to be refreshed, which is how
                // needUpdataStorysID_4_3 finds it.
                entry["ageID"] = 0;
                converted[key] = entry;
            }
        }
        story->setFoldersInfo(converted);
    }
    save();
}

// An id is listed once for each entry of age 0, so a story with two such entries appears twice.
// The answer is empty if the stories cannot be read.
std::vector<int64_t> MWLocalStoryHandler::needUpdataStorysID_4_3() {
    std::vector<int64_t> ids;
    auto all = CDStory::findAllWithError();
    if (!all) return ids;
    for (const auto& story : all.value()) {
        auto info = story->foldersInfo();
        if (!info) continue;
        for (const auto& [key, entry] : info->items())
            if (entryAge(entry) == 0) ids.push_back(story->storyID());
    }
    return ids;
}

// Refreshes stored stories with fetched data. Only entries of age 0 are rebuilt; others are kept
// as they are. The old stamp is carried over so the story keeps its place in the folder, while
// album and order come from the fetched story: {stamp: 500, ageID: 0} with album 12 becomes
// {stamp: 500, albumID: 12, ageID: 99}.
void MWLocalStoryHandler::updateStorys_4_3(const Stories& stories) {
    for (const auto& s : stories) {
        if (!s) continue;
        auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(s->storyID());
        if (!stored) continue; // the server answered for a story no longer kept: nothing to refresh
        auto info = stored->foldersInfo();
        if (!info) continue; // in no folder: nothing to refresh, go on with the others
        core::Json rebuilt = core::Json::object();
        for (const auto& [key, entry] : info->items()) {
            if (entryAge(entry) != 0) {
                rebuilt[key] = entry;
                continue;
            }
            core::Json fresh = core::Json::object();
            if (auto stamp = entryStamp(entry)) fresh["stamp"] = *stamp;
            if (auto v = s->albumid()) fresh["albumID"] = *v;
            if (auto v = s->categoryName()) fresh["albumName"] = *v;
            if (auto v = s->orderby()) fresh["orderBy"] = *v;
            fresh["ageID"] = kAllAges;
            rebuilt[key] = fresh;
        }
        stored->setEncrypt(s->encrypt());
        stored->setSpic(s->spic());
        stored->setDomain(s->domain());
        stored->setBpic(s->bpic());
        stored->setHstory(s->hstory());
        stored->setLstory(s->lstory());
        stored->setLrcaddress(s->lrcaddress());
        stored->setFoldersInfo(rebuilt);
        stored->setStoryUpdateTime(nowSeconds());
    }
    save();
}

// The counterpart for ids that brought no fresh data: entries of age 0 keep their fields and only
// have their age set, so the story is not asked for again. A repeated id finds nothing left to
// mark and just gets a new update time.
void MWLocalStoryHandler::updateUnfoundStorys_4_3(const std::vector<int64_t>& storyIDs) {
    for (int64_t id : storyIDs) {
        auto stored = MWLocalStoryHelper::getStoryFromDBWithStoryID(id);
        if (!stored) continue;
        if (auto info = stored->foldersInfo()) {
            core::Json rebuilt = core::Json::object();
            for (const auto& [key, entry] : info->items()) {
                if (entryAge(entry) != 0) {
                    rebuilt[key] = entry;
                    continue;
                }
                // An object is copied with its album and order fields, as there is nothing newer
                // to put in their place; a bare stamp is wrapped in a new object.
                core::Json marked = entry.is_object() ? entry : core::Json::object();
                if (!entry.is_object())
                    if (auto stamp = entryStamp(entry)) marked["stamp"] = *stamp;
                marked["ageID"] = kAllAges;
                rebuilt[key] = marked;
            }
            stored->setFoldersInfo(rebuilt);
        }
        // Set even for a story without folder data, unlike in updateStorys_4_3, which passes over
        // such a story entirely.
        stored->setStoryUpdateTime(nowSeconds());
    }
    save();
}
