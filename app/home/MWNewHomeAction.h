#pragma once
// MWNewHomeAction: the home page request ("getHomePage" of the story servant) and what its answer writes:
// the stored entry list (MWTab1AndTab2DBHelper::saveHomeData), the entries' new marks in
// "bookFile.plist" and the settings' switch list "ConfigureSwitchList".
//
//   auto action = std::make_shared<MWNewHomeAction>();
//   action->setActionDelegate(screen);
//   action->start();   // answers later with an MWListInfo of MWHomeData, switched-off entries left out
//
// Only the accepted entry types (kAcceptedTypes) reach the list, the store and the switch list; the mark
// record is written for every entry of the answer. A failed answer changes nothing stored.
//
// The request needs the age plans: without a stored "ageInfo.plist" holding plans it waits for
// "GetAgeFinishNotification" (starting the age-plan request through ageRequestStarter() when that is set
// and the request is not running), and a notification carrying "kError" is a failed answer.
//
// shouldRequest() is the re-request rule the home screen applies on every appearance.
//
// Thread contract: main thread only; the store write runs on the serial work queue and is not awaited.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWServiceFamilies.h"
#include "platform/core/Json.h"

class MWHomeData;
class MWListInfo;
struct SHomePage;

// "getHomePage": a bare SComm (uLC 141, uDevice "gwretstat", uStamp 0, ePic 0); reply "resp".
class MWNewHomeService : public MWWupBaseService {
public:
    std::shared_ptr<JceObject> getJceObj() override;
    std::string wupFunction() const override { return "getHomePage"; }
    std::string wupResponseClass() const override { return "SGetHomePageResp"; }
};

class MWNewHomeAction : public MWBaseAction {
public:
    // Posted by the age-plan request when it has ended.
    static constexpr const char* kAgeFinishNotification = "GetAgeFinishNotification";

    // Entry types the client accepts (1 newest, 2 ranks, 3 radio, 5 system browser, 6 in-app web page,
    // 7 activity zone, 8 newest, 9 collections, 10 courses, 11 recommended apps).
    static const std::vector<std::string>& kAcceptedTypes();

    void start() override;
    void receiveData(const MWServiceResponse& response) override;
    // The age plans are there (or failed): a notification's "kError" is a failed answer.
    void getAgeFinish(const core::Notification& notification);

    // YES when `array` is an array holding a string equal to `str` (which must be a string).
    static bool isExist(const core::Json& array, const core::Json& str);
    // Rewrites "ConfigureSwitchList" from the accepted entries.
    static void saveConfigureSwitchList(const std::vector<std::shared_ptr<MWHomeData>>& entries);
    // One entry of the answer as the client keeps it; `book` is "bookFile.plist", whose record for the
    // entry is made or refreshed here.
    static std::shared_ptr<MWHomeData> homeData(const SHomePage& page, core::Json& book, int64_t launchTime);

    // The re-request rule for a shown, non-empty stored list of the given save time (seconds since 1970):
    // older than "next_clear_catch" seconds, or "ForceUpdateHomeData4600" set. Clears the force flag when
    // it answers YES. An empty stored list always needs the request (the caller shows its waiting view).
    static bool shouldRequest(const MWListInfo& stored);

    // Starts the age-plan request when none is running (set at start-up by the age plans' owner).
    static std::function<void()>& ageRequestStarter();

private:
    void sendHomeService();
    bool waitingForAges_ = false;
};
