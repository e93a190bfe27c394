/*
 * Gets a contest's story list from the shared cache or, failing that, by one service call, and
 * hands it to the delegate. receiveData() parses the reply, stores the page and then reports it; a
 * failed reply stores nothing, so the next start() asks again. Each report carries its own copy of
 * the vector, but the story objects in it are shared with the cache.
 */
#include "app/contest/page/MWHotRecommendAction.h"

#include "app/contest/MWMatchRankDataManager.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/ThreadChecker.h"

namespace {
using HotRecommendD = MWDictionaryActionData;

// start() and receiveData() must build the same key to meet. Ids above 2147483647 turn negative:
// 4294967295 gives "-1".
std::string hotRecommendKey(uint32_t gameID) {
    return std::to_string(static_cast<int32_t>(gameID));
}
} // namespace

MWHotRecommendList MWHotRecommendAction::readReply(const core::Json& reply) {
    MWHotRecommendList stories;
    const core::Json* response = HotRecommendD::dictionaryForKey(reply, "response");
    const core::Json* items = response ? HotRecommendD::arrayForKey(*response, "storys") : nullptr;
    if (!items) return stories;
    const auto domain = HotRecommendD::stringForKey(reply, "domain");
    for (const auto& item : *items) {
        // Counts accepted stories, so a skipped element takes no place.
        if (stories.size() >= kMaxStories) break;
        if (!item.is_object()) continue;
        auto story = std::make_shared<MWAStory>();
        story->setDomain(domain);
        story->setStoryID(HotRecommendD::integerForKey(item, "id"));
        story->setName(HotRecommendD::stringForKey(item, "name"));
        story->setSpeakerName(HotRecommendD::stringForKey(item, "author"));
        story->setHstory(HotRecommendD::stringForKey(item, "hstory"));
        story->setLstory(HotRecommendD::stringForKey(item, "lstory"));
        story->setSpic(HotRecommendD::stringForKey(item, "spic"));
        if (HotRecommendD::numberForKey(item, "picversion"))
            story->setPicversion(HotRecommendD::integerForKey(item, "picversion"));
        story->setTimeLength(HotRecommendD::numberTextForKey(item, "size"));
        stories.push_back(std::move(story));
    }
    return stories;
}

void MWHotRecommendAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& lists = MWMatchRankDataManager::sharedInstance()->hotRecommendData();
    if (auto it = lists.find(hotRecommendKey(gameID_)); it != lists.end() && it->second) {
        reportData(MWActionData(std::make_shared<MWHotRecommendList>(it->second->storyList)));
        return;
    }
    // A second start() while a service is out sends nothing more.
    if (service()) return;
    sendService(std::make_shared<MWHotRecommendService>(gameID_));
}

void MWHotRecommendAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Releasing the service or the delegate's answer may drop the last outside reference; this one
    // lasts to the end.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto page = std::make_shared<MWGVData>();
    page->storyList = readReply(response.reply);
    MWMatchRankDataManager::sharedInstance()->hotRecommendData()[hotRecommendKey(gameID_)] = page;
    reportData(MWActionData(std::make_shared<MWHotRecommendList>(page->storyList)));
}
