#include "app/library/MWLocalStoryPager.h"

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "platform/core/Numbers.h"

namespace {

using store::Comparison;
using store::SortDescriptor;

// A number of a folder entry; absent, not a number or beyond 64 bits reads as none.
std::optional<int64_t> numberIn(const core::Json* entry, const char* key) {
    if (!entry || !entry->is_object()) return std::nullopt;
    auto it = entry->find(key);
    if (it == entry->end()) return std::nullopt;
    return core::Numbers::toInt64(*it);
}

// The story as the folder lists it: the record's fields with the folder entry's stamp, age and album
// context (none where the entry has none), the record itself untouched.
std::shared_ptr<MWAStory> storyInFolder(CDStory& stored, const std::string& key) {
    auto story = MWAStory::initWithCDStory(stored);
    const auto info = stored.foldersInfo();
    const core::Json* entry = nullptr;
    if (info) {
        auto it = info->find(key);
        if (it != info->end()) entry = &*it;
    }
    story->setAgeID(static_cast<uint32_t>(numberIn(entry, "ageID").value_or(0)));
    story->setAlbumid(numberIn(entry, "albumID"));
    std::optional<std::string> album;
    if (entry && entry->is_object()) {
        auto it = entry->find("albumName");
        if (it != entry->end() && it->is_string()) album = it->get<std::string>();
    }
    story->setCategoryName(album);
    story->setOrderby(numberIn(entry, "orderBy"));
    story->setStamp(numberIn(entry, "stamp").value_or(0));
    return story;
}

store::FetchRequest folderRequest(const store::ObjectID& folderID) {
    auto request = CDStory::defaultFetchRequest();
    request.predicate = store::Key("folders").contains(folderID);
    // Every change of the library is saved by the work queue before a screen hears of it; what this
    // context holds unsaved is only the album context a whole-folder read of another folder left on the
    // records. Reading the file keeps the page a page (pending changes of the entity would make the store
    // read and sort every row) and sorts by what is saved.
    request.includesPendingChanges = false;
    return request;
}

} // namespace

std::vector<store::SortDescriptor> MWLocalStoryPager::sortDescriptors(int sortIndex) {
    switch (sortIndex) {
    case 0:
        return {SortDescriptor{"downloadStamp", false}, SortDescriptor{"orderby", true}};
    case 1:
        return {SortDescriptor{"albumid", false},
                SortDescriptor{"categoryName", true, Comparison::LocalizedStandard},
                SortDescriptor{"orderby", true}};
    case 2:
        return {SortDescriptor{"playCounts", false}, SortDescriptor{"storyID", false}};
    default:
        return {};
    }
}

size_t MWLocalStoryPager::count(const Folder& folder) {
    return folder ? count(folder->objectID()) : 0;
}

size_t MWLocalStoryPager::count(const store::ObjectID& folderID) {
    if (!folderID.valid()) return 0;
    auto counted = CDStory::contextForCurrentThread()->count(folderRequest(folderID));
    return counted ? counted.value() : 0;
}

MWLocalStoryPager::Stories MWLocalStoryPager::read(const Folder& folder, int sortIndex, size_t offset,
                                                   size_t limit) {
    auto current = MWLocalStoryHelper::getCurrentThreadFolder(folder);
    if (!current) return {};
    current->refreshKeyName();
    const std::string key = current->keyName();
    auto request = folderRequest(current->objectID());
    request.sortDescriptors = sortDescriptors(sortIndex);
    request.fetchOffset = offset;
    request.fetchLimit = limit;
    auto found = CDStory::executeFetchRequest(request);
    if (!found) return {};
    Stories stories;
    stories.reserve(found.value().size());
    for (const auto& stored : found.value())
        stories.push_back(storyInFolder(*stored, key));
    return stories;
}
