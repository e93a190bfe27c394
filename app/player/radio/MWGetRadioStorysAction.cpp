/*
 * Gets the story list of one radio id, either from the server or, when fake_ is set, from a
 * bundled property list after a short delay. start() picks the way, and both end in reportData
 * with a Stories list. cancel() covers both.
 */
#include "app/player/radio/MWGetRadioStorysAction.h"

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/player/radio/MWRadioShuffle.h"
#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/AppFolders.h"
#include "platform/core/PropertyList.h"

namespace {
// Sent as the count in each request; the action's own uCount_ trims only the fake list.
constexpr uint32_t kRadioStoryPage = 99;
} // namespace

std::shared_ptr<JceObject> MWGetRadioStorysService::getJceObj() {
    auto req = std::make_shared<SGetStoryxsReq>();
    // Ids travel as the unsigned fields they are on the wire (same bits).
    req->uID = static_cast<uint32_t>(listID_);
    req->sComm.uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    req->sComm.uLC = kStoryClientCode;
    req->sComm.uStamp = 0;
    req->sComm.uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    req->sComm.uLastID = static_cast<uint32_t>(lastID_);
    req->sComm.uCount = kRadioStoryPage;
    req->sComm.ePic = 0;
    return req;
}

void MWGetRadioStorysAction::start() {
    if (fake_) {
        // The timer belongs to the action, so its callback holds only a weak pointer; an action
        // released before the delay ends reports nothing.
        std::weak_ptr<MWBaseAction> weak = shared_from_this();
        fakeTimer_.start(kFakeDelay, false, [weak] {
            if (auto self = std::static_pointer_cast<MWGetRadioStorysAction>(weak.lock())) self->returnFake();
        });
        return;
    }
    if (service()) return; // one request at a time
    sendService(std::make_shared<MWGetRadioStorysService>(uID_, uCount_, lastID_));
}

void MWGetRadioStorysAction::cancel() {
    fakeTimer_.invalidate();
    MWBaseAction::cancel();
}

void MWGetRadioStorysAction::returnFake() {
    auto keep = shared_from_this();
    auto stories = std::make_shared<Stories>();
    // A resource that is missing or is not an array still ends in a report, with an empty list.
    const auto list = core::PropertyList::read(core::AppFolders::bundleResource(kFakeStoriesResource));
    if (list && list->is_array()) {
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            if (auto story = MWAStory::initWithDictionary(entry)) stories->push_back(std::move(story));
        }
    }
    // Shuffled before the cut, so a limit of 3 on 10 stories picks from all ten. A uCount_ of zero
    // or less keeps the whole list.
    mwradio::shuffle(*stories);
    if (uCount_ > 0 && stories->size() > static_cast<size_t>(uCount_))
        stories->resize(static_cast<size_t>(uCount_));
    reportData(MWActionData(stories));
}

void MWGetRadioStorysAction::receiveData(const MWServiceResponse& response) {
    // Keeps the action alive to the end, even if the receiver drops its last reference during the
    // report.
    auto keep = shared_from_this();
    // Released before anything is reported, so a start() called from the report is not turned away
    // by the one-request check.
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetStoryxsResp>();
    auto stories = std::make_shared<Stories>();
    if (rsp && rsp->vecStorys) {
        const uint32_t ageID = MWDataManager::shareInstance()->allAgeID();
        stories->reserve(rsp->vecStorys->size());
        for (const SStoryx& source : *rsp->vecStorys) {
            auto story = getStoryWithJceStoryX(source);
            if (!story) continue;
            story->setAgeID(ageID);
            stories->push_back(std::move(story));
        }
    }
    reportData(MWActionData(stories));
}
