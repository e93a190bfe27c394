#pragma once
// MWMyStoriesManager: the one place through which the app changes the user's personal library: the
// favourites, the user's own story lists (custom lists), the listening history and the video history. It
// owns no storage: each change is a call into MWLocalStoryHandler made by one operation on the serial work
// queue (MWSingleOperationQueue); what the user sees of it (notifications, new marks, toasts, completion
// blocks) runs on the main thread after the store change has finished.
//
//     auto manager = MWMyStoriesManager::sharedInstance();
//     if (manager->addStoryFavorite(story)) { ... }           // false: refused with the limit alert
//     manager->addStoryArrayToCustomFolder("睡前", picked);    // chooser: up to the 300 cap, then the alert
//     manager->creatNewFolderToCustomList(name, [] { reload(); });
//
// The rule that keeps the limits: a limit is compared with the store on the calling thread before the
// change is queued (so the refusal shows at once), and compared again inside the operation, because
// changes queued earlier may have filled the folder meanwhile. What the operation could not do is told by
// its result: success toasts, notifications and new marks follow only a store write that was saved; a
// refusal found inside the operation shows the limit alert; a failed save shows nothing and is logged.
//
// Limits: 100 favourites ("我喜欢列表的上限为%d个"), 100 user lists ("自定义列表的上限为%d个！添加失败！"),
// 300 stories per user list ("自定义列表中故事的上限为%d个"), also for a whole album added to a list;
// histories keep the newest 20 (the oldest entry goes).
//
// User list names: trimmed of spaces and tabs at both ends; an empty name or one longer than 20 characters
// (UTF-16 units, as the name field counts) is refused; a name already used gets the title
// "故事列表名称已经存在！" (listNameTitle). An album's list takes the album's title unchanged.
//
// Thread contract: main thread, except increaseCount/decreaseCount and the three counter reads (any
// thread: the counters are atomic). Stories handed in are copied before they go to the work queue, so the
// caller may keep changing its own objects.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDFolder;
class MWAStory;

class MWMyStoriesManager : public std::enable_shared_from_this<MWMyStoriesManager> {
public:
    using Story = std::shared_ptr<MWAStory>;
    using Stories = std::vector<Story>;
    using Folder = std::shared_ptr<CDFolder>;
    using Completion = std::function<void()>;

    static constexpr int kFavoriteLimit = 100;
    static constexpr int kCustomListLimit = 100;
    static constexpr int kCustomListStoryLimit = 300;
    static constexpr size_t kVideoHistoryLimit = 20;
    static constexpr size_t kListNameMaxLength = 20; // UTF-16 units
    static constexpr const char* kLimitAlertButton = "知道了";

    static constexpr const char* kIsFavoriteNotification = "MWStoryIsFavoriteNotification";
    static constexpr const char* kIsNotFavoriteNotification = "MWStoryIsNotFavoriteNotification";
    static constexpr const char* kRefreshFavoriteNotification = "refreshFavoriteNotification";
    static constexpr const char* kUpdateListObjectsNotification = "updateListObjectsNotification";

    // Statistics record types written here (MWStatHelper::indRecommWithStoryID).
    static constexpr int32_t kStatFavoriteAdded = 4;
    static constexpr int32_t kStatFavoriteRemoved = 5;
    static constexpr int32_t kStatAddedToList = 6;

    // Counter kinds of increaseCount/decreaseCount.
    static constexpr int kCountRecords = 0;
    static constexpr int kCountAudio = 1;
    static constexpr int kCountVideo = 2;

    // The manager, created on first use (under a lock); creation fills the counters from the store.
    static std::shared_ptr<MWMyStoriesManager> sharedInstance();
    // Drops the shared manager; the next sharedInstance() makes a new one (tests, between cases).
    static void destroyInstance();

    MWMyStoriesManager();

    // ---- Histories ----
    // Queued addition to the listening history (which keeps the newest 20); then posts
    // "updateListObjectsNotification".
    void addPlayHistory(const Story& story);
    // Queued addition to the video history; a 21st distinct video drops the oldest entry, a video already
    // there only moves to the top. Then posts "updateListObjectsNotification".
    void addVideoHistory(const Story& story);
    // Queued removals; answer true. No notification.
    bool removeHistory(const Story& story);
    bool removeVideoHistory(const Story& story);

    // ---- Favourites ----
    // Refused (false) with the limit alert when the favourites hold 100 stories or more; otherwise queues
    // the addition and answers true. After the save: "MWStoryIsFavoriteNotification" {"story"},
    // "refreshFavoriteNotification", the new mark, and for an audio story the statistics record (type 4).
    // Full by the time the operation runs: the limit alert instead, nothing else.
    bool addStoryFavorite(const Story& story);
    // Queued removal; answers true. After the save: "MWStoryIsNotFavoriteNotification" {"story"},
    // "refreshFavoriteNotification", the mark removed, and for an audio story the record (type 5).
    bool removeFavorite(const Story& story);

    // ---- User lists ----
    // One story into a user list: the toast "该故事已经存在自定义列表中" when it is there already; the limit
    // alert at 300; else queued, then (after the save) the toast "已经添加到:《%@》", the list's new mark and
    // for an audio story the record (type 6).
    void addStoryToCustomFolder(const Folder& folder, const Story& story);
    // The list chooser: the stories not yet in the named list, in their order, up to the 300 cap. All
    // added: the toast "已经添加到自定义列表:《%@》"; cut at the cap: the limit alert and no toast; none
    // new: the toast "已经存在自定义列表中". No statistics record, no new mark.
    void addStoryArrayToCustomFolder(const std::string& name, const Stories& stories);
    // A whole album into the list named after the album (made when missing, subject to the 100 lists
    // limit), up to the 300 cap like the chooser; the album's audio stories added get the record (type 6),
    // the list its new mark.
    void addAblumFolderToCustomList(const std::string& albumName, const Stories& stories);
    // Queued removal from the named user list (a story left in no folder is deleted); an unknown name
    // does nothing.
    void removeStoryFromCustomFolder(const Story& story, const std::string& customFolderName);
    // Queued deletion of the list; after it, the list's new mark goes.
    void deleteCustomFolder(const Folder& folder);
    // Creates the user list (trimmed name) and calls `waitForUpdate` after the save; an existing list of
    // that name is kept and counts as done. Refused (false, the block never called): a name that is empty
    // or too long; 100 lists or more (with the limit alert, also when found inside the operation).
    bool creatNewFolderToCustomList(const std::string& name, Completion waitForUpdate);
    // Renames the list (trimmed name) and calls `waitForUpdate` afterwards. Refused (false, nothing queued,
    // the block never called): a name that is empty or too long. A name another list has is left to the
    // store, which keeps both lists as they are.
    bool renameCustomFolderName(const std::string& name, const Folder& folder, Completion waitForUpdate);
    // Whether a user list has exactly the name once spaces and tabs are trimmed from both ends.
    bool hasRepeatName(const std::string& name);

    // ---- List names ----
    enum class ListNameCheck { valid, empty, tooLong, repeated };
    // Spaces and tabs trimmed from both ends.
    static std::string trimListName(const std::string& name);
    // The first 20 characters (UTF-16 units, a surrogate pair never cut): what the name field keeps.
    static std::string clipListName(const std::string& name);
    // The trimmed name checked against the rules and the stored lists.
    ListNameCheck checkListName(const std::string& name);
    // The naming dialog's title: "故事列表名称已经存在！" for a used name, else "新建故事列表" (creating)
    // or "修改列表名称".
    std::string listNameTitle(const std::string& name, bool creating);

    // ---- Messages ----
    static std::string favoriteLimitMessage();   // "我喜欢列表的上限为100个"
    static std::string customListLimitMessage(); // "自定义列表的上限为100个！添加失败！"
    static std::string listStoryLimitMessage();  // "自定义列表中故事的上限为300个"
    // An alert titled with the message, no body text, one button "知道了".
    void showLimitAlert(const std::string& message);

    // ---- Counters (any thread) ----
    // Kind 0 recordings, 1 local audio, 2 local videos: +1 and the statistics event with count 1; the
    // decrease only above 0, with count -1. Other kinds are ignored.
    void increaseCount(int kind);
    void decreaseCount(int kind);
    int32_t recordCount() const { return recordCount_.load(); }
    int32_t audioCount() const { return audioCount_.load(); }
    int32_t videoCount() const { return videoCount_.load(); }

    // ---- New marks of favourites and lists (main thread) ----
    // Documents/"NEW_MYFAVORITE.plist" (story ids, repeats allowed) and Documents/"new_customlists.plist"
    // (list names, each once), XML property list arrays written atomically. A missing file reads empty; a
    // file that is not an array is left untouched (additions then still show the My tab's dot).
    std::vector<int64_t> getNewAddedFavoriteStory();
    void addNewFavoriteStory(int64_t storyID);
    // Removes every equal entry; hides the My tab's dot when the list became empty.
    void removeNewFavoriteStory(int64_t storyID);
    std::vector<std::string> getNewAddedCustomLists();
    void addNewCustomLists(const std::string& name);
    void removeNewCustomLists(const std::string& name);

private:
    std::atomic<int32_t>* counterOfKind(int kind);

    std::atomic<int32_t> recordCount_{0};
    std::atomic<int32_t> audioCount_{0};
    std::atomic<int32_t> videoCount_{0};
};
