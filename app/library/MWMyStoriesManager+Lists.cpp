// MWMyStoriesManager: the user's own story lists (custom lists) and their names.
#include <algorithm>
#include <unordered_set>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/kit/common/MWCustomAlertView.h"
#include "app/library/MWMyStoriesManager+Private.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"

using mystories::Outcome;
using mystories::queueChange;

using namespace mystories;

namespace mystories {

constexpr size_t kStoryLimit = MWMyStoriesManager::kCustomListStoryLimit;
constexpr size_t kListLimit = MWMyStoriesManager::kCustomListLimit;

// The folder of that id in the calling thread's context (the work queue never touches a main-thread
// object); nothing when it is gone.
std::shared_ptr<CDFolder> folderWithID(const store::ObjectID& id) {
    if (!id.valid()) return nullptr;
    auto request = CDFolder::defaultFetchRequest();
    request.predicate = store::self() == id;
    auto found = CDFolder::executeFetchRequest(request);
    if (!found || found.value().empty()) return nullptr;
    return found.value().back();
}

std::string nameOf(const std::shared_ptr<CDFolder>& folder) {
    return folder ? folder->name().value_or(std::string()) : std::string();
}

// What an addition of several stories to one list would do, seen in the calling thread's context.
struct ListPlan {
    size_t count = 0;                       // stories the list holds now
    MWMyStoriesManager::Stories candidates; // not in the list yet, each id once, in the given order
};

// At most this many candidates are taken (and later copied for the operation). When the operation runs,
// the list holds some count C below 300 (else it is full), and at most C of these candidates can be in it
// by then (each id is there once), so at least 600 - C of them are still new: more than the room of
// 300 - C. A long album or selection is thus never copied or indexed whole, and the cut is still seen
// (more new ones than room).
constexpr size_t kCandidateLimit = 2 * kStoryLimit;

// One pass over the list's stories (none when it is full) and one over the given ones, stopping at the
// candidate limit: linear, with an index of at most 900 ids.
ListPlan planAddition(const std::shared_ptr<CDFolder>& folder, const MWMyStoriesManager::Stories& stories) {
    ListPlan plan;
    std::unordered_set<int64_t> present;
    if (auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder)) {
        plan.count = current->count("storys");
        if (plan.count >= kStoryLimit) return plan;
        for (const auto& stored : current->storys())
            present.insert(stored->storyID());
    }
    for (const auto& story : stories) {
        if (plan.candidates.size() == kCandidateLimit) break;
        if (story && present.insert(story->storyID()).second) plan.candidates.push_back(story);
    }
    return plan;
}

size_t userListCount() {
    return MWLocalStoryHandler::readUserDefinedFolders().size();
}

// What one queued addition of several stories to a named list did.
struct ListResult {
    Outcome outcome = Outcome::failed;
    bool created = false; // the list was made by this operation
    bool cut = false;     // the 300 cap left some candidates out
    MWMyStoriesManager::Stories added;
};

// The body of the chooser's and the album's additions, on the work queue: the list as earlier queued
// changes left it is looked up (and made when `createMissing`, within the lists limit), then the
// candidates are added up to the cap.
ListResult addToNamedList(const std::string& name, const MWMyStoriesManager::Stories& stories,
                          bool createMissing) {
    ListResult result;
    auto folder = MWLocalStoryHandler::FolderByName(name);
    if (!folder) {
        if (!createMissing) return result;
        if (userListCount() >= kListLimit) {
            result.outcome = Outcome::listLimit;
            return result;
        }
        folder = MWLocalStoryHandler::addNewFolderByName(name);
        if (!folder) return result;
        result.created = true;
    }
    ListPlan plan = planAddition(folder, stories);
    if (plan.count >= kStoryLimit) {
        result.outcome = Outcome::full;
        return result;
    }
    if (plan.candidates.empty()) {
        result.outcome = Outcome::present;
        return result;
    }
    const size_t room = kStoryLimit - plan.count;
    if (plan.candidates.size() > room) {
        plan.candidates.resize(room);
        result.cut = true;
    }
    if (!MWLocalStoryHandler::addStorys(plan.candidates, folder)) return result;
    result.outcome = Outcome::saved;
    result.added = std::move(plan.candidates);
    return result;
}

// Copies of the candidates for the operation (the caller keeps its own stories).
MWMyStoriesManager::Stories candidateCopies(const MWMyStoriesManager::Stories& candidates) {
    MWMyStoriesManager::Stories out;
    out.reserve(candidates.size());
    for (const auto& story : candidates)
        out.push_back(std::make_shared<MWAStory>(*story));
    return out;
}

std::vector<int32_t> audioIDs(const MWMyStoriesManager::Stories& stories) {
    std::vector<int32_t> ids;
    for (const auto& story : stories)
        if (story && isAudio(*story)) ids.push_back(static_cast<int32_t>(story->storyID()));
    return ids;
}

void recordAddedToList(const std::vector<int32_t>& audioStoryIDs) {
    for (int32_t id : audioStoryIDs)
        MWStatHelper::indRecommWithStoryID(id, MWMyStoriesManager::kStatAddedToList);
}

constexpr const char* kAllPresentToast = "已经存在自定义列表中";

// The main-thread look before several stories are queued for a list that exists: a full list shows the
// limit alert, a list that holds them all already the "already there" toast. Whether to go on.
bool planGoesOn(MWMyStoriesManager& manager, const ListPlan& plan) {
    if (plan.count >= kStoryLimit) {
        manager.showLimitAlert(MWMyStoriesManager::listStoryLimitMessage());
        return false;
    }
    if (plan.candidates.empty()) {
        showToast(kAllPresentToast);
        return false;
    }
    return true;
}

// What the user hears of a queued addition of several stories that was refused (the lists limit, nothing
// new, the list full meanwhile); false for the other outcomes. The alerts need the manager alive.
bool reportRefusal(const std::shared_ptr<MWMyStoriesManager>& manager, Outcome outcome) {
    switch (outcome) {
    case Outcome::listLimit:
        if (manager) manager->showLimitAlert(MWMyStoriesManager::customListLimitMessage());
        return true;
    case Outcome::present:
        showToast(kAllPresentToast);
        return true;
    case Outcome::full:
        if (manager) manager->showLimitAlert(MWMyStoriesManager::listStoryLimitMessage());
        return true;
    default:
        return false;
    }
}

} // namespace mystories

// ---- Additions ----

void MWMyStoriesManager::addStoryToCustomFolder(const Folder& folder, const Story& story) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!folder || !story) return;
    if (MWLocalStoryHandler::hasStory(story->storyID(), folder)) {
        mystories::showToast("该故事已经存在自定义列表中");
        return;
    }
    if (folder->count("storys") >= kStoryLimit) {
        showLimitAlert(listStoryLimitMessage());
        return;
    }
    const std::string name = nameOf(folder);
    const store::ObjectID id = folder->objectID();
    auto copy = std::make_shared<MWAStory>(*story);
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<Outcome>(
        [id, copy] {
            auto current = folderWithID(id);
            if (!current) return Outcome::failed;
            if (MWLocalStoryHandler::hasStory(copy->storyID(), current)) return Outcome::present;
            if (current->count("storys") >= kStoryLimit) return Outcome::full;
            return MWLocalStoryHandler::addStory(copy, current) ? Outcome::saved : Outcome::failed;
        },
        [weak, copy, name](const Outcome& outcome) {
            auto self = weak.lock();
            switch (outcome) {
            case Outcome::present:
                mystories::showToast("该故事已经存在自定义列表中");
                return;
            case Outcome::full:
                if (self) self->showLimitAlert(listStoryLimitMessage());
                return;
            case Outcome::saved:
                if (self) self->addNewCustomLists(name);
                recordAddedToList(audioIDs({copy}));
                mystories::showToast("已经添加到:《" + name + "》");
                return;
            default:
                mystories::logFailure("addStoryToCustomFolder");
            }
        });
}

void MWMyStoriesManager::addStoryArrayToCustomFolder(const std::string& name, const Stories& stories) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto folder = MWLocalStoryHandler::FolderByName(name);
    if (!folder) return;
    ListPlan plan = planAddition(folder, stories);
    if (!planGoesOn(*this, plan)) return;
    auto given = candidateCopies(plan.candidates);
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<ListResult>([name, given] { return addToNamedList(name, given, false); },
                            [weak, name](const ListResult& result) {
                                auto self = weak.lock();
                                if (reportRefusal(self, result.outcome)) return;
                                if (result.outcome != Outcome::saved)
                                    return mystories::logFailure("addStoryArrayToCustomFolder");
                                if (result.cut) {
                                    if (self) self->showLimitAlert(listStoryLimitMessage());
                                } else {
                                    mystories::showToast("已经添加到自定义列表:《" + name + "》");
                                }
                            });
}

void MWMyStoriesManager::addAblumFolderToCustomList(const std::string& albumName, const Stories& stories) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto folder = MWLocalStoryHandler::FolderByName(albumName);
    // A new list gets the album up to the cap too (nothing is in it: every story is a candidate).
    ListPlan plan = planAddition(folder, stories);
    if (folder) {
        if (!planGoesOn(*this, plan)) return;
    } else if (userListCount() >= kListLimit) {
        showLimitAlert(customListLimitMessage());
        return;
    }
    auto given = candidateCopies(plan.candidates);
    // Reported when the whole album went in: its every audio story, also those the list held already.
    auto albumAudio = audioIDs(stories);
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<ListResult>([albumName, given] { return addToNamedList(albumName, given, true); },
                            [weak, albumName, albumAudio](const ListResult& result) {
                                auto self = weak.lock();
                                if (reportRefusal(self, result.outcome)) return;
                                if (result.outcome != Outcome::saved)
                                    return mystories::logFailure("addAblumFolderToCustomList");
                                if (result.cut) {
                                    if (self && result.created) self->addNewCustomLists(albumName);
                                    recordAddedToList(audioIDs(result.added));
                                    if (self) self->showLimitAlert(listStoryLimitMessage());
                                } else {
                                    if (self) self->addNewCustomLists(albumName);
                                    recordAddedToList(albumAudio);
                                    mystories::showToast("已经添加到自定义列表:《" + albumName + "》");
                                }
                            });
}

// ---- Removals ----

void MWMyStoriesManager::removeStoryFromCustomFolder(const Story& story,
                                                     const std::string& customFolderName) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!story || !MWLocalStoryHandler::FolderByName(customFolderName)) return;
    auto copy = std::make_shared<MWAStory>(*story);
    queueChange<bool>(
        [copy, customFolderName] {
            auto folder = MWLocalStoryHandler::FolderByName(customFolderName);
            return folder && MWLocalStoryHandler::removeStory(copy, folder);
        },
        [](const bool& saved) {
            if (!saved) mystories::logFailure("removeStoryFromCustomFolder");
        });
}

void MWMyStoriesManager::deleteCustomFolder(const Folder& folder) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!folder) return;
    const std::string name = nameOf(folder);
    const store::ObjectID id = folder->objectID();
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<bool>([id] { return MWLocalStoryHandler::removeFolder(folderWithID(id)); },
                      [weak, name](const bool& saved) {
                          if (!saved) return mystories::logFailure("deleteCustomFolder");
                          if (auto self = weak.lock()) self->removeNewCustomLists(name);
                      });
}

// ---- Creating and renaming ----

bool MWMyStoriesManager::creatNewFolderToCustomList(const std::string& name, Completion waitForUpdate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string trimmed = trimListName(name);
    const ListNameCheck check = checkListName(trimmed);
    if (check == ListNameCheck::empty || check == ListNameCheck::tooLong) return false;
    if (userListCount() >= kListLimit) {
        showLimitAlert(customListLimitMessage());
        return false;
    }
    std::weak_ptr<MWMyStoriesManager> weak = weak_from_this();
    queueChange<Outcome>(
        [trimmed] {
            if (MWLocalStoryHandler::FolderByName(trimmed)) return Outcome::present;
            if (userListCount() >= kListLimit) return Outcome::listLimit;
            return MWLocalStoryHandler::addNewFolderByName(trimmed) ? Outcome::saved : Outcome::failed;
        },
        [weak, block = std::move(waitForUpdate)](const Outcome& outcome) {
            if (outcome == Outcome::listLimit) {
                if (auto self = weak.lock()) self->showLimitAlert(customListLimitMessage());
                return;
            }
            if (outcome == Outcome::failed) return mystories::logFailure("creatNewFolderToCustomList");
            if (block) block();
        });
    return true;
}

bool MWMyStoriesManager::renameCustomFolderName(const std::string& name, const Folder& folder,
                                                Completion waitForUpdate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string trimmed = trimListName(name);
    const ListNameCheck check = checkListName(trimmed);
    if (!folder || check == ListNameCheck::empty || check == ListNameCheck::tooLong) return false;
    const store::ObjectID id = folder->objectID();
    const std::string oldName = nameOf(folder);
    queueChange<bool>(
        [trimmed, id] { return MWLocalStoryHandler::folderModifyToName(trimmed, folderWithID(id)); },
        [oldName, trimmed, block = std::move(waitForUpdate)](const bool& renamed) {
            if (!renamed) return mystories::logFailure("renameCustomFolderName");
            mystories::renameListMark(oldName, trimmed);
            if (block) block();
        });
    return true;
}

bool MWMyStoriesManager::hasRepeatName(const std::string& name) {
    STORYAPP_DCHECK_MAIN_THREAD();
    return MWLocalStoryHandler::FolderByName(trimListName(name)) != nullptr;
}

// ---- Names ----

std::string MWMyStoriesManager::trimListName(const std::string& name) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t begin = 0;
    size_t end = name.size();
    while (begin < end && blank(name[begin]))
        ++begin;
    while (end > begin && blank(name[end - 1]))
        --end;
    return name.substr(begin, end - begin);
}

std::string MWMyStoriesManager::clipListName(const std::string& name) {
    return core::utf16Prefix(name, kListNameMaxLength);
}

MWMyStoriesManager::ListNameCheck MWMyStoriesManager::checkListName(const std::string& name) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string trimmed = trimListName(name);
    if (trimmed.empty()) return ListNameCheck::empty;
    if (core::utf16Length(trimmed) > kListNameMaxLength) return ListNameCheck::tooLong;
    if (MWLocalStoryHandler::FolderByName(trimmed)) return ListNameCheck::repeated;
    return ListNameCheck::valid;
}

std::string MWMyStoriesManager::listNameTitle(const std::string& name, bool creating) {
    STORYAPP_DCHECK_MAIN_THREAD();
    return MWCustomAlertView::alertTitleHasRepeat(creating, hasRepeatName(name));
}
