#pragma once
// The local library's tests: a store home with every built-in folder made (video on), and the small
// readings they compare.
#include <cstdint>
#include <vector>

#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWStoreTestSupport.h"
#include "app/foundation/MWUserDefaults.h"

namespace local_library_test {

inline std::vector<int64_t> ids(const MWLocalStoryHandler::Stories& stories) {
    std::vector<int64_t> out;
    for (const auto& s : stories)
        out.push_back(s->storyID());
    return out;
}

// Every story record in the store, in a folder or not.
inline size_t storedCount() {
    return CDStory::findAllWithError().value().size();
}

class LocalLibraryTest : public MWStoreTestHome {
protected:
    void SetUp() override {
        MWStoreTestHome::SetUp();
        MWUserDefaults::setBool(true, "videoEnable");
        onWorkQueue([] {
            MWLocalStoryHandler::createDownloadFolder();
            MWLocalStoryHandler::createHistoryFolder();
            MWLocalStoryHandler::createMyLoveFolder();
            MWLocalStoryHandler::createLocalFolder();
            MWLocalStoryHandler::createLocalVideoFolder();
            MWLocalStoryHandler::createVideoHistoryFolder();
        });
    }
};

} // namespace local_library_test
