// MWMyStoriesManager: the new marks of favourites and user lists (the My tab's flags on those rows).
#include "app/library/MWMyStoriesManager+Private.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

using namespace mystories;

namespace mystories {

// Removes every entry equal to `value` from a mark list; true when one was removed. The dot is hidden
// when the list became empty (the badge helper keeps it while another source still has news).
bool removeMark(const std::string& path, const core::Json& value) {
    auto list = MWMyStoryBadgeHelper::readMarkList(path);
    if (!list || list->empty()) return false;
    core::Json kept = core::Json::array();
    for (const auto& entry : *list)
        if (entry != value) kept.push_back(entry);
    if (kept.size() == list->size()) return false;
    if (kept.empty()) MWMyStoryBadgeHelper::hideMineUpdate();
    (void)MWMyStoryBadgeHelper::writeMarkList(path, kept);
    return true;
}

void renameListMark(const std::string& from, const std::string& to) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A rename changes no story in the list: a list marked new stays marked under its new name, one that
    // was not stays unmarked. The old name must not stay behind, or the mark would outlive the list (its
    // deletion removes the new name) and pass to a later list of the old name.
    const std::string path = MWMyStoryBadgeHelper::newAddedCustomListsFile();
    auto list = MWMyStoryBadgeHelper::readMarkList(path);
    if (!list || from == to) return;
    core::Json renamed = core::Json::array();
    // Each name at most once: the new name takes the place of the first of the two names met.
    bool found = false;
    bool placed = false;
    for (const auto& entry : *list) {
        if (entry == core::Json(from) || entry == core::Json(to)) {
            if (!placed) renamed.push_back(to);
            placed = true;
            found = found || entry == core::Json(from);
            continue;
        }
        renamed.push_back(entry);
    }
    if (!found) return;
    (void)MWMyStoryBadgeHelper::writeMarkList(path, renamed);
}

} // namespace mystories

std::vector<int64_t> MWMyStoriesManager::getNewAddedFavoriteStory() {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::vector<int64_t> ids;
    auto list = MWMyStoryBadgeHelper::readMarkList(MWMyStoryBadgeHelper::newAddedFavoriteStoryFile());
    if (!list) return ids;
    for (const auto& entry : *list)
        if (auto id = core::Numbers::clampTo<int64_t>(entry)) ids.push_back(*id);
    return ids;
}

void MWMyStoriesManager::addNewFavoriteStory(int64_t storyID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string path = MWMyStoryBadgeHelper::newAddedFavoriteStoryFile();
    if (auto list = MWMyStoryBadgeHelper::readMarkList(path)) {
        list->push_back(storyID);
        (void)MWMyStoryBadgeHelper::writeMarkList(path, *list);
    }
    MWMyStoryBadgeHelper::showMineUpdate();
}

void MWMyStoriesManager::removeNewFavoriteStory(int64_t storyID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    (void)removeMark(MWMyStoryBadgeHelper::newAddedFavoriteStoryFile(), core::Json(storyID));
}

std::vector<std::string> MWMyStoriesManager::getNewAddedCustomLists() {
    STORYAPP_DCHECK_MAIN_THREAD();
    std::vector<std::string> names;
    auto list = MWMyStoryBadgeHelper::readMarkList(MWMyStoryBadgeHelper::newAddedCustomListsFile());
    if (!list) return names;
    for (const auto& entry : *list)
        if (entry.is_string()) names.push_back(entry.get<std::string>());
    return names;
}

void MWMyStoriesManager::addNewCustomLists(const std::string& name) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const std::string path = MWMyStoryBadgeHelper::newAddedCustomListsFile();
    auto list = MWMyStoryBadgeHelper::readMarkList(path);
    if (list) {
        for (const auto& entry : *list)
            if (entry == core::Json(name)) return;
        list->push_back(name);
        (void)MWMyStoryBadgeHelper::writeMarkList(path, *list);
    }
    MWMyStoryBadgeHelper::showMineUpdate();
}

void MWMyStoriesManager::removeNewCustomLists(const std::string& name) {
    STORYAPP_DCHECK_MAIN_THREAD();
    (void)removeMark(MWMyStoryBadgeHelper::newAddedCustomListsFile(), core::Json(name));
}
