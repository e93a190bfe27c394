#pragma once
// MWLocalStoryHelper: the lookups the local library is built on: stored stories by id, the built-in
// folders, user lists by name, and a folder re-fetched in the calling thread's context.
//
// Thread contract: every fetch runs in the calling thread's context of "CDLocalStorys" and answers
// objects of that context. On the main thread the built-in folders other than the history are kept once
// found (and fetched again when the kept one no longer belongs to the current main context or is deleted);
// elsewhere they are fetched on every call. A fetch that fails answers nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDFolder;
class CDStory;
class MWAStory;

class MWLocalStoryHelper {
public:
    MWLocalStoryHelper() = delete;

    // The stored story of the story's id (the last match) with stampDic loaded and ageID taken from the
    // given story; a new, unsaved record (in no folder) when none is stored; nothing when the fetch fails.
    static std::shared_ptr<CDStory> getStoryFromDB(const MWAStory& story);
    // The stored story of the id with stampDic loaded; never creates.
    static std::shared_ptr<CDStory> getStoryFromDBWithStoryID(int64_t storyID);
    // The stored stories of the given stories' ids (stampDic loaded), in fetch order.
    static std::vector<std::shared_ptr<CDStory>>
    readCDStorys(const std::vector<std::shared_ptr<MWAStory>>& stories);
    // In input order: the stored story of each id, or a new record made from the story.
    static std::vector<std::shared_ptr<CDStory>>
    getCDStorysWithproticols(const std::vector<std::shared_ptr<MWAStory>>& stories);
    // A new record carrying the story's catalogue fields (not downloadStamp, playCounts, isUpdate).
    static std::shared_ptr<CDStory> createCDStoryWithproticol(const MWAStory& story);

    static std::shared_ptr<CDFolder> getHistoryFolder();
    static std::shared_ptr<CDFolder> getLocalFolder();
    static std::shared_ptr<CDFolder> getDownloadFolder();
    static std::shared_ptr<CDFolder> getMyLoveFolder();
    static std::shared_ptr<CDFolder> getLocalVideoFolder();
    static std::shared_ptr<CDFolder> getVideoHistoryFolder();
    // The built-in folder of that innerType (uncached).
    static std::shared_ptr<CDFolder> fetchBuiltInFolder(int innerType);

    // The user list of exactly that name (the first one fetched); built-in folders never match.
    static std::shared_ptr<CDFolder> getFolderByName(const std::string& name);
    static bool hasFolder(const std::string& name);
    // The same folder in the calling thread's context (only the folder's id is read, so a folder of any
    // thread may be passed); nothing when it no longer exists.
    static std::shared_ptr<CDFolder> getCurrentThreadFolder(const std::shared_ptr<CDFolder>& folder);
};
