// MWUtilityClass, prompts family: the review, parenting-share and eye-care counters.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/Dates.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"

namespace {

// Decides when to ask for a store review, when to offer sharing and when the daily video limit is
// reached, from small records kept in the settings. Each counting method takes promptsLock(),
// reads the whole record, changes a copy and writes it back; the checkIsNeed methods only read.
// Counting goes by calendar day, so repeated calls on one day add nothing, except for
// eyeCarePlayCount(), which counts each permitted start. Counting comes before checking, and
// setShowReviewEnable(false) or setShowShare(false) ends a prompt until its record is cleared.
constexpr const char* kReviewKey = "reviewInAppStore";
constexpr const char* kShareKey = "UDKEY_PARENTING_CONTINUOUS_USED";
constexpr const char* kEyeCareLimit = "eyeCareUserSetCount";
constexpr const char* kEyeCareCount = "eyeCarePlayCount";
constexpr const char* kEyeCareDate = "eyeCareRecordDate";
// 7 x 86400 seconds, compared with the difference between two time points.
constexpr double kSevenDays = 604800.0;

// One lock for every read-modify-write of these records: a counter never loses a concurrent change.
std::recursive_mutex& promptsLock() {
    static std::recursive_mutex m;
    return m;
}

// Callers write keys into the result, so a null or any other stored value that is no object is
// replaced by an empty object first.
core::Json objectOrEmpty(core::Json v) {
    return v.is_object() ? v : core::Json::object();
}

std::optional<core::TimePoint> dateIn(const core::Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) {
        return std::nullopt;
    }
    return core::PropertyList::dateValue(record[key]);
}

// Reads leniently: a missing key, a text or a number that cannot be converted counts as 0, and
// true counts as 1. boolIn() relies on this, so a flag may be stored as a boolean or as a number.
int64_t intIn(const core::Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) {
        return 0;
    }
    const auto& v = record[key];
    if (v.is_number()) {
        return core::Numbers::clampTo<int64_t>(v).value_or(0);
    }
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    return 0;
}

bool boolIn(const core::Json& record, const char* key) {
    return intIn(record, key) != 0;
}

core::Json nowDate() {
    return core::PropertyList::makeDate(core::Clock::current());
}

bool isToday(std::optional<core::TimePoint> date) {
    return MWUtilityClass::isSameDate(date, core::Clock::current());
}

} // namespace

// A missing date equals nothing, not even another missing date. Because calendar days are
// compared, 23:59 and 00:01 two minutes later are different days.
bool MWUtilityClass::isSameDate(std::optional<core::TimePoint> a, std::optional<core::TimePoint> b) {
    if (!a || !b) {
        return false;
    }
    auto ca = core::dateComponents(*a);
    auto cb = core::dateComponents(*b);
    return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

bool MWUtilityClass::checkDateIsValid() {
    std::lock_guard lock(promptsLock());
    // Any day other than today qualifies, including a later one left behind when the clock is set
    // back.
    auto last = dateIn(MWUserDefaults::reviewInfo(), "lastUseDate");
    // A missing date counts as today: nothing to add.
    return last && !isToday(last);
}

bool MWUtilityClass::checkIsNeedToShowReview() {
    auto info = MWUserDefaults::reviewInfo();
    return !boolIn(info, "hasReviewAlready") && intIn(info, "appUseCount") > 3;
}

void MWUtilityClass::showReviewLogic() {
    {
        std::lock_guard lock(promptsLock());
        auto info = objectOrEmpty(MWUserDefaults::reviewInfo());
        if (boolIn(info, "hasReviewAlready")) {
            return;
        }
        // A missing or cleared record has count 0, so the first call writes all starting values
        // and today already counts as day 1.
        if (intIn(info, "appUseCount") < 1) {
            info["lastUseDate"] = nowDate();
            info["appUseCount"] = 1;
            info["parentalUseCount"] = 0;
            info["reviewLaterCount"] = 0;
            info["hasReviewAlready"] = false;
            MWUserDefaults::setReviewInfo(info);
        } else if (checkDateIsValid()) {
            info["appUseCount"] = intIn(info, "appUseCount") + 1;
            info["lastUseDate"] = nowDate();
            MWUserDefaults::setReviewInfo(info);
        }
    }
    // Posted outside the lock: observers may read or change the record.
    if (checkIsNeedToShowReview()) {
        core::NotificationCenter::defaultCenter().post("showReviewAlert");
    }
}

void MWUtilityClass::showReviewLogicInParental() {
    std::lock_guard lock(promptsLock());
    auto info = objectOrEmpty(MWUserDefaults::reviewInfo());
    if (boolIn(info, "hasReviewAlready")) {
        return;
    }
    // Unlike checkDateIsValid(), a missing date counts as a new day here, so the first visit is
    // counted.
    if (!isToday(dateIn(info, "lastUseParentalDate"))) {
        info["parentalUseCount"] = intIn(info, "parentalUseCount") + 1;
        info["lastUseParentalDate"] = nowDate();
    }
    MWUserDefaults::setReviewInfo(info);
}

bool MWUtilityClass::checkIsNeedToShowReviewInParental() {
    auto info = MWUserDefaults::reviewInfo();
    if (boolIn(info, "hasReviewAlready")) {
        return false;
    }
    int64_t later = intIn(info, "reviewLaterCount");
    // Each postponement raises the bar by two days: 0 gives 2, 1 gives 4 and 4 gives 10, where it
    // stays. As the count must exceed it, the first prompt needs a third day and the one after a
    // single postponement a fifth.
    int64_t threshold = later > 4 ? 10 : 2 + 2 * later;
    return intIn(info, "parentalUseCount") > threshold;
}

void MWUtilityClass::setShowReviewEnable(bool enable) {
    std::lock_guard lock(promptsLock());
    if (enable) {
        // An empty record: the setter ignores null, so store an empty dictionary.
        MWUserDefaults::setReviewInfo(core::Json::object());
        return;
    }
    auto info = objectOrEmpty(MWUserDefaults::reviewInfo());
    info["hasReviewAlready"] = true;
    MWUserDefaults::setReviewInfo(info);
}

void MWUtilityClass::resetReviewInfo() {
    std::lock_guard lock(promptsLock());
    auto info = objectOrEmpty(MWUserDefaults::reviewInfo());
    // Both dates become today, so another call today adds nothing. With appUseCount back at 1,
    // three more days of use bring it to the 4 that checkIsNeedToShowReview() needs.
    info["lastUseDate"] = nowDate();
    info["lastUseParentalDate"] = nowDate();
    info["appUseCount"] = 1;
    info["parentalUseCount"] = 0;
    info["reviewLaterCount"] = std::min<int64_t>(intIn(info, "reviewLaterCount") + 1, 4);
    MWUserDefaults::setReviewInfo(info);
}

bool MWUtilityClass::checkIsBelowSevenDays(core::TimePoint a, core::TimePoint b) {
    // The order of the two dates does not matter. Exactly 604800 seconds apart is no longer below
    // seven days.
    return std::trunc(std::fabs(a - b)) < kSevenDays;
}

int MWUtilityClass::caculateUseCountsWithDates(const std::vector<core::TimePoint>& dates) {
    if (dates.size() < 3) {
        return 0;
    }
    // Days 1, 5 and 9 at the same hour give 2, since 1 and 9 are eight days apart. Only 3 means
    // that all three dates fit within seven days.
    return int(checkIsBelowSevenDays(dates[0], dates[1])) + int(checkIsBelowSevenDays(dates[0], dates[2])) +
           int(checkIsBelowSevenDays(dates[1], dates[2]));
}

void MWUtilityClass::filterEarliestDate(core::Json& state) {
    std::vector<core::TimePoint> dates;
    for (const char* key : {"firstDate", "secondDate", "thirdDate"}) {
        if (auto d = dateIn(state, key)) {
            dates.push_back(*d);
        }
    }
    // Sorting makes the result independent of which key held which date. Days 1, 5 and 9 become 5,
    // 9 and now; with fewer than three dates the state is left as it was.
    std::sort(dates.begin(), dates.end());
    if (dates.size() < 3) {
        return;
    }
    state["firstDate"] = core::PropertyList::makeDate(dates[1]);
    state["secondDate"] = core::PropertyList::makeDate(dates[2]);
    state["thirdDate"] = nowDate();
}

void MWUtilityClass::setValidPlayForParentingDic() {
    std::lock_guard lock(promptsLock());
    auto state = objectOrEmpty(MWUserDefaults::parentingContinuousUsed());
    // A count of 3 freezes the record, so later plays cannot move the dates before the share
    // prompt has been shown.
    if (boolIn(state, "hasShow") || intIn(state, "Count") == 3) {
        return;
    }
    auto store = [&] { MWUserDefaults::setParentingContinuousUsedWithDic(state); };
    auto first = dateIn(state, "firstDate");
    if (!first) {
        state["firstDate"] = nowDate();
        state["hasShow"] = false;
        return store();
    }
    // A slot dated today ends the call, so one day can never fill two slots.
    if (isToday(first)) {
        return store();
    }
    auto second = dateIn(state, "secondDate");
    if (!second) {
        state["secondDate"] = nowDate();
        return store();
    }
    if (isToday(second)) {
        return store();
    }
    auto third = dateIn(state, "thirdDate");
    if (!third) {
        state["thirdDate"] = nowDate();
    } else if (!isToday(third)) {
        filterEarliestDate(state);
    }
    std::vector<core::TimePoint> dates;
    for (const char* key : {"firstDate", "secondDate", "thirdDate"}) {
        if (auto d = dateIn(state, key)) {
            dates.push_back(*d);
        }
    }
    state["Count"] = caculateUseCountsWithDates(dates);
    store();
}

bool MWUtilityClass::checkIsNeedToShowShare() {
    auto state = MWUserDefaults::parentingContinuousUsed();
    // The prompt waits until the third date is no longer today, so it is not due on the very day
    // the count reached 3.
    return intIn(state, "Count") > 2 && !boolIn(state, "hasShow") && !isToday(dateIn(state, "thirdDate"));
}

void MWUtilityClass::setShowShare(bool show) {
    std::lock_guard lock(promptsLock());
    if (show) {
        MWUserDefaults::setParentingContinuousUsedWithDic(core::Json::object());
        return;
    }
    auto state = objectOrEmpty(MWUserDefaults::parentingContinuousUsed());
    state["hasShow"] = true;
    MWUserDefaults::setParentingContinuousUsedWithDic(state);
}

bool MWUtilityClass::eyeCarePlayCount() {
    std::lock_guard lock(promptsLock());
    auto defaults = core::UserDefaults::standard();
    if (!defaults->has(kEyeCareLimit)) {
        return false; // no limit chosen (the start-up stores -1 when absent)
    }
    int64_t limit = defaults->integer(kEyeCareLimit);
    if (limit == -1) {
        return false;
    }
    // With a limit of 3, the first start of a day stores 1, the next two raise it to 3, and the
    // fourth returns true without being counted. A stored date other than today starts the count
    // again at 1.
    if (isToday(core::PropertyList::dateValue(defaults->object(kEyeCareDate)))) {
        int64_t count = defaults->integer(kEyeCareCount);
        if (count >= limit) {
            return true;
        }
        (void)defaults->setInteger(kEyeCareCount, count + 1);
        return false;
    }
    (void)defaults->setInteger(kEyeCareCount, 1);
    (void)defaults->set(kEyeCareDate, nowDate());
    return false;
}

void MWUtilityClass::showEyeCareAlert() {
    auto alert = std::make_shared<ui::AlertView>("", "今天播放视频个数已到，休息一下明天再看吧！",
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, "知道了");
    alert->show();
}
