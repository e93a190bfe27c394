#pragma once
// The content server's radio programme: "getRadioColumn" of the story servant. The day's columns are laid
// out around the server's clock (core::Clock::current(), so a test's manual clock moves them) in the
// default time zone: one that has ended, one on air and one still to come, each kept inside the day
// (0...86400 seconds after local midnight), with the server's time as uNow.
//
// A request whose header is not the client's (uLC 141) answers return code 1.
//
// Tests steer the answers through shared() until the dispatch is reset (installing resets it): fail with a
// code, send no columns, or send columns of their own (for overlapping, reversed or missing times). What
// arrived is kept (the radio ids asked for).
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers). The
// state is process-wide: one content server per process steers it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "app/protocol/wire/RadioCourseStructures.h"

namespace content_server {

class ProtocolDispatch;

class RadioServant {
public:
    // The ids of the sample columns.
    static constexpr uint32_t kEndedColumn = 11;
    static constexpr uint32_t kOnAirColumn = 12;
    static constexpr uint32_t kUpcomingColumn = 13;

    enum class Answer {
        Normal,
        ErrorCode, // a decoded reply with return code 5
        NoColumns, // the server time and no list at all
    };

    // Registers "getRadioColumn" on the dispatch and resets the shared state.
    static void install(ProtocolDispatch& dispatch);
    static RadioServant& shared();

    // The sample day for a server whose local time is `sinceMidnight` seconds after midnight: ended
    // (2 h to 1 h before), on air (30 min before to 30 min after) and upcoming (1 h to 2 h after), each
    // clamped to the day.
    static std::vector<SColumn> columnsAround(uint32_t sinceMidnight);

    void reset();
    void setAnswer(Answer answer);
    // Replaces the sample columns in the answers (nothing: back to the sample day).
    void setColumns(std::optional<std::vector<SColumn>> columns);
    // The radio ids of the requests that arrived, in order.
    std::vector<uint32_t> receivedRadioIDs() const;

private:
    mutable std::mutex mutex_;
    Answer answer_ = Answer::Normal;
    std::optional<std::vector<SColumn>> columns_;
    std::vector<uint32_t> radioIDs_;
};

} // namespace content_server
