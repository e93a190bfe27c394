#pragma once
// The two persistent "new" marks of the courses.
//
// - The per-course badge record in the story folder's "bookFile.plist": key "%d_education" (course id),
//   value {"plistBookUpdateTime": course stamp as decimal text, "plistBookShowNew": bool}. The file also
//   holds records of other features; only "_education" records are read or changed here and the file is
//   written back whole, atomically.
// - The per-specialist next-lesson flag in the settings store: "educationhasnew%d" (specialist id),
//   1 when that specialist's last list announced a next lesson, 0 otherwise; absent until a list
//   arrives.
//
// A missing or unreadable "bookFile.plist" reads as an empty dictionary, so the first list after it marks
// its courses new and writes a fresh file with their records (the badge can then be cleared for good).
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"

class MWCourse;

class MWCourseMarks {
public:
    static std::string newMarkKey(int64_t courseID);        // "%d_education"
    static std::string nextLessonFlagKey(int64_t speciaID); // "educationhasnew%d"

    // Sets isNew of every course from its record and its courseStamp, records courses never seen or whose
    // stamp changed, and writes the file (also for an empty list). A course seen before with a changed
    // stamp is not new; one never seen is new until clearNewMark().
    static void markCourses(const std::vector<std::shared_ptr<MWCourse>>& courses);
    // Clears the course's badge in memory and in its record; a course without a record leaves the file
    // as it is.
    static void clearNewMark(MWCourse& course);
    // The dictionary of "bookFile.plist"; an empty object when the file is missing or unreadable.
    static core::Json readBookFile();

    // The specialist's next-lesson flag (0 when absent).
    static int64_t nextLessonFlag(int64_t speciaID);
    static void setNextLessonFlag(int64_t speciaID, int64_t value);
};
