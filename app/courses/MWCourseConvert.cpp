/*
 * Holds the steps the course requests share: building the common request part, turning wire
 * courses into app objects, and finding or filling the kept lists. A request can first look for a
 * reusable list; when an answer arrives, its courses are converted and appended to the list that
 * listToFill returns.
 */
#include "app/courses/MWCourseConvert.h"

#include <utility>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/transport/MWBaseAction.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"

namespace mwcourse {

std::shared_ptr<SComm> makeCourseComm(uint32_t lastID, uint32_t count, int32_t ePic) {
    auto comm = std::make_shared<SComm>();
    comm->uLC = kStoryClientCode;
    // The device id is a 32-bit number on the wire; the settings hold what the servant gave.
    comm->uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    comm->uStamp = 0;
    comm->uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    comm->uLastID = lastID;
    comm->uCount = count;
    comm->ePic = ePic;
    return comm;
}

std::shared_ptr<MWCourse> convertCourse(const SCourse& source, ConvertOptions options) {
    auto course = std::make_shared<MWCourse>();
    course->setCourseID(source.uID);
    course->setStrName(source.strName);
    course->setStrIntro(source.strIntro);
    course->setStrInfo(source.strInfo);
    course->setStrIcon(source.strIcon);
    course->setStrPic(source.strPic);
    course->setStrAudio(source.strAudio);
    course->setUSeconds(source.uSeconds);
    course->setUPlays(source.uPlays);
    course->setStrShareUrl(source.strShareUrl);
    course->setIsNext(false);
    if (source.vecStorys) {
        for (const SStoryx& storyx : *source.vecStorys) {
            // A story that converts to null is left out, so the array holds no null entries.
            if (auto story = MWBaseAction::getStoryWithJceStoryX(storyx)) {
                course->courseArray().push_back(std::move(story));
            }
        }
    }
    // Without this option the specialist fields and the audio flag keep their defaults, such as a
    // specialist ID of 0.
    if (options.specialist) {
        if (source.sSpecialist) {
            const SSpecialist& s = *source.sSpecialist;
            course->setSpeciaID(s.uID);
            course->setSpeciaName(s.strName);
            course->setSpeciaIcon(s.sIcon.strUrl);
            course->setSpeciaPage(s.strPage);
            course->setSpeciaStamp(s.uStamp);
            course->setSpeciaIntro(s.strIntro);
        }
        // Outside the check above on purpose of order: the type belongs to the course and is read
        // even when no specialist came with it.
        course->setIsAudio(source.eType == 1);
    }
    if (options.stamp) {
        course->setCourseStamp(source.uStamp);
    }
    return course;
}

std::shared_ptr<MWListInfo> reusableList(MWCacheDictionary& cache, int64_t id, int64_t visibleLen) {
    auto info = MWListInfo::keptIn(cache, MWDataManager::key(id));
    // Null means the caller has no list to show at once: none is kept, it is empty, or courses are
    // already visible and more or newer ones are wanted.
    return info && !info->result().empty() && visibleLen == 0 ? info : nullptr;
}

std::shared_ptr<MWListInfo> listToFill(MWCacheDictionary& cache, const std::string& key, bool replace) {
    auto info = MWListInfo::keptIn(cache, key);
    if (!info || replace) {
        // Replacing puts a new object in the cache, so holders of the old list keep its old
        // content. Without replace the kept object is returned, and a next page extends it for all
        // holders.
        info = std::make_shared<MWListInfo>();
        cache[key] = MWCacheValue(info);
    }
    return info;
}

// Adds the shared pointers in order and does not look for duplicates, so a repeated full answer
// needs a replaced list.
void appendCourses(MWListInfo& info, const std::vector<std::shared_ptr<MWCourse>>& courses) {
    for (const auto& course : courses) {
        info.editableResult().push_back(MWCacheValue(course));
    }
}

} // namespace mwcourse
