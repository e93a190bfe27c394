// Age plans: the stored form of a plan and of the plan list, the current-age rule on the manual clock,
// and the age-plan action against the content server (stamps, bad replies keeping what is stored).
#include <gtest/gtest.h>

#include "app/catalogue/AgeTestSupport.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Numbers.h"

#include <filesystem>

namespace age_test {
namespace {

// Takes the age plans from their stored file up to the network action. The early cases write a
// list with storePlans and read it back through MWTab2CommonMethods. The later ones prepare the
// servant, start MWGetAgesAction and run the main loop in waitForAgeAction, then compare the file,
// the plans in MWDataManager and the outcomes an AgeFinishRecorder collected. A recorder has to
// exist before start, because it hears only what is posted while it lives. The fixture destroys
// the action and the data manager around each case, so plans left in memory cannot answer for the
// next one.
class AgePlansTest : public AgeServerTest {};

TEST_F(AgePlansTest, DictionaryFormKeepsEveryValueAndReadsDamageAsZero) {
    // Both ids and the picture version lie above the signed 32-bit maximum of 2147483647, so the
    // stored form holds them as negative numbers: 4000000000 becomes -294967296. Reading has to
    // turn that back into the unsigned value; treating a negative number as damage would lose the
    // plan's id.
    MWAgeObject big = plan(4000000000u, "三岁", 3, 4000000001u);
    big.iconURL = "http://pic/1";
    big.picVersion = 4000000002u;
    big.isSelected = true;
    const core::Json dic = big.toDic();
    // Six entries are the id, name, two ages, icon and picture version. isSelected is set above so
    // that storing it would show up here as a seventh.
    EXPECT_EQ(dic.size(), 6u);
    EXPECT_TRUE(dic.contains("MWendAge")) << "the end age key is spelled with a lower-case e";
    EXPECT_EQ(dic["MWAgeID"], static_cast<int32_t>(4000000000u)) << "written as a signed number";
    auto back = MWAgeObject::getObjectWithDic(dic);
    EXPECT_EQ(back->ageID, big.ageID);
    EXPECT_EQ(back->endAge, big.endAge);
    EXPECT_EQ(back->picVersion, big.picVersion);
    EXPECT_EQ(back->ageName, "三岁");
    EXPECT_EQ(back->iconURL, "http://pic/1");
    EXPECT_FALSE(back->isSelected) << "the mark is never stored";

    // The inputs cover an empty dictionary, values of the wrong type, a number too large for 32
    // bits and an array in place of a dictionary. The text "7" is not parsed into 7. Each input
    // still gives an object, so a caller meets zero and an empty name rather than a null plan.
    for (const core::Json& damaged : {core::Json::object(), core::Json{{"MWAgeID", "7"}, {"MWAgeName", 3}},
                                      core::Json{{"MWAgeID", 1e300}}, core::Json::array()}) {
        auto p = MWAgeObject::getObjectWithDic(damaged);
        EXPECT_EQ(p->ageID, 0u) << damaged.dump();
        EXPECT_EQ(p->ageName, "") << damaged.dump();
    }
}

TEST_F(AgePlansTest, PlanFileRoundTripsAndNamesPlans) {
    // A missing file gives no list at all, which differs from the damaged file below, where a list
    // still comes back with whatever could be read.
    EXPECT_FALSE(MWTab2CommonMethods::getAgePlanDic()) << "no file yet";
    EXPECT_EQ(MWTab2CommonMethods::ageTitleForAgeID(1), "");
    storePlans({plan(1, "0-2", 0, 2), plan(2, "3-4", 3, 4)}, 77);
    auto stored = MWTab2CommonMethods::getAgePlanDic();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stamp, 77u);
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(MWTab2CommonMethods::ageTitleForAgeID(2), "3-4");
    EXPECT_EQ(MWTab2CommonMethods::ageTitleForAgeID(3), "");

    // A damaged file: entries that are no dictionaries are skipped, a bad stamp reads as 0.
    ASSERT_TRUE(
        core::PropertyList::write(MWTab2CommonMethods::agePlanFilePath(),
                                  core::Json{{"items", {"x", plan(5, "n", 1, 2).toDic()}}, {"stamp", "soon"}})
            .ok());
    // One bad entry costs only itself: "x" is dropped and plan 5 survives. The unreadable stamp
    // becomes 0, the value that never counts as unchanged, so a later good reply replaces this
    // list.
    stored = MWTab2CommonMethods::getAgePlanDic();
    ASSERT_TRUE(stored);
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(stored->stamp, 0u);
}

TEST_F(AgePlansTest, BirthdayGivesTheFirstPlanHoldingTheCalendarYears) {
    // Ages are counted from this clock, so the expected plans hold only while it stands in 2014.
    clock_.set(day(2014, 6, 15));
    storePlans(
        {plan(99, "all", 0, 99), plan(10, "0-3", 0, 3), plan(11, "3-6", 3, 6), plan(12, "7-12", 7, 12)}, 1);
    struct Case {
        core::TimePoint birthday;
        uint32_t plan;
        const char* why;
    };
    // Years are the clock's year less the birth year, whatever the month: 31 December 2011 gives
    // 2014 - 2011 = 3, although the third birthday is still ahead. Both ends of a plan's range
    // count, so 3 fits 0-3 and 3-6, and the earlier one is taken. Plan 99 is stored first and
    // spans 0 to 99, so it has to be passed over during the search and used only when nothing else
    // fits; otherwise it would win nearly every row.
    const Case cases[] = {
        {day(2014, 1, 1), 10, "born this year: years 0 is the 0-3 plan, not all ages"},
        {day(2011, 12, 31), 10, "years 3: the first plan in file order wins"},
        {day(2010, 1, 1), 11, "years 4"},
        {day(2013, 12, 31), 10, "December births count 1 from the next 1 January"},
        {day(2005, 6, 1), 12, "years 9"},
        {day(2008, 6, 1), 11, "years 6: the top of 3-6"},
        {day(1990, 6, 1), 99, "years 24: no plan but all ages"},
        {day(2015, 2, 1), 99, "a birthday ahead: years negative matches nothing"},
    };
    for (const Case& c : cases) {
        // The lookup takes whole unsigned seconds while the clock's time is a floating value. A
        // date that does not convert stops the test here instead of being looked up as some other
        // day.
        auto seconds = core::Numbers::fromDouble<uint32_t>(c.birthday);
        ASSERT_TRUE(seconds);
        EXPECT_EQ(MWTab2CommonMethods::getAgeIDWithBirthday(*seconds), c.plan) << c.why;
    }
    // The same birthday gave plan 10 in the table, so the 99 below comes from the missing file and
    // not from the date.
    std::filesystem::remove(MWTab2CommonMethods::agePlanFilePath());
    EXPECT_EQ(MWTab2CommonMethods::getAgeIDWithBirthday(static_cast<uint32_t>(day(2014, 1, 1))), 99u)
        << "no plans stored";
}

TEST_F(AgePlansTest, CurrentAgeIsTheChoiceElseTheBirthdayElseAllAges) {
    clock_.set(day(2014, 6, 15));
    storePlans({plan(1, "0-2", 0, 2), plan(2, "3-4", 3, 4)}, 1);
    EXPECT_EQ(MWTab2CommonMethods::getCurrentAgeID(), 99u) << "no choice, no birthday";
    // Born in 2011 and read in 2014 makes 3 years, which falls in the 3-4 plan.
    storeBirthday(day(2011, 3, 1));
    EXPECT_EQ(MWTab2CommonMethods::getCurrentAgeID(), 2u) << "the birthday's plan";
    // No stored plan has the id 5, so this also shows that a choice is returned without being
    // checked against the list.
    MWUserDefaults::setUserAgeID(5);
    EXPECT_EQ(MWTab2CommonMethods::getCurrentAgeID(), 5u) << "the explicit choice wins";

    // MWDataManager asks once and keeps the answer until told a new one.
    MWUserDefaults::setUserAgeID(0);
    // A choice of 0 counts as none, so the first question here falls through to the birthday and
    // gets 2.
    auto cache = MWDataManager::shareInstance();
    EXPECT_EQ(cache->getCurrentAgeID(), 2u);
    // Born in 2013 makes 1 year, which worked out afresh would be plan 1. Getting 2 again proves
    // that the stored birthday was not read a second time.
    storeBirthday(day(2013, 3, 1));
    EXPECT_EQ(cache->getCurrentAgeID(), 2u) << "cached";
    // Setting the age on the manager also writes it through to the user defaults, where it becomes
    // the explicit choice.
    cache->setGetCurrentAgeID(1);
    EXPECT_EQ(MWUserDefaults::userAgeID(), 1);
    EXPECT_EQ(cache->allAgeID(), 99u);
}

TEST_F(AgePlansTest, FirstLaunchStoresTheServersPlansAndAnnouncesThem) {
    AgeFinishRecorder finished;
    // The choice has to be in place before the reply arrives, since the plans are marked against
    // the current age. Plan 2 is the second entry of the servant's list, hence index 1 in the
    // checks on the marks.
    MWUserDefaults::setUserAgeID(2);
    MWGetAgesAction::instance()->start();
    EXPECT_TRUE(MWGetAgesAction::actionIsActive());
    ASSERT_TRUE(waitForAgeAction());
    ASSERT_EQ(finished.outcomes.size(), 1u);
    EXPECT_FALSE(finished.outcomes[0]);
    EXPECT_TRUE(finished.infos[0].is_null());
    EXPECT_EQ(AgeServant::shared().receivedStamps(), (std::vector<uint32_t>{0})) << "no file: stamp 0";

    auto stored = MWTab2CommonMethods::getAgePlanDic();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stamp, AgeServant::kStamp);
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{1, 2, 3, 99}));
    EXPECT_EQ(stored->items[1]->beginAge, 3u);
    EXPECT_EQ(stored->items[1]->endAge, 4u);
    auto plans = MWGetAgesAction::cachedPlans();
    ASSERT_EQ(plans.size(), 4u);
    EXPECT_TRUE(plans[1]->isSelected) << "the current plan is marked";
    EXPECT_FALSE(plans[0]->isSelected);

    // Plans in memory: the next start answers from them without a request.
    MWGetAgesAction::instance()->start();
    EXPECT_FALSE(MWGetAgesAction::actionIsActive()) << "answered at once, and ended";
    EXPECT_EQ(AgeServant::shared().receivedStamps().size(), 1u);
}

TEST_F(AgePlansTest, EqualStampLeavesEverythingButZeroStampReplaces) {
    // Plan 7 is not in the servant's own list of 1, 2, 3 and 99, so the stored ids tell at once
    // whether the file was replaced.
    storePlans({plan(7, "old", 0, 2)}, AgeServant::kStamp);
    AgeFinishRecorder finished;
    MWGetAgesAction::instance()->start();
    ASSERT_TRUE(waitForAgeAction());
    EXPECT_EQ(AgeServant::shared().receivedStamps(), (std::vector<uint32_t>{AgeServant::kStamp}));
    EXPECT_TRUE(finished.outcomes.empty()) << "unchanged: nothing posted";
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{7}));
    // An unchanged answer does not fill the memory either. That is why the next start below sends
    // a request instead of answering from plans already held.
    EXPECT_TRUE(MWDataManager::shareInstance()->agePlans().empty());

    // Stamp 0 never counts as unchanged, even against a stored 0.
    storePlans({plan(7, "old", 0, 2)}, 0);
    AgeServant::shared().setStamp(0);
    MWGetAgesAction::instance()->start();
    ASSERT_TRUE(waitForAgeAction());
    // The recorder has listened since before the first start, so this single outcome belongs to
    // the second one.
    ASSERT_EQ(finished.outcomes.size(), 1u);
    EXPECT_FALSE(finished.outcomes[0]);
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{1, 2, 3, 99}));
}

TEST_F(AgePlansTest, BadRepliesKeepTheStoredPlansAndEndTheAction) {
    struct Case {
        AgeServant::Answer answer;
        const char* domain;
        const char* name;
    };
    // The domain tells where the answer failed. The first three cases bring no usable reply and
    // carry the service's domain; in the last two the call itself works but holds no plans, which
    // is the age plans' own error with code 1.
    const Case cases[] = {
        {AgeServant::Answer::ErrorCode, kMWServiceErrorDomain, "return code"},
        {AgeServant::Answer::Garbage, kMWServiceErrorDomain, "no packet"},
        {AgeServant::Answer::NoAnswer, kMWServiceErrorDomain, "dropped"},
        {AgeServant::Answer::EmptyList, kAgePlanErrorDomain, "empty list"},
        {AgeServant::Answer::NoList, kAgePlanErrorDomain, "no list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storePlans({plan(7, "kept", 0, 2)}, 3);
        // Plans in memory would be answered without a request, and the bad reply would never be
        // asked for. Each pass therefore starts with a new manager.
        MWDataManager::destroyInstance();
        AgeServant::shared().setAnswer(c.answer);
        AgeFinishRecorder finished;
        MWGetAgesAction::instance()->start();
        ASSERT_TRUE(waitForAgeAction());
        ASSERT_EQ(finished.outcomes.size(), 1u);
        ASSERT_TRUE(finished.outcomes[0]);
        EXPECT_EQ(finished.outcomes[0]->domain, c.domain);
        EXPECT_TRUE(finished.infos[0].contains("kError"));
        if (std::string(c.domain) == kAgePlanErrorDomain) {
            EXPECT_EQ(finished.outcomes[0]->code, 1);
        }
        EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{7}));
        // The stamp has to stay with the plans it came with. If it moved on while plan 7 stayed,
        // the next request could be answered as unchanged and the old list would remain.
        EXPECT_EQ(MWTab2CommonMethods::getAgePlanDic()->stamp, 3u);
        EXPECT_TRUE(MWDataManager::shareInstance()->agePlans().empty());
    }
}

TEST_F(AgePlansTest, ReplyOfAnotherShapeKeepsTheStoredPlans) {
    // A reply whose record is not the plan list (its second field is a number, not a list of plans).
    protocol().handleWup("story", "getAgePlans", [](const UniPacket&) {
        auto other = std::make_shared<SComm>();
        other->uLC = 9;
        other->uDevice = 3;
        return content_server::WupReply{0, "resp", other};
    });
    storePlans({plan(7, "kept", 0, 2)}, 3);
    AgeFinishRecorder finished;
    MWGetAgesAction::instance()->start();
    ASSERT_TRUE(waitForAgeAction());
    ASSERT_EQ(finished.outcomes.size(), 1u);
    // A reply that arrives whole but holds another record still ends as an error, so neither the
    // file nor the memory takes anything from it.
    EXPECT_TRUE(finished.outcomes[0]);
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{7}));
    EXPECT_TRUE(MWDataManager::shareInstance()->agePlans().empty());
}

TEST_F(AgePlansTest, PlansWithoutTheChosenAgeKeepTheChoice) {
    MWUserDefaults::setUserAgeID(42);
    SAgePlan only;
    only.uID = 1;
    only.strName = "0-2";
    only.uAgeEnd = 2;
    AgeServant::shared().setPlans(std::vector<SAgePlan>{only});
    MWGetAgesAction::instance()->start();
    ASSERT_TRUE(waitForAgeAction());
    EXPECT_EQ(storedIDs(), (std::vector<uint32_t>{1}));
    // The only plan has id 1 and the choice is 42, so no plan is marked; the first one is not
    // picked in its place. The choice survives, though no title can be found for it.
    EXPECT_FALSE(MWGetAgesAction::cachedPlans()[0]->isSelected);
    EXPECT_EQ(MWUserDefaults::userAgeID(), 42) << "an unknown age stays the user's choice";
    EXPECT_EQ(MWTab2CommonMethods::ageTitleForAgeID(42), "");
}

} // namespace
} // namespace age_test
