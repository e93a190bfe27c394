/*
 * Keeps two things in step: the link between a folder and its stories, and the entry each story
 * holds under the folder's keyName(). Adding and removing change the entry first and the link
 * second, and getOwnStorys() reads the entries back.
 */
#include "app/foundation/CDFolder.h"

#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "platform/core/Clock.h"

namespace {

std::string numberText(const std::optional<int64_t>& v) {
    return v ? std::to_string(*v) : "(null)";
}

} // namespace

std::shared_ptr<CDFolder> CDFolder::createNewObject() {
    auto folder = ActiveRecord<CDFolder>::createNewObject();
    if (folder) folder->setCreateDate(core::Clock::current());
    return folder;
}

const std::string& CDFolder::keyName() {
    if (!keyName_) refreshKeyName();
    return *keyName_;
}

// A user list named "Songs" gets "3_7_Songs"; without a name it gets "3_7_(null)".
void CDFolder::refreshKeyName() {
    keyName_ = numberText(folderType()) + "_" + numberText(innerType()) + "_" + name().value_or("(null)");
}

std::vector<std::shared_ptr<CDStory>> CDFolder::storys() {
    std::vector<std::shared_ptr<CDStory>> out;
    for (const auto& o : objects("storys"))
        if (auto s = std::dynamic_pointer_cast<CDStory>(o)) out.push_back(std::move(s));
    return out;
}

void CDFolder::addOneStory(const std::shared_ptr<CDStory>& story) {
    if (!story) return;
    // The stamp is set before getInfo() is called, so the entry is taken from the story as already
    // restamped.
    story->setStamp(core::millisSince2001(core::Clock::current()));
    story->stampDic()[keyName()] = story->getInfo();
    story->setFoldersInfo(story->stampDic());
    addObject("storys", story);
}

void CDFolder::removeOneStory(const std::shared_ptr<CDStory>& story) {
    if (!story) return;
    story->stampDic().erase(keyName());
    story->setFoldersInfo(story->stampDic());
    removeObject("storys", story);
    // Counted after the unlinking, so this folder no longer keeps the story alive.
    if (story->count("folders") == 0) story->deleteSelf();
    (void)saveCurrentContext();
}

std::vector<std::shared_ptr<MWAStory>> CDFolder::getOwnStorys() {
    std::vector<std::shared_ptr<MWAStory>> out;
    const std::string& key = keyName();
    for (const auto& story : storys()) {
        auto info = story->foldersInfo();
        // Stays null when the story has no entry for this folder; the update below still runs.
        const core::Json* entry = nullptr;
        if (info) {
            auto it = info->find(key);
            if (it != info->end()) entry = &*it;
        }
        // Must precede the copy, which is made from the story as updated here.
        story->updateInfoWithDic(entry);
        out.push_back(MWAStory::initWithCDStory(*story));
    }
    return out;
}
