#pragma once
// Shared steps of the course requests: the request header, the record conversion and the lists kept in
// the data manager's dictionaries.
// Main thread only (reads the settings and the data manager).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"
#include "app/protocol/transport/MWCourse.h"

class MWListInfo;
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

// The list kept under the decimal `id` when a start may answer with it at once, without a request: it
// has entries and the screen shows none yet (`visibleLen` 0). Null otherwise.
std::shared_ptr<MWListInfo> reusableList(MWCacheDictionary& cache, int64_t id, int64_t visibleLen);
// The list a reply's records go into: the one kept under `key`, or a new empty one stored there when
// none is kept or `replace` asks for it.
std::shared_ptr<MWListInfo> listToFill(MWCacheDictionary& cache, const std::string& key, bool replace);
// Appends the records to the list's entries, in order.
void appendCourses(MWListInfo& info, const std::vector<std::shared_ptr<MWCourse>>& courses);

} // namespace mwcourse
