#pragma once
// The content server's radios, as the story servant answers them:
// - "getRadios": type 2 is the live radio's record (kLiveRadioID) with its stream address (the endless MP3
//   stream of LiveRadioStream unless a test sets another), type 1 the story-list radios (kFirstListRadioID
//   on), paged after the last id held;
// - "getRadioStorys": a story-list radio's stories (audio stories of the library); an unknown radio has none;
// - "getRadioClients": the listener count (reply attribute "rsp", a number);
// - "getRadioColumn": the live radio's programme. The day's columns are laid
// out around the server's clock (core::Clock::current(), so a test's manual clock moves them) in the
// default time zone: one that has ended, one on air and one still to come, each kept inside the day
// (0...86400 seconds after local midnight), and programme columns around them for the rest of the day
// (daySchedule), with the server's time as uNow.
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
#include <string>
#include <vector>

#include "app/protocol/wire/RadioCourseStructures.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

class ProtocolDispatch;
class ContentServer;

class RadioServant {
public:
    // The ids of the sample columns.
    static constexpr uint32_t kEndedColumn = 11;
    static constexpr uint32_t kOnAirColumn = 12;
    static constexpr uint32_t kUpcomingColumn = 13;

    static constexpr uint32_t kLiveRadioID = 900;
    static constexpr uint32_t kFirstListRadioID = 901;
    static constexpr uint32_t kListRadioCount = 4;
    // The story-list radio whose stamp is later than any launch stamp a test sets (it shows "new").
    static constexpr uint32_t kFreshRadioID = 902;
    static constexpr uint32_t kFreshRadioStamp = 2000000000;
    static constexpr uint32_t kRadioStamp = 1000;
    static constexpr int64_t kDefaultListeners = 123456;

    enum class Answer {
        Normal,
        ErrorCode, // a decoded reply with return code 5
        NoColumns, // the server time and no list at all
    };

    // Registers the radio calls on the dispatch and the live stream on the server; resets the shared state.
    // `catalogue`: the sample catalogue, whose spoken stories the story-list radios play.
    static void install(ProtocolDispatch& dispatch, ContentServer& server,
                        const core::Json& catalogue = core::Json::object());
    static RadioServant& shared();

    // The sample day for a server whose local time is `sinceMidnight` seconds after midnight: ended
    // (2 h to 1 h before), on air (30 min before to 30 min after) and upcoming (1 h to 2 h after), each
    // clamped to the day.
    static std::vector<SColumn> columnsAround(uint32_t sinceMidnight);
    // The whole sample day that getRadioColumn answers: columnsAround() with the rest of the day (before,
    // between and after them) filled by programme columns of at most two hours (ids from
    // kFirstFillerColumn), in time order, so that a column is on air at any time of the day.
    static std::vector<SColumn> daySchedule(uint32_t sinceMidnight);
    static constexpr uint32_t kFirstFillerColumn = 21;
    // More filler columns than a day can hold (twelve slots, three of them cut in two by the fixed ones).
    static constexpr uint32_t kMaxFillerColumns = 20;

    // Adds the radios' logos (images/radio_<id>.png) to `covers`, as files under `dir`.
    static core::Status generatePictures(const std::string& dir, CoverArt::Batch& covers);

    void reset();
    void setAnswer(Answer answer);
    // Replaces the sample columns in the answers (nothing: back to the sample day).
    void setColumns(std::optional<std::vector<SColumn>> columns);
    // The radio ids of the requests that arrived, in order.
    std::vector<uint32_t> receivedRadioIDs() const;

    // The live radio's stream address (nothing: the server's own live stream).
    void setLiveAddress(std::optional<std::string> url);
    // The next `times` radio stories requests answer return code 5.
    void failStories(int times);
    // The listener count answered; a negative one makes the request fail (return code 5).
    void setListeners(int64_t count);
    // How many requests of each call arrived.
    int radioListRequests() const;
    int storiesRequests() const;
    int listenerRequests() const;

private:
    mutable std::mutex mutex_;
    Answer answer_ = Answer::Normal;
    std::optional<std::vector<SColumn>> columns_;
    std::vector<uint32_t> radioIDs_;
    std::optional<std::string> liveAddress_;
    int failStories_ = 0;
    int64_t listeners_ = kDefaultListeners;
    int radioListRequests_ = 0;
    int storiesRequests_ = 0;
    int listenerRequests_ = 0;
};

} // namespace content_server
