#include "app/library/MWMyStoriesManager.h"

#include <mutex>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "platform/ui/Alert.h"

namespace {

// Runs `work` on the serial work queue with its own copy of the story.
void queueWithStory(const std::shared_ptr<MWAStory>& story, void (*work)(const std::shared_ptr<MWAStory>&)) {
    auto copy = std::make_shared<MWAStory>(*story);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock([copy, work] { work(copy); }, {}));
}

} // namespace

std::shared_ptr<MWMyStoriesManager> MWMyStoriesManager::sharedInstance() {
    static std::mutex mutex;
    static std::shared_ptr<MWMyStoriesManager> instance;
    std::lock_guard lock(mutex);
    if (!instance) {
        instance = std::make_shared<MWMyStoriesManager>();
    }
    return instance;
}

bool MWMyStoriesManager::addStoryFavorite(const std::shared_ptr<MWAStory>& story) {
    if (!story) {
        return false;
    }
    if (MWLocalStoryHandler::readStorysFromMyLove().size() >= static_cast<size_t>(kFavoriteLimit)) {
        showLimitAlert(favoriteLimitMessage());
        return false;
    }
    queueWithStory(story, &MWLocalStoryHandler::addStoryToMyLove);
    return true;
}

std::string MWMyStoriesManager::favoriteLimitMessage() {
    return "我喜欢列表的上限为" + std::to_string(kFavoriteLimit) + "个";
}

bool MWMyStoriesManager::removeFavorite(const std::shared_ptr<MWAStory>& story) {
    if (story) {
        queueWithStory(story, &MWLocalStoryHandler::removeStoryFromMyLove);
    }
    return true;
}

void MWMyStoriesManager::addPlayHistory(const std::shared_ptr<MWAStory>& story) {
    if (story) {
        queueWithStory(story, &MWLocalStoryHandler::addStoryToHistory);
    }
}

void MWMyStoriesManager::showLimitAlert(const std::string& message) {
    auto alert = std::make_shared<ui::AlertView>(message, std::string(),
                                                 std::weak_ptr<ui::AlertViewDelegate>(), kLimitAlertButton);
    alert->show();
}

MWMyStoriesManager::MWMyStoriesManager() = default;
