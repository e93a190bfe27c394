#pragma once
// What the user-list tests share: plain stories made by id, their ids, the built-in folders of a fresh
// library, and a bounded wait for the changes queued on the serial work queue.
//
//     createBuiltInFolders();
//     manager->addStoryArrayToCustomFolder("睡前故事", makeStories(1, 3));
//     drainQueuedChanges();
//     EXPECT_EQ(idsOf(stories), idRange(1, 3));
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "platform/core/RunLoop.h"

namespace custom_list_test {

using Stories = std::vector<std::shared_ptr<MWAStory>>;

// A story named "故事<id>", audio unless `video`.
inline std::shared_ptr<MWAStory> makeStory(int64_t id, bool video = false) {
    auto story = std::make_shared<MWAStory>();
    story->setStoryID(id);
    story->setName("故事" + std::to_string(id));
    story->setIsVideo(video);
    return story;
}

// `count` audio stories with the ids from `first` on.
inline Stories makeStories(int64_t first, int count) {
    Stories stories;
    for (int i = 0; i < count; ++i)
        stories.push_back(makeStory(first + i));
    return stories;
}

inline std::vector<int64_t> idsOf(const Stories& stories) {
    std::vector<int64_t> ids;
    for (const auto& s : stories)
        ids.push_back(s->storyID());
    return ids;
}

// The ids first, first + 1, … (count of them).
inline std::vector<int64_t> idRange(int64_t first, int count) {
    std::vector<int64_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(first + i);
    return ids;
}

// The built-in folders the list screens and the manager look up: history, local audio and video,
// favourites and video history.
inline void createBuiltInFolders() {
    MWLocalStoryHandler::createHistoryFolder();
    MWLocalStoryHandler::createLocalFolder();
    MWLocalStoryHandler::createLocalVideoFolder();
    MWLocalStoryHandler::createMyLoveFolder();
    MWLocalStoryHandler::createVideoHistoryFolder();
}

// Waits (bounded, failing the test) until every change queued so far and what it posted to the main loop
// has run.
inline void drainQueuedChanges() {
    auto marker = MWSingleOperationQueue::operationWithBlock({}, {});
    MWSingleOperationQueue::addOperation(marker);
    ASSERT_TRUE(
        core::RunLoop::main()->runUntil([&] { return marker->isFinished(); }, std::chrono::seconds(20)));
    core::RunLoop::main()->runUntilIdle();
}

} // namespace custom_list_test
