#pragma once
// Test support for the discovery requests and screens: the server-call fixture (the local content server
// with its discovery lists, a fresh home, the manual clock) with a fresh catalogue cache per test, and
// readers of what the app sent.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/Files.h"
#include "testing/content-server/DiscoverServant.h"

namespace discover_test {

using Stories = std::vector<std::shared_ptr<MWAStory>>;
using content_server::DiscoverServant;

class DiscoverServerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        MWDataManager::destroyInstance();
        core::files::createFolders(MWUtilityClass::getDaduZudodFolderPath()); // home of "bookFile.plist"
        delegate = std::make_shared<RecordingActionDelegate>();
    }
    void TearDown() override {
        MWDataManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    // Starts the action with the recording delegate and waits for its answer (bounded).
    template <typename Action> void run(const std::shared_ptr<Action>& action) {
        const size_t before = delegate->answers();
        action->setActionDelegate(delegate);
        action->start();
        ASSERT_TRUE(waitForAnswers(*delegate, before + 1));
    }
    std::shared_ptr<MWListInfo> lastList() const {
        return delegate->datas.empty() ? nullptr : delegate->datas.back().as<MWListInfo>();
    }
    static Stories storiesOf(const std::shared_ptr<MWListInfo>& info) {
        Stories stories;
        if (!info) return stories;
        for (const auto& entry : info->result())
            stories.push_back(entry.as<MWAStory>());
        return stories;
    }
    static std::vector<int64_t> idsOf(const Stories& stories) {
        std::vector<int64_t> ids;
        for (const auto& s : stories)
            ids.push_back(s ? s->storyID() : -1);
        return ids;
    }
    // The request structure of the last story-servant call.
    template <typename Request> static std::optional<Request> lastRequest() {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        if (!received || !received->packet) return std::nullopt;
        return received->packet->getObjectAttr<Request>("req");
    }
    static size_t wupCount() { return protocol().requestCount(content_server::ServerPaths::kWup); }

    std::shared_ptr<RecordingActionDelegate> delegate;
};

} // namespace discover_test
