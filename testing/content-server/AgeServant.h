#pragma once
// The content server's age plans: "getAgePlans" of the story servant, answered from the catalogue's
// "ages" (ids and names as SampleData writes them; the year range is read from a name such as "3-4", and
// "all ages" is 0 to 99). Each plan carries an icon: the sized picture "images/lib/age_<id>/<size>" that
// generatePictures() draws (the age chooser shows it beside the plan's name). The answer carries the list's
// stamp (kStamp unless a test sets another), and a request whose stamp is that same non-zero stamp still gets
// the full list: the client decides what an equal stamp means.
//
// A request whose header is not the client's (uLC 141) answers return code 1.
//
// Tests steer the answers through shared() until the dispatch is reset (installing resets it): fail with
// a code, answer bytes that are no packet, drop the connection, send an empty list or none at all, or send
// a list of their own. What arrived is kept (the stamps sent).
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers). The
// state is process-wide: one content server per process steers it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/LibraryStructures.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

class AgeServant {
public:
    static constexpr uint32_t kStamp = 20140601;

    enum class Answer {
        Normal,
        ErrorCode, // a decoded reply with return code 5
        Garbage,   // HTTP 200 with bytes that are no packet
        NoAnswer,  // the connection drops before any reply
        EmptyList, // the stamp and an empty list
        NoList,    // the stamp and no list at all
    };

    // Registers "getAgePlans" on the dispatch and resets the shared state.
    static void install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue);
    static AgeServant& shared();

    // The plans of the catalogue's "ages", in catalogue order; with a base address ("http://host:port/")
    // each plan has its icon under that base.
    static std::vector<SAgePlan> plansOf(const core::Json& catalogue, const std::string& base = {});
    // The icon's picture name of a plan: "age_<id>".
    static std::string pictureName(uint32_t ageID);
    // Queues the icon of every age of the catalogue (with its sized copies) on the batch.
    static core::Status generatePictures(const std::string& dir, const core::Json& catalogue,
                                         CoverArt::Batch& covers);

    void reset();
    void setAnswer(Answer answer);
    void setStamp(uint32_t stamp);
    // Replaces the catalogue's plans in the answers (nothing: back to the catalogue's).
    void setPlans(std::optional<std::vector<SAgePlan>> plans);
    // The stamps of the requests that arrived, in order.
    std::vector<uint32_t> receivedStamps() const;

private:
    mutable std::mutex mutex_;
    Answer answer_ = Answer::Normal;
    uint32_t stamp_ = kStamp;
    std::optional<std::vector<SAgePlan>> plans_;
    std::vector<uint32_t> stamps_;
};

} // namespace content_server
