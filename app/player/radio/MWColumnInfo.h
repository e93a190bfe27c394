#pragma once
// MWColumnInfo: one programme ("column") of the live radio's day schedule. Plain value object; the schedule
// (MWRadioColumManager) hands out shared pointers to it and replaces the whole list on each answer, so a
// column once handed out never changes.
//
// Times: beginTime and endTime are seconds after the start of the server's day as the server sent them;
// begin and end are the same instants in seconds since 1970 (the day's start plus the offset), kept in
// 32-bit unsigned arithmetic as the schedule compares them.
#include <cstdint>
#include <string>

class MWColumnInfo {
public:
    uint32_t columnID() const { return columnID_; }
    void setColumnID(uint32_t v) { columnID_ = v; }
    uint32_t begin() const { return begin_; }
    void setBegin(uint32_t v) { begin_ = v; }
    uint32_t end() const { return end_; }
    void setEnd(uint32_t v) { end_ = v; }
    const std::string& columnName() const { return columnName_; }
    void setColumnName(std::string v) { columnName_ = std::move(v); }
    const std::string& columnInfo() const { return columnInfo_; }
    void setColumnInfo(std::string v) { columnInfo_ = std::move(v); }
    const std::string& columnPicURL() const { return columnPicURL_; }
    void setColumnPicURL(std::string v) { columnPicURL_ = std::move(v); }
    uint32_t beginTime() const { return beginTime_; }
    void setBeginTime(uint32_t v) { beginTime_ = v; }
    uint32_t endTime() const { return endTime_; }
    void setEndTime(uint32_t v) { endTime_ = v; }

private:
    uint32_t columnID_ = 0;
    uint32_t begin_ = 0;
    uint32_t end_ = 0;
    std::string columnName_;
    std::string columnInfo_;
    std::string columnPicURL_;
    uint32_t beginTime_ = 0;
    uint32_t endTime_ = 0;
};
