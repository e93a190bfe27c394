#include "testing/content-server/AgeServant.h"

#include <cstdio>

#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

// "3-4" gives 3 to 4; any other name (the all-ages plan's) 0 to 99.
void rangeOfName(const std::string& name, uint32_t& begin, uint32_t& end) {
    unsigned a = 0, b = 0;
    char tail = 0;
    if (std::sscanf(name.c_str(), "%u-%u%c", &a, &b, &tail) == 2 && a <= b) {
        begin = a;
        end = b;
        return;
    }
    begin = 0;
    end = 99;
}

} // namespace

std::vector<SAgePlan> AgeServant::plansOf(const core::Json& catalogue) {
    std::vector<SAgePlan> plans;
    for (const auto& age : catalogue.value("ages", core::Json::array())) {
        SAgePlan plan;
        plan.uID = age.value("id", 0u);
        plan.strName = age.value("name", "");
        rangeOfName(plan.strName, plan.uAgeBegin, plan.uAgeEnd);
        plans.push_back(plan);
    }
    return plans;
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

void AgeServant::install(ProtocolDispatch& dispatch, const core::Json& catalogue) {
    AgeServant& servant = shared();
    servant.reset();
    const std::vector<SAgePlan> catalogued = plansOf(catalogue);
    dispatch.handleWup("story", "getAgePlans", [&servant, catalogued](const UniPacket& packet) {
        auto comm = packet.getObjectAttr<SComm>("req");
        if (!comm || comm->uLC != kStoryClientCode) return WupReply{1, "resp", nullptr};
        Answer answer;
        uint32_t stamp;
        std::vector<SAgePlan> plans;
        {
            std::lock_guard lock(servant.mutex_);
            servant.stamps_.push_back(comm->uStamp);
            answer = servant.answer_;
            stamp = servant.stamp_;
            plans = servant.plans_.value_or(catalogued);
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
        auto resp = std::make_shared<SGetAgePlansResp>();
        resp->uStamp = stamp;
        if (answer == Answer::EmptyList) resp->vecAgePlans.emplace();
        if (answer == Answer::Normal) resp->vecAgePlans = std::move(plans);
        reply.object = resp;
        return reply;
    });
}

} // namespace content_server
