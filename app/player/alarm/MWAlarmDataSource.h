#pragma once
// MWAlarmDataSource: fixed tables of sleep-timer choices, texts and values per mode (0 timing in seconds,
// 1 counting in stories). Nothing in the app uses it today; the setting panel keeps its own tables.
//
// Thread contract: any thread (constant tables).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MWAlarmDataSource {
public:
    MWAlarmDataSource() = delete;

    // The choice texts of the mode; empty for another mode.
    static const std::vector<std::string>& textsOnMode(int32_t mode);
    // The choice values of the mode (seconds or stories); empty for another mode.
    static const std::vector<uint32_t>& valuesOnMode(int32_t mode);
    // The number of choices of the mode: the smaller of its two tables; 0 for another mode.
    static size_t countOnMode(int32_t mode);
};
