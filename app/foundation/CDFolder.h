#pragma once
// CDFolder: one folder of the local library (store "CDLocalStorys"): a built-in folder (folderType 1,
// innerType 1 history, 2 downloaded audio, 3 downloads in progress, 4 favourites, 8 downloaded videos,
// 9 video history) or a user list (folderType 3, innerType 7). Folders and stories are joined many-to-many
// ("storys" / "folders").
//
// keyName ("<folderType>_<innerType>_<name>") is the folder's key in every story's per-folder information.
// It is computed on first read and then kept: a renamed folder keeps its old key until refreshKeyName().
//
// Thread contract: used only on the thread of its context; another thread re-fetches the folder by its
// objectID() (MWLocalStoryHelper::getCurrentThreadFolder).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDEntityFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"

class CDStory;
class MWAStory;

class CDFolder : public ActiveRecord<CDFolder> {
public:
    static constexpr const char* kEntityName = "CDFolder";

    // Folder kinds.
    static constexpr int kTypeBuiltIn = 1;
    static constexpr int kTypeUserList = 3;
    static constexpr int kInnerHistory = 1;
    static constexpr int kInnerLocal = 2;
    static constexpr int kInnerDownload = 3;
    static constexpr int kInnerMyLove = 4;
    static constexpr int kInnerUserList = 7;
    static constexpr int kInnerLocalVideo = 8;
    static constexpr int kInnerVideoHistory = 9;

    // A new folder in the calling thread's context, createDate = now.
    static std::shared_ptr<CDFolder> createNewObject();

    CD_INTEGER_FIELD(folderID, setFolderID)
    CD_INTEGER_FIELD(folderType, setFolderType)
    CD_INTEGER_FIELD(innerType, setInnerType)
    CD_STRING_FIELD(name, setName)
    CD_DATE_FIELD(createDate, setCreateDate)

    bool isUserList() { return folderType() == kTypeUserList && innerType() == kInnerUserList; }

    const std::string& keyName();
    void refreshKeyName();
    void setKeyName(std::string keyName) { keyName_ = std::move(keyName); }

    std::vector<std::shared_ptr<CDStory>> storys();

    // The story (its stampDic loaded) enters the folder now: a new stamp and entry (a story already here
    // moves to the top). No save.
    void addOneStory(const std::shared_ptr<CDStory>& story);
    // The story leaves the folder and loses its entry; a story in no folder afterwards is deleted. Saves.
    void removeOneStory(const std::shared_ptr<CDStory>& story);
    // The folder's stories as new story values carrying this folder's stamp, age and album context, in the
    // relationship's order (callers sort). Leaves the stored stories' album fields set to this folder's
    // values in the context.
    std::vector<std::shared_ptr<MWAStory>> getOwnStorys();

private:
    std::optional<std::string> keyName_;
};
