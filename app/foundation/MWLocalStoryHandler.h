#pragma once
// MWLocalStoryHandler: the one interface through which the app reads and changes the local library: the
// six built-in folders, the user's lists and the stories in them. It takes and answers MWAStory values and
// CDFolder objects and works with CDStory/CDFolder (MWLocalStoryHelper) in the calling thread's context.
//
// Rules kept here: the play history holds at most 20 stories (the oldest stamp goes); one folder of each
// built-in kind; user lists are identified by name (no two lists share one: creating returns the existing
// list, renaming to a name in use is refused); a stored story exists while a folder holds it; a folder's
// stories are newest stamp first, user lists newest createDate first.
//
// Thread contract: changes are made from work blocks of MWSingleOperationQueue; reads also from the main
// thread. Every change saves the calling thread's context of "CDLocalStorys" before it returns (off the
// main thread that save returns once the main context has merged it). A folder argument may come from any
// thread's context: only its id is read and the folder is re-fetched here. Notifications go to the default
// centre, posted asynchronously on the main run loop (observers run after the operation has returned):
//   "MWStoryStartDownloadingNotification", "MWStoryIsFavoriteNotification": userObject the
//       std::shared_ptr<MWAStory> (the "story"), one per story of the batch;
//   "MWStoryNoMoreLocalNotification": no object, no user information.
//
// Failure contract: a story that cannot be fetched is not added; a missing folder adds nothing; the save
// still runs. Fetch and save failures are logged by the store layer. The changes that answer a bool answer
// true only when the change was made and saved (a removal of something absent counts as made).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDFolder;
class MWAStory;

class MWLocalStoryHandler {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;
    using Folder = std::shared_ptr<CDFolder>;

    static constexpr size_t kHistoryLimit = 20;
    static constexpr const char* kStartDownloadingNotification = "MWStoryStartDownloadingNotification";
    static constexpr const char* kIsFavoriteNotification = "MWStoryIsFavoriteNotification";
    static constexpr const char* kNoMoreLocalNotification = "MWStoryNoMoreLocalNotification";

    MWLocalStoryHandler() = delete;

    // ---- Built-in folders (made at launch when missing) ----
    static void createDownloadFolder();
    static void createHistoryFolder();
    static void createMyLoveFolder();
    static void createLocalVideoFolder();
    static void createVideoHistoryFolder();
    // Also renames an existing downloaded-audio folder to "本地音频".
    static void createLocalFolder();

    // ---- Reading ----
    // The built-in folders in the order history, audio, videos, downloading, favourites, video history.
    static std::vector<Folder> innerTypeList();
    static std::vector<Folder> readUserDefinedFolders();
    static Stories readStorysInFolder(const Folder& folder);
    static Stories readStorysFromDownload();
    static Stories readStorysFromHistory();
    static Stories readStorysFromLocal();
    static Stories readStorysFromLocalVideo();
    static Stories readStorysFromMyLove();
    static Stories readStorysFromVideoHistory();
    // The folder's stories; only audio ones while the setting "videoEnable" is off.
    static size_t countInFolder(const Folder& folder);
    static bool hasStory(int64_t storyID, const Folder& folder);
    static bool hasStory(int64_t storyID, const std::string& folderName);
    static bool hasStoryInLocal(int64_t storyID); // downloaded audio or downloaded videos
    static bool hasStoryInHistory(int64_t storyID);
    static bool hasStoryInDownload(int64_t storyID);
    static bool hasStoryInMylove(int64_t storyID);
    static bool hasStoryInVideoHistory(int64_t storyID);
    static Folder FolderByName(const std::string& name);

    // ---- Adding ----
    static bool addStory(const std::shared_ptr<MWAStory>& story, const Folder& folder);
    // These three also copy downloadStamp, playCounts and isUpdate onto the stored story.
    static void addStoryToDownload(const std::shared_ptr<MWAStory>& story);
    // addStoryToDownload for several stories in one save, each newer than the one before it. Answers the
    // stories' ids that the folder holds afterwards.
    static std::vector<int64_t> addStorysToDownloadInOneSave(const Stories& stories);
    static void addStoryToLocal(const std::shared_ptr<MWAStory>& story);
    static void addStoryToLocalVideo(const std::shared_ptr<MWAStory>& story);
    static bool addStoryToMyLove(const std::shared_ptr<MWAStory>& story);
    // Then drops the oldest story while the history holds more than kHistoryLimit.
    static bool addStoryToHistory(const std::shared_ptr<MWAStory>& story);
    static bool addStoryToVideoHistory(const std::shared_ptr<MWAStory>& story);
    // The stories enter the folder in one step, the first newest: stamps base + n ... base + 1, all above
    // the stories added before.
    static bool addStorys(const Stories& stories, const Folder& folder);
    static void addStorysToDownload(const Stories& stories); // + "MWStoryStartDownloadingNotification"
    static void addStorysToLocal(const Stories& stories);    // + "MWStoryStartDownloadingNotification"
    static void addStorysToMyLove(const Stories& stories);   // + "MWStoryIsFavoriteNotification"
    // Finished downloads into the library in one save: each story (downloadStamp, playCounts and isUpdate
    // copied) joins the local folder of its kind and leaves the downloading folder. A process that ends
    // meanwhile finds each story in one folder or the other, never in none.
    static bool moveStorysFromDownloadToLocal(const Stories& stories);

    // ---- Removing ----
    static bool removeStory(const std::shared_ptr<MWAStory>& story, const Folder& folder);
    static void removeStoryFromDownload(const std::shared_ptr<MWAStory>& story);
    static bool removeStoryFromHistory(const std::shared_ptr<MWAStory>& story);
    static bool removeStoryFromMyLove(const std::shared_ptr<MWAStory>& story);
    static bool removeStoryFromVideoHistory(const std::shared_ptr<MWAStory>& story);
    // From the downloaded videos when the story is a video, else from the downloaded audio.
    static void removeStoryFromLocal(const std::shared_ptr<MWAStory>& story);
    // Batch: the folder is chosen by the first story. No statistics, no notification.
    static void removeStorysFromLocal(const Stories& stories);
    // Empties the folder (videos stay while "videoEnable" is off), deletes stories left in no folder,
    // saves, then posts "MWStoryNoMoreLocalNotification". A user list reports each audio story removed to
    // the statistics (recommendation record, type 7).
    static void removeAllStoryFromFolder(const Folder& folder);
    static void removeAllFromDownload();
    static void removeAllFromLocal();
    // Empties the folder as above, deletes it, saves, then posts "MWStoryNoMoreLocalNotification".
    static bool removeFolder(const Folder& folder);

    // ---- User lists ----
    // The list of exactly that name, or a new one (saved; nothing when the save failed).
    static Folder addNewFolderByName(const std::string& name);
    static void addFolders(const std::vector<std::string>& names);
    // Renames the list and moves every story's entry to the new key name. Refused (false, nothing
    // changed) when the folder is missing or another user list already has the name; false also when the
    // save failed.
    static bool folderModifyToName(const std::string& name, const Folder& folder);

    // ---- Updating stored stories ----
    static void modifyLocalStory(const std::shared_ptr<MWAStory>& story);
    static void modifyLocalStorys(const Stories& stories);

    // ---- Conversion and refresh of stored information ----
    // Converts every story's per-folder information from bare stamps to entries with ageID 0 (entries
    // already converted stay as they are).
    static void modifyLocalStorys_4_3();
    // The ids of stories with an entry whose age is unknown (0); an id once per such entry.
    static std::vector<int64_t> needUpdataStorysID_4_3();
    // Refreshes the stored stories from the server's records: addresses, and the album context with age 99
    // for entries of unknown age. Stories not stored, or stored without per-folder information, are
    // skipped; no record is created.
    static void updateStorys_4_3(const Stories& stories);
    // The stored stories of these ids (which the server no longer knows) get age 99 where unknown.
    static void updateUnfoundStorys_4_3(const std::vector<int64_t>& storyIDs);
};
