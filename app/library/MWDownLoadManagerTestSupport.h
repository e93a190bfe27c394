#pragma once
// The download engine's test fixture: DownloadTest (DownloadTestSupport.h) and a run of the queue up to the
// last story of a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/library/DownloadTestSupport.h"
#include "app/library/MWDownLoadManager.h"

namespace download_test {

class MWDownLoadManagerTest : public DownloadTest {
protected:
    // Lets the queue run until every story of `finishing` is finished and the held transfer of the story
    // `lastID` runs; the work queue has run what they queued.
    void runUntilOnlyTheLastRuns(MWDownLoadManager& engine, bool& allowed,
                                 const std::vector<std::shared_ptr<MWAStory>>& finishing, int64_t lastID) {
        allowed = true;
        engine.startAll();
        ASSERT_TRUE(waitUntil([&] {
            auto current = engine.currentRequest();
            return current && current->url() == audioUrl(lastID) &&
                   std::all_of(finishing.begin(), finishing.end(),
                               [](const auto& s) { return s->state() == MWDownLoadManager::kStateFinished; });
        }));
        ASSERT_TRUE(drainWorkQueue());
    }
};

} // namespace download_test
