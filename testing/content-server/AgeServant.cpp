/*
 * Turns the catalogue's "ages" into age plans and answers them over the packet protocol, with
 * replies that tests can bend. plansOf() builds the plans for both the answers and
 * generatePictures(), and pictureName() gives both the same icon name, so the addresses sent match
 * the files queued for drawing. The request handler copies the steering state under the lock and
 * builds its reply after releasing it.
 */
#include "testing/content-server/AgeServant.h"

#include <cstdio>
#include <filesystem>

#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/LibraryCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

// "3-4" gives 3 to 4; any other name (the all-ages plan's) 0 to 99.
void rangeOfName(const std::string& name, uint32_t& begin, uint32_t& end) {
    unsigned a = 0, b = 0;
    char tail = 0;
    // The %c is there to catch leftovers: "3-4" converts two values and is accepted, "3-4x"
    // converts three and falls through to 0 to 99. A reversed range such as "4-3" falls through as
    // well.
    if (std::sscanf(name.c_str(), "%u-%u%c", &a, &b, &tail) == 2 && a <= b) {
        begin = a;
        end = b;
        return;
    }
    begin = 0;
    end = 99;
}

} // namespace

std::vector<SAgePlan> AgeServant::plansOf(const core::Json& catalogue, const std::string& base) {
    std::vector<SAgePlan> plans;
    // A catalogue without "ages" gives an empty list, not an error.
    for (const auto& age : catalogue.value("ages", core::Json::array())) {
        SAgePlan plan;
        plan.uID = age.value("id", 0u);
        plan.strName = age.value("name", "");
        rangeOfName(plan.strName, plan.uAgeBegin, plan.uAgeEnd);
        // Without a base address the logo stays unset; generatePictures() calls it this way, as it
        // needs just ids and names.
        if (!base.empty()) {
            plan.sLogo = SPFile{};
            plan.sLogo->strUrl = LibraryCatalogue::pictureAddress(base, pictureName(plan.uID));
            plan.sLogo->uVer = 1;
        }
        plans.push_back(plan);
    }
    return plans;
}

std::string AgeServant::pictureName(uint32_t ageID) {
    return "age_" + std::to_string(ageID);
}

// Creates the folders at once but only queues the drawing on the batch. It stops at the first
// folder that cannot be created, and jobs queued before that stay in the batch.
core::Status AgeServant::generatePictures(const std::string& dir, const core::Json& catalogue,
                                          CoverArt::Batch& covers) {
    namespace fs = std::filesystem;
    const fs::path images = fs::path(dir) / "images";
    for (const SAgePlan& plan : plansOf(catalogue)) {
        const std::string name = pictureName(plan.uID);
        const fs::path folder = images / "lib" / name;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return core::Error{"content_server", 1, "cannot create " + folder.string()};
        CoverArt::Job job{(images / (name + ".png")).string(),
                          200,
                          200,
                          plan.uID,
                          plan.strName,
                          CoverArt::Style::Cover,
                          {}};
        // One picture is drawn per age and each size is a further path in the job's copies, inside
        // the folder created above.
        for (const char* size : LibraryCatalogue::kPictureSizes)
            job.copies.push_back((folder / size).string());
        covers.add(std::move(job));
    }
    return core::Status::success();
}

AgeServant& AgeServant::shared() {
    static auto* servant = new AgeServant();
    return *servant;
}

void AgeServant::reset() {
    std::lock_guard lock(mutex_);
    answer_ = Answer::Normal;
    stamp_ = kStamp;
    plans_.reset();
    stamps_.clear();
}

void AgeServant::setAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void AgeServant::setStamp(uint32_t stamp) {
    std::lock_guard lock(mutex_);
    stamp_ = stamp;
}

void AgeServant::setPlans(std::optional<std::vector<SAgePlan>> plans) {
    std::lock_guard lock(mutex_);
    plans_ = std::move(plans);
}

std::vector<uint32_t> AgeServant::receivedStamps() const {
    std::lock_guard lock(mutex_);
    return stamps_;
}

void AgeServant::install(ProtocolDispatch& dispatch, ContentServer& server, const core::Json& catalogue) {
    AgeServant& servant = shared();
    servant.reset();
    ContentServer* host = &server;
    // The handler captures this reduced copy by value, so the caller's catalogue need not outlive
    // the call.
    const core::Json ages{{"ages", catalogue.value("ages", core::Json::array())}};
    dispatch.handleWup("story", "getAgePlans", [&servant, host, ages](const UniPacket& packet) {
        auto comm = packet.getObjectAttr<SComm>("req");
        // A refused request returns before its stamp is recorded, so receivedStamps() does not
        // list it.
        if (!comm || comm->uLC != kStoryClientCode) return WupReply{1, "resp", nullptr};
        Answer answer;
        uint32_t stamp;
        std::optional<std::vector<SAgePlan>> plans;
        {
            // Taking everything in one go gives a reply from one consistent state, even if a test
            // changes the settings meanwhile.
            std::lock_guard lock(servant.mutex_);
            servant.stamps_.push_back(comm->uStamp);
            answer = servant.answer_;
            stamp = servant.stamp_;
            plans = servant.plans_;
        }
        WupReply reply{0, "resp", nullptr};
        switch (answer) {
        case Answer::ErrorCode:
            reply.ret = 5;
            return reply;
        case Answer::Garbage:
            reply.transport = WupReply::Transport::Garbage;
            return reply;
        case Answer::NoAnswer:
            reply.transport = WupReply::Transport::Drop;
            return reply;
        default:
            break;
        }
        // The icons' addresses follow the address the server answers on.
        if (!plans) plans = plansOf(ages, host->baseUrl() + "/");
        auto resp = std::make_shared<SGetAgePlansResp>();
        resp->uStamp = stamp;
        // emplace() makes a list that is present and empty. For NoList neither line applies and
        // the member stays unset, which is a different reply.
        if (answer == Answer::EmptyList) resp->vecAgePlans.emplace();
        if (answer == Answer::Normal) resp->vecAgePlans = std::move(*plans);
        reply.object = resp;
        return reply;
    });
}

} // namespace content_server
