#pragma once
// Test support for the discovery requests and screens: the catalogue's server-call and screen fixtures
// (app/kit/base/CatalogueScreenTestSupport.h) over the local content server's discovery lists, and readers
// of what the app sent.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/CatalogueScreenTestSupport.h"
#include "app/foundation/MWAStory.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "testing/content-server/DiscoverServant.h"

namespace discover_test {

using Stories = std::vector<std::shared_ptr<MWAStory>>;
using content_server::DiscoverServant;

class DiscoverServerTest : public catalogue_screen_test::CatalogueServerTest {
protected:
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
    // The function of the last story-servant call ("" before any).
    static std::string lastFunction() {
        auto received = protocol().lastReceived(content_server::ServerPaths::kWup);
        return received && received->packet ? received->packet->sFuncName : std::string();
    }
    static size_t wupCount() { return protocol().requestCount(content_server::ServerPaths::kWup); }
};

// The screens' fixture: a window with a navigation controller over the server-call fixture.
using DiscoverScreenTest = catalogue_screen_test::ScreenTest<DiscoverServerTest>;

} // namespace discover_test
