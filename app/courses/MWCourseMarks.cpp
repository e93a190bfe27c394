/*
 * Decides which courses carry a "new" badge by comparing each course's stamp with the text
 * remembered for it, in a dictionary that is loaded, edited and saved within one call. Nothing is
 * cached between calls, so markCourses() and clearNewMark() each start from what the other last
 * wrote. The next-lesson flags go straight to the settings and do not touch that dictionary.
 */
#include "app/courses/MWCourseMarks.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWCourse.h"

namespace {
constexpr const char* kCourseBookFileName = "bookFile";
constexpr const char* kCourseBookUpdateTimeKey = "plistBookUpdateTime";
constexpr const char* kCourseBookShowNewKey = "plistBookShowNew";
} // namespace

std::string MWCourseMarks::newMarkKey(int64_t courseID) {
    return std::to_string(courseID) + "_education";
}

std::string MWCourseMarks::nextLessonFlagKey(int64_t speciaID) {
    return "educationhasnew" + std::to_string(speciaID);
}

core::Json MWCourseMarks::readBookFile() {
    return MWUtilityClass::readPlistFileWithPath(kCourseBookFileName, 0).value_or(core::Json::object());
}

void MWCourseMarks::markCourses(const std::vector<std::shared_ptr<MWCourse>>& courses) {
    core::Json book = readBookFile();
    for (const auto& course : courses) {
        const std::string key = newMarkKey(course->courseID());
        const std::string stamp = std::to_string(course->courseStamp());
        // An entry of the wrong type counts as no record and is replaced below. Both pointers
        // reach into book, so they are used up before book[key] is assigned.
        const core::Json* record = book.contains(key) && book[key].is_object() ? &book[key] : nullptr;
        const core::Json* time = record && record->contains(kCourseBookUpdateTimeKey)
                                     ? &(*record)[kCourseBookUpdateTimeKey]
                                     : nullptr;
        // With "1700" stored and stamp 1700 the saved flag is kept, so a cleared badge stays
        // cleared; with "1600" stored the record is rewritten and the badge goes off.
        if (time && time->is_string() && time->get<std::string>() == stamp) {
            const auto showNew = record->find(kCourseBookShowNewKey);
            course->setIsNew(showNew != record->end() && showNew->is_boolean() && showNew->get<bool>());
            continue;
        }
        const bool isNew = time == nullptr; // never seen before; a changed stamp is not news
        // A course listed twice with one stamp meets this fresh record the second time and gets
        // the same answer.
        book[key] = core::Json{{kCourseBookUpdateTimeKey, stamp}, {kCourseBookShowNewKey, isNew}};
        course->setIsNew(isNew);
    }
    MWUtilityClass::writeDataToPlistFile(book, kCourseBookFileName);
}

void MWCourseMarks::clearNewMark(MWCourse& course) {
    course.setIsNew(false);
    core::Json book = readBookFile();
    const std::string key = newMarkKey(course.courseID());
    if (!book.contains(key) || !book[key].is_object()) {
        return;
    }
    book[key][kCourseBookShowNewKey] = false;
    MWUtilityClass::writeDataToPlistFile(book, kCourseBookFileName);
}

int64_t MWCourseMarks::nextLessonFlag(int64_t speciaID) {
    return MWUserDefaults::integerForKey(nextLessonFlagKey(speciaID));
}

void MWCourseMarks::setNextLessonFlag(int64_t speciaID, int64_t value) {
    MWUserDefaults::setInteger(value, nextLessonFlagKey(speciaID));
}
