#pragma once
// MWCourse: one course, as the course requests make it and every course screen, page, the video player
// and the record sharer read it.
//
// Records are shared, not copied: the course caches of MWDataManager, the list screens and the course
// pages hold the same object (std::shared_ptr<MWCourse>), so a change made by one of them (detail text
// filled, play count raised, "new" badge cleared) is seen by all while the cache entry lives.
//
// Strings are absent (std::nullopt) when the server sent nothing; readers that show them use value_or("").
// courseArray() is shared by reference: the stories are the same objects everywhere.
//
// Thread contract: main thread only (the actions fill records there and every reader runs there).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MWAStory;

class MWCourse {
public:
    // Course id: key of the "new" record ("%d_education") and label of the course statistics.
    int64_t courseID() const { return courseID_; }
    void setCourseID(int64_t v) { courseID_ = v; }
    // Course title.
    const std::optional<std::string>& strName() const { return strName_; }
    void setStrName(std::optional<std::string> v) { strName_ = std::move(v); }
    // Short introduction.
    const std::optional<std::string>& strIntro() const { return strIntro_; }
    void setStrIntro(std::optional<std::string> v) { strIntro_ = std::move(v); }
    // Detail text; the detail request fills it when it is absent or empty.
    const std::optional<std::string>& strInfo() const { return strInfo_; }
    void setStrInfo(std::optional<std::string> v) { strInfo_ = std::move(v); }
    // Picture address shown in lists.
    const std::optional<std::string>& strIcon() const { return strIcon_; }
    void setStrIcon(std::optional<std::string> v) { strIcon_ = std::move(v); }
    // Picture address of the course page and of shares.
    const std::optional<std::string>& strPic() const { return strPic_; }
    void setStrPic(std::optional<std::string> v) { strPic_ = std::move(v); }
    // The course's media address: the audio of an audio course, the video of a video course.
    const std::optional<std::string>& strAudio() const { return strAudio_; }
    void setStrAudio(std::optional<std::string> v) { strAudio_ = std::move(v); }
    // Duration in seconds.
    int64_t uSeconds() const { return uSeconds_; }
    void setUSeconds(int64_t v) { uSeconds_ = v; }
    // Play count; the course pages add 1 after a counted play.
    int64_t uPlays() const { return uPlays_; }
    void setUPlays(int64_t v) { uPlays_ = v; }
    // Start of an announced next lesson, seconds since 1970; 0 elsewhere.
    int64_t uStart() const { return uStart_; }
    void setUStart(int64_t v) { uStart_ = v; }
    // Web page of the course, for sharing.
    const std::optional<std::string>& strShareUrl() const { return strShareUrl_; }
    void setStrShareUrl(std::optional<std::string> v) { strShareUrl_ = std::move(v); }
    // The stories that belong to the course, in the server's order.
    std::vector<std::shared_ptr<MWAStory>>& courseArray() { return courseArray_; }
    const std::vector<std::shared_ptr<MWAStory>>& courseArray() const { return courseArray_; }
    void setCourseArray(std::vector<std::shared_ptr<MWAStory>> v) { courseArray_ = std::move(v); }

    // The specialist (teacher or other expert) who gives the course.
    int64_t speciaID() const { return speciaID_; }
    void setSpeciaID(int64_t v) { speciaID_ = v; }
    const std::optional<std::string>& speciaName() const { return speciaName_; }
    void setSpeciaName(std::optional<std::string> v) { speciaName_ = std::move(v); }
    // Portrait address, as received.
    const std::optional<std::string>& speciaIcon() const { return speciaIcon_; }
    void setSpeciaIcon(std::optional<std::string> v) { speciaIcon_ = std::move(v); }
    // Address of the specialist's web page.
    const std::optional<std::string>& speciaPage() const { return speciaPage_; }
    void setSpeciaPage(std::optional<std::string> v) { speciaPage_ = std::move(v); }
    int64_t speciaStamp() const { return speciaStamp_; }
    void setSpeciaStamp(int64_t v) { speciaStamp_ = v; }
    const std::optional<std::string>& speciaIntro() const { return speciaIntro_; }
    void setSpeciaIntro(std::optional<std::string> v) { speciaIntro_ = std::move(v); }

    // Update stamp of the course (course list only): decides the "new" badge.
    int64_t courseStamp() const { return courseStamp_; }
    void setCourseStamp(int64_t v) { courseStamp_ = v; }
    // Lesson number of a past lesson in a specialist list; 0 elsewhere.
    int32_t courseIndex() const { return courseIndex_; }
    void setCourseIndex(int32_t v) { courseIndex_ = v; }
    // First (current) lesson of its list.
    bool isCurrent() const { return isCurrent_; }
    void setIsCurrent(bool v) { isCurrent_ = v; }
    // Announces the next lesson; not yet playable.
    bool isNext() const { return isNext_; }
    void setIsNext(bool v) { isNext_ = v; }
    // The course list shows its "new" badge.
    bool isNew() const { return isNew_; }
    void setIsNew(bool v) { isNew_ = v; }
    // An audio course (server type 1); any other type, or none, is a video course.
    bool isAudio() const { return isAudio_; }
    void setIsAudio(bool v) { isAudio_ = v; }

private:
    int64_t courseID_ = 0;
    std::optional<std::string> strName_, strIntro_, strInfo_, strIcon_, strPic_, strAudio_, strShareUrl_;
    int64_t uSeconds_ = 0, uPlays_ = 0, uStart_ = 0;
    std::vector<std::shared_ptr<MWAStory>> courseArray_;
    int64_t speciaID_ = 0;
    std::optional<std::string> speciaName_, speciaIcon_, speciaPage_, speciaIntro_;
    int64_t speciaStamp_ = 0;
    int64_t courseStamp_ = 0;
    int32_t courseIndex_ = 0;
    bool isCurrent_ = false, isNext_ = false, isNew_ = false, isAudio_ = false;
};
