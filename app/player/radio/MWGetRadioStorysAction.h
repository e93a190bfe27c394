#pragma once
// The stories of one story-list radio ("getRadioStorys" of the story servant).
//
//     auto action = std::make_shared<MWGetRadioStorysAction>(radioID, 50, 0);
//     action->setActionDelegate(radio);
//     action->start();
//
// The answer is MWActionData holding std::shared_ptr<std::vector<std::shared_ptr<MWAStory>>>: the radio's
// stories in the server's order, each with the current age plan (MWDataManager::allAgeID()). Nothing is
// cached. A failure reports onAction(action, error).
//
// Threads: main thread only. Create with std::make_shared; the owner keeps the action while it is busy.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "platform/core/Timer.h"

// "getRadioStorys": SGetStoryxsReq {uID = the radio id, sComm (uLastID = lastID, uCount 99, ePic 0)}; reply
// "resp". The count given here is kept but not sent: the server is always asked for 99.
class MWGetRadioStorysService : public MWWupBaseService {
public:
    MWGetRadioStorysService(int32_t listID, int32_t uCount, int32_t lastID)
        : listID_(listID), uCount_(uCount), lastID_(lastID) {}
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getRadioStorys"; }
    std::string wupResponseClass() const override { return "SGetStoryxsResp"; }
    std::string wupRespond() const override { return "resp"; }
    int32_t listID() const { return listID_; }
    int32_t uCount() const { return uCount_; }
    int32_t lastID() const { return lastID_; }

private:
    int32_t listID_;
    int32_t uCount_;
    int32_t lastID_;
};

class MWGetRadioStorysAction : public MWBaseAction {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;

    MWGetRadioStorysAction(int32_t listID, int32_t uCount, int32_t lastID)
        : uID_(listID), uCount_(uCount), lastID_(lastID) {}

    // Sends the request unless one is pending; with fake set, answers from the bundle 1 second later
    // instead (returnFake) and sends nothing.
    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    void cancel() override;

    int32_t uID() const { return uID_; }
    int32_t uCount() const { return uCount_; }
    int32_t lastID() const { return lastID_; }
    // A demonstration radio: the stories of the bundle's "story.plist" instead of the server's.
    bool fake() const { return fake_; }
    void setFake(bool fake) { fake_ = fake; }
    // The demonstration answer: the bundle's story list, shuffled, at most uCount stories (all of them when
    // uCount is not positive). A missing or unreadable file answers an empty list.
    void returnFake();

    static constexpr const char* kFakeStoriesResource = "story.plist";
    static constexpr double kFakeDelay = 1.0;

private:
    int32_t uID_;
    int32_t uCount_;
    int32_t lastID_;
    bool fake_ = false;
    core::Timer fakeTimer_;
};
