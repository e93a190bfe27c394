#pragma once
// Shared steps of the course requests: the request header and the record conversion.
// Main thread only (reads the settings and the data manager).
#include <cstdint>
#include <memory>

#include "app/courses/MWCourse.h"

struct SComm;
struct SCourse;

namespace mwcourse {

// A fresh SComm: uLC 141, uDevice = settings "gwretstat", uStamp 0, uAgeplanID = all ages.
std::shared_ptr<SComm> makeCourseComm(uint32_t lastID, uint32_t count, int32_t ePic);

struct ConvertOptions {
    bool specialist = true; // copy the six specialist fields and the audio type
    bool stamp = false;     // copy uStamp into courseStamp (course list only)
};

// A new record from one SCourse: the plain fields, the stories that convert (server order), and what the
// options ask for. Absent optional fields give empty values; a course without a type is a video course.
std::shared_ptr<MWCourse> convertCourse(const SCourse& source, ConvertOptions options);

} // namespace mwcourse
