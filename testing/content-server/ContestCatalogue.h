#pragma once
// The content server's contest sample set, generated from the server's clock so that there is always one
// contest running, one ended and one still to come:
// - contests kRunningContest (began in April 2014, or a day ago if that is earlier, ends in a day, with
//   reference audio: running also for a client whose clock starts in May 2014), kEndedContest (ten to two
//   days ago) and kUpcomingContest (in two to ten days);
// - kEntriesPerContest entries in each (record ids contest * 1000 + 1 ...), with deterministic counters
//   (they repeat every kCounterCycle entries), authors (kAuthors children, ids kFirstAuthor ...) and
//   creation times, and as many comments as the program's comment list has (CommunitySamples); entry
//   audio is a sample story's MP3 of the data folder, served with byte ranges by the file server;
// - baby-show rank classes: kRecommendClass (recordings, type 3), kHotClass (recordings, type 2) and
//   kUserClass (users, type 1, ctype 2);
// - business items: two activities (type 3) and one recommended application (type 2).
// Names and texts are Chinese; every picture address names a picture that generatePictures() draws into
// the data folder ("images/contest/..."), under the server address `base` given to the constructor.
// Pure functions of their arguments; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

class ContestCatalogue {
public:
    static constexpr int32_t kRunningContest = 101;
    static constexpr int32_t kEndedContest = 102;
    static constexpr int32_t kUpcomingContest = 103;
    static constexpr int32_t kEntriesPerContest = 60;
    static constexpr int32_t kCounterCycle = 30;
    static constexpr int32_t kFirstAuthor = 5001;
    static constexpr int32_t kAuthors = 60;
    static constexpr int32_t kRecommendClass = 1;
    static constexpr int32_t kHotClass = 2;
    static constexpr int32_t kUserClass = 3;
    static constexpr uint32_t kStamp = 7;

    // `now`: the server's time (seconds since 1970); `audioUrl`: the address entries play; `base`: the
    // server's address ("http://host:port"), in front of the picture paths.
    ContestCatalogue(double now, std::string audioUrl, std::string base = {});

    // Adds the pictures every address of the catalogue names (contests, entries, authors' avatars, rank
    // classes, business items) to `covers`, as files under `dir`; the authors' photos are the photo walls'
    // pictures (CommunitySamples::generatePictures).
    static core::Status generatePictures(const std::string& dir, CoverArt::Batch& covers);
    // A child's name (authorIndex 0 .. kAuthors - 1).
    static std::string authorName(int32_t authorIndex);

    // The contest objects of the 514 reply, in list order.
    core::Json contests() const;
    // A contest's entries in the order of a wire rank type (1 overall by listens in the contest, 2 hottest
    // by praise in the contest, 3 newest by creation time); empty for an unknown contest.
    std::vector<core::Json> rankedEntries(int32_t contest, int32_t wireType) const;
    // The rank classes (538 items) with their first `childCount` children.
    core::Json rankClasses(size_t childCount) const;
    // A class's items (entries, or users for kUserClass); nothing for an unknown class.
    std::optional<std::vector<core::Json>> classItems(int32_t classID) const;
    // The entries of one author (the my-entries list), newest first.
    std::vector<core::Json> entriesOf(int64_t author) const;
    // The profile of the author with this user id ("age", "district", "figure", "gender", "name", "id",
    // "photos": the pictures of the author's photo wall), or nothing for another id.
    std::optional<core::Json> author(int64_t userID) const;
    // The entry with this record id in any contest, or nothing.
    std::optional<core::Json> entryWithID(int64_t recordID) const;
    // The business items of a type (427).
    core::Json businessItems(int64_t type) const;

    // The page after the item whose "id" is lastID (from the start for 0 or an id not in the list).
    static core::Json page(const std::vector<core::Json>& items, int64_t lastID, int64_t count);

private:
    core::Json entry(int32_t contest, int32_t index) const;
    core::Json user(int32_t authorIndex) const;
    std::string picture(const std::string& name) const;
    double now_;
    std::string audioUrl_;
    std::string base_;
};

} // namespace content_server
