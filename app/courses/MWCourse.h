#pragma once
// MWCourse: one course of the course pages, as the players read it. So far only the fields the player
// facade's course video entry reads; the courses subsystem completes it.
// Thread contract: a plain value; confine each object to one thread.
#include <cstdint>
#include <optional>
#include <string>

class MWCourse {
public:
    int64_t courseID() const { return courseID_; }
    void setCourseID(int64_t v) { courseID_ = v; }
    const std::optional<std::string>& strName() const { return strName_; }
    void setStrName(std::optional<std::string> v) { strName_ = std::move(v); }
    // The course's media address.
    const std::optional<std::string>& strAudio() const { return strAudio_; }
    void setStrAudio(std::optional<std::string> v) { strAudio_ = std::move(v); }
    // The course has no video.
    bool isAudio() const { return isAudio_; }
    void setIsAudio(bool v) { isAudio_ = v; }

private:
    int64_t courseID_ = 0;
    std::optional<std::string> strName_;
    std::optional<std::string> strAudio_;
    bool isAudio_ = false;
};
