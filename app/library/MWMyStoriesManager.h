#pragma once
// MWMyStoriesManager: the library model's entry for changes the user asks for from any screen. So far it
// marks and unmarks favourites and records started stories in the play history. The favourites folder
// holds at most 100 stories, and an addition beyond that is refused with the limit alert. Changes run on the
// serial work queue (MWSingleOperationQueue); the limit is compared with the store when the call is made.
//
// Thread contract: main thread only. The story handed in is copied before it goes to the work queue, so
// the caller may keep changing its own object.
#include <memory>
#include <string>

class MWAStory;

class MWMyStoriesManager {
public:
    static constexpr int kFavoriteLimit = 100;
    static constexpr const char* kLimitAlertButton = "知道了";

    // The manager, created on first use (under a lock); it lives to the end of the process.
    static std::shared_ptr<MWMyStoriesManager> sharedInstance();

    // Refused (false) with the limit alert when the favourites already hold 100 stories or more;
    // otherwise queues the addition and answers true at once (the addition completes later).
    bool addStoryFavorite(const std::shared_ptr<MWAStory>& story);
    // Queues the story's addition to the play history (which keeps the newest 20).
    void addPlayHistory(const std::shared_ptr<MWAStory>& story);
    // Queues the removal from the favourites and answers true.
    bool removeFavorite(const std::shared_ptr<MWAStory>& story);
    // "我喜欢列表的上限为100个": the favourites limit message.
    static std::string favoriteLimitMessage();
    // An alert titled with the message, no body text, one button "知道了".
    void showLimitAlert(const std::string& message);
};
