/*
 * Finds stored stories and folders by putting a predicate on a default fetch request and picking
 * from the matches. Story lookups load stampDic before handing a record out, and two of them fall
 * back to createCDStoryWithproticol when an id has no record. Built-in folders other than the
 * history go through builtIn, which uses a cache per innerType on the main thread and fetches
 * directly elsewhere. No save is issued here, so keeping a new record or a changed field is up to
 * the caller.
 */
#include "app/foundation/MWLocalStoryHelper.h"

#include <array>
#include <unordered_map>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "platform/core/Thread.h"

using store::Key;

namespace {

std::shared_ptr<CDFolder> lastOf(const core::Result<CDFolder::Objects>& found) {
    // A failed fetch and an empty one both end as null, so callers of this helper cannot tell them
    // apart.
    if (!found || found.value().empty()) return nullptr;
    return found.value().back();
}

// Built-in folders kept on the main thread, by innerType (main thread only).
std::shared_ptr<CDFolder> keptMainFolder(int innerType) {
    // The slots are indexed directly by innerType, so it must lie in 0 to 9: at() throws
    // std::out_of_range for 10, and also for a negative value, which turns into a huge size_t. No
    // lock guards the array, which is why builtIn lets only main-thread calls in.
    static std::array<std::shared_ptr<CDFolder>, 10> kept;
    auto& slot = kept.at(static_cast<size_t>(innerType));
    // A kept folder is usable only while its record exists and its context is still the current
    // one; otherwise the slot is emptied here so that the fetch below replaces it.
    if (slot && (slot->isDeleted() || slot->isMissing() ||
                 slot->managedObjectContext() != CDFolder::contextForCurrentThread()))
        slot.reset();
    // When nothing is found the slot stays null, so a miss is not remembered and the next call
    // fetches again.
    if (!slot) slot = MWLocalStoryHelper::fetchBuiltInFolder(innerType);
    return slot;
}

std::shared_ptr<CDFolder> builtIn(int innerType) {
    // A folder belongs to the context it was fetched in, so a background caller gets its own fetch
    // instead of the object kept for the main thread.
    if (core::isMainThread()) return keptMainFolder(innerType);
    return MWLocalStoryHelper::fetchBuiltInFolder(innerType);
}

} // namespace

std::shared_ptr<CDStory> MWLocalStoryHelper::getStoryFromDB(const MWAStory& story) {
    auto request = CDStory::defaultFetchRequest();
    request.predicate = Key("storyID") == story.storyID();
    auto found = CDStory::executeFetchRequest(request);
    // Failure is kept apart from an empty result: creating a record after a failed fetch could add
    // a second one for an id that is already stored.
    if (!found) return nullptr;
    if (found.value().empty()) return createCDStoryWithproticol(story);
    auto stored = found.value().back();
    stored->loadStampDic();
    // This changes the stored object itself, so the lookup is not read-only; the other catalogue
    // fields are not refreshed from the given story.
    stored->setAgeID(story.ageID());
    return stored;
}

std::shared_ptr<CDStory> MWLocalStoryHelper::getStoryFromDBWithStoryID(int64_t storyID) {
    auto request = CDStory::defaultFetchRequest();
    request.predicate = Key("storyID") == storyID;
    auto found = CDStory::executeFetchRequest(request);
    if (!found || found.value().empty()) return nullptr;
    auto stored = found.value().back();
    stored->loadStampDic();
    return stored;
}

std::vector<std::shared_ptr<CDStory>>
MWLocalStoryHelper::readCDStorys(const std::vector<std::shared_ptr<MWAStory>>& stories) {
    std::vector<store::Value> ids;
    // Null entries are skipped; if none remain, the fetch still runs with an empty id list.
    for (const auto& s : stories)
        if (s) ids.emplace_back(s->storyID());
    auto request = CDStory::defaultFetchRequest();
    request.predicate = Key("storyID").in(ids);
    auto found = CDStory::executeFetchRequest(request);
    if (!found) return {};
    for (const auto& stored : found.value())
        stored->loadStampDic();
    return found.value();
}

std::vector<std::shared_ptr<CDStory>>
MWLocalStoryHelper::getCDStorysWithproticols(const std::vector<std::shared_ptr<MWAStory>>& stories) {
    // By id, the last one fetched winning (as a lookup of one id answers the last match).
    std::unordered_map<int64_t, std::shared_ptr<CDStory>> byID;
    // std::move is only a cast, so the id is still read from candidate before the assignment
    // empties it.
    for (auto& candidate : readCDStorys(stories))
        byID[candidate->storyID()] = std::move(candidate);
    std::vector<std::shared_ptr<CDStory>> out;
    for (const auto& s : stories) {
        // Null inputs are dropped, so positions may shift: for [s1, null, s2] the result has two
        // entries and index 1 belongs to s2.
        if (!s) continue;
        auto it = byID.find(s->storyID());
        // A stored record keeps its own ageID here, unlike in getStoryFromDB. An entry is null
        // when a new record could not be created.
        out.push_back(it != byID.end() ? it->second : createCDStoryWithproticol(*s));
    }
    return out;
}

std::shared_ptr<CDStory> MWLocalStoryHelper::createCDStoryWithproticol(const MWAStory& s) {
    auto story = CDStory::createNewObject();
    if (!story) return nullptr;
    // Fields are copied one by one, so a field added to MWAStory reaches new records only if it is
    // also copied here.
    story->setName(s.name());
    story->setStoryID(s.storyID());
    story->setDomain(s.domain());
    story->setTimeLength(s.timeLength());
    story->setSpeakerName(s.speakerName());
    story->setUpdateTime(s.updateTime());
    story->setSpic(s.spic());
    story->setBpic(s.bpic());
    story->setHstory(s.hstory());
    story->setLstory(s.lstory());
    story->setPicversion(s.picversion());
    story->setOrderby(s.orderby());
    story->setCategoryName(s.categoryName());
    story->setAlbumid(s.albumid());
    story->setEncrypt(s.encrypt());
    story->setLrcVer(s.lrcVer());
    story->setLrcaddress(s.lrcaddress());
    story->setIsVideo(s.isVideo());
    story->setAgeID(s.ageID());
    story->setAgeBegin(s.ageBegin());
    story->setAgeEnd(s.ageEnd());
    story->setStoryUpdateTime(s.storyUpdateTime());
    // A new record starts with an empty object, since it does not go through the loadStampDic call
    // that stored records get.
    story->setStampDic(core::Json::object());
    return story;
}

std::shared_ptr<CDFolder> MWLocalStoryHelper::fetchBuiltInFolder(int innerType) {
    auto request = CDFolder::defaultFetchRequest();
    request.predicate = Key("folderType") == CDFolder::kTypeBuiltIn && Key("innerType") == innerType;
    auto found = CDFolder::executeFetchRequest(request);
    // Duplicates are resolved differently by kind: from matches [A, B] the history takes B, while
    // any other innerType takes A.
    if (innerType == CDFolder::kInnerHistory) return lastOf(found);
    if (!found || found.value().empty()) return nullptr;
    return found.value().front();
}

std::shared_ptr<CDFolder> MWLocalStoryHelper::getHistoryFolder() {
    // Bypasses builtIn, so the history folder is fetched anew on every call, even on the main
    // thread.
    return fetchBuiltInFolder(CDFolder::kInnerHistory);
}
std::shared_ptr<CDFolder> MWLocalStoryHelper::getLocalFolder() {
    return builtIn(CDFolder::kInnerLocal);
}
std::shared_ptr<CDFolder> MWLocalStoryHelper::getDownloadFolder() {
    return builtIn(CDFolder::kInnerDownload);
}
std::shared_ptr<CDFolder> MWLocalStoryHelper::getMyLoveFolder() {
    return builtIn(CDFolder::kInnerMyLove);
}
std::shared_ptr<CDFolder> MWLocalStoryHelper::getLocalVideoFolder() {
    return builtIn(CDFolder::kInnerLocalVideo);
}
std::shared_ptr<CDFolder> MWLocalStoryHelper::getVideoHistoryFolder() {
    return builtIn(CDFolder::kInnerVideoHistory);
}

std::shared_ptr<CDFolder> MWLocalStoryHelper::getFolderByName(const std::string& name) {
    auto request = CDFolder::defaultFetchRequest();
    request.predicate = Key("folderType") == CDFolder::kTypeUserList &&
                        Key("innerType") == CDFolder::kInnerUserList && Key("name") == name;
    auto found = CDFolder::executeFetchRequest(request);
    if (!found || found.value().empty()) return nullptr;
    return found.value().front();
}

bool MWLocalStoryHelper::hasFolder(const std::string& name) {
    // Runs a whole fetch, and a failed one also reads as false, so false does not prove that the
    // name is unused.
    return getFolderByName(name) != nullptr;
}

std::shared_ptr<CDFolder>
MWLocalStoryHelper::getCurrentThreadFolder(const std::shared_ptr<CDFolder>& folder) {
    if (!folder) return nullptr;
    const store::ObjectID id = folder->objectID();
    // Without a valid id there is nothing to match on, so the fetch is skipped.
    if (!id.valid()) return nullptr;
    auto request = CDFolder::defaultFetchRequest();
    // Matching on the object id instead of the name means a folder renamed in the meantime is
    // still found.
    request.predicate = store::self() == id;
    return lastOf(CDFolder::executeFetchRequest(request));
}
