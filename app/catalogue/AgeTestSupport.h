#pragma once
// Test support for the age plans: the content-server fixture with a fresh catalogue cache, no process-wide
// age action and the time zone pinned; writers of a stored plan list and birthday; a recorder of
// "GetAgeFinishNotification".
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/catalogue/MWGetAgesAction.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/foundation/MWDataManager.h"
#include "app/protocol/transport/TransportTestSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/core/RunLoop.h"
#include "testing/content-server/AgeServant.h"

namespace age_test {

using content_server::AgeServant;

// Every "GetAgeFinishNotification" posted while it lives: null for success, else the error.
class AgeFinishRecorder {
public:
    AgeFinishRecorder() {
        token_ = core::NotificationCenter::defaultCenter().addObserver(
            kGetAgeFinishNotification, [this](const core::Notification& n) {
                const core::Error* error = n.userObjectAs<core::Error>();
                outcomes.push_back(error ? std::optional<core::Error>(*error) : std::nullopt);
                infos.push_back(n.userInfo);
            });
    }
    std::vector<std::optional<core::Error>> outcomes;
    std::vector<core::Json> infos;

private:
    core::ObserverToken token_;
};

inline MWAgeObject plan(uint32_t id, std::string name, uint32_t begin, uint32_t end) {
    MWAgeObject p;
    p.ageID = id;
    p.ageName = std::move(name);
    p.beginAge = begin;
    p.endAge = end;
    return p;
}

inline void storePlans(const std::vector<MWAgeObject>& plans, uint32_t stamp) {
    MWAgePlanDic dic;
    for (const auto& p : plans)
        dic.items.push_back(std::make_shared<MWAgeObject>(p));
    dic.stamp = stamp;
    ASSERT_TRUE(MWTab2CommonMethods::saveAgePlan(dic));
}

inline void storeBirthday(core::TimePoint date) {
    ASSERT_TRUE(core::files::createFolders(core::AppFolders::documents() + "/ageDate"));
    ASSERT_TRUE(core::PropertyList::write(MWTab2CommonMethods::birthdayFilePath(),
                                          core::Json::array({core::PropertyList::makeDate(date)}))
                    .ok());
}

// Local noon of a calendar day in the pinned zone.
inline core::TimePoint day(int year, int month, int dayOfMonth) {
    core::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = dayOfMonth;
    c.hour = 12;
    return core::dateFromComponents(c);
}

class AgeServerTest : public ServerCallTest {
protected:
    void SetUp() override {
        ServerCallTest::SetUp();
        core::files::createFolders(core::AppFolders::preferences()); // settings are saved as they change
        MWTab2CommonMethods::installAsAgeSource();
        MWGetAgesAction::destroyInstance();
        MWDataManager::destroyInstance();
    }
    void TearDown() override {
        MWGetAgesAction::destroyInstance();
        MWDataManager::destroyInstance();
        ServerCallTest::TearDown();
    }

    // Runs the main loop until the process-wide action has ended (bounded).
    static bool waitForAgeAction() {
        return core::RunLoop::main()->runUntil([] { return !MWGetAgesAction::actionIsActive(); },
                                               std::chrono::milliseconds(10000));
    }
    static std::vector<uint32_t> storedIDs() {
        std::vector<uint32_t> ids;
        if (auto stored = MWTab2CommonMethods::getAgePlanDic())
            for (const auto& p : stored->items)
                ids.push_back(p->ageID);
        return ids;
    }

    core::TimeZoneScope zone_{"Asia/Shanghai"};
};

} // namespace age_test
