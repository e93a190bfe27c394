// The daily course count of the audio course page: "education.plist" in the story folder holds one entry
// per course whose audio was started on one calendar day, keyed "0", "1", ... in the order of the starts:
// {"utime": start time (seconds since 1970, unsigned 32-bit), "courseid": the course story's id (the
// negated course id) as an unsigned 32-bit number}. The first start of a later day reports how many
// courses the recorded day had and starts the day afresh.
#include "app/courses/MWEducationPlayController.h"

#include <cmath>
#include <string>

#include "app/foundation/MWDateCategories.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"

namespace education_daily_count {

std::string filePath() {
    return MWUtilityClass::fileWithPath(MWEducationPlayController::kEducationFileName);
}

void writeList(const std::string& path, const core::Json& list) {
    if (auto status = core::PropertyList::write(path, list); !status.ok()) {
        LOG_ERROR("MWEducationPlayController",
                  "the daily course count was not saved: " << status.error().message);
    }
}

} // namespace education_daily_count

std::optional<core::Json> MWEducationPlayController::getEducationList() {
    auto list = core::PropertyList::read(education_daily_count::filePath());
    if (!list || !list->is_object()) return std::nullopt;
    return list;
}

void MWEducationPlayController::startAction(int64_t storyID) {
    using education_daily_count::writeList;
    const std::string path = education_daily_count::filePath();
    const double nowSeconds = std::floor(core::Clock::current());
    const auto now = static_cast<uint32_t>(core::Numbers::clampFromDouble<uint32_t>(nowSeconds));
    // The identifier as the file stores it: its low 32 bits, unsigned (course 5 is 4294967291).
    const auto courseid = static_cast<uint32_t>(static_cast<uint64_t>(storyID));

    // An unreadable file counts as an empty day (readForUpdate keeps its bytes aside).
    core::Json list = core::Json::object();
    if (auto stored = core::PropertyList::readForUpdate(path); stored && stored->is_object()) list = *stored;

    const std::string today = MWDateCategories::yearFormatDateTime(nowSeconds);
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        const auto it = list.find(std::to_string(i));
        const core::Json entry = it != list.end() && it->is_object() ? *it : core::Json::object();
        const auto utime =
            entry.contains("utime") ? core::Numbers::to<uint32_t>(entry["utime"]) : std::nullopt;
        // An entry without a readable time belongs to no day of ours: the day starts afresh.
        if (!utime || MWDateCategories::yearFormatDateTime(static_cast<double>(*utime)) != today) {
            MWStatHelper::reportEvent("MWStat_4_4_education_course_play", std::to_string(count));
            core::files::remove(path);
            list = core::Json::object();
            break;
        }
        const auto stored =
            entry.contains("courseid") ? core::Numbers::to<uint32_t>(entry["courseid"]) : std::nullopt;
        if (stored && *stored == courseid) {
            writeList(path, list);
            return;
        }
    }
    list[std::to_string(list.size())] = core::Json{{"utime", now}, {"courseid", courseid}};
    writeList(path, list);
}
