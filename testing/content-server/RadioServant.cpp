#include "testing/content-server/RadioServant.h"

#include <algorithm>
#include <cmath>

#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Clock.h"
#include "platform/core/Dates.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

constexpr int64_t kRadioDaySeconds = 86400;

SColumn sampleColumn(uint32_t id, int64_t begin, int64_t end, const char* name, const char* info) {
    SColumn column;
    column.uID = id;
    column.uBegin = static_cast<uint32_t>(std::clamp<int64_t>(begin, 0, kRadioDaySeconds));
    column.uEnd = static_cast<uint32_t>(std::clamp<int64_t>(end, 0, kRadioDaySeconds));
    column.strName = name;
    column.strInfo = info;
    column.strCreateDay = "";
    return column;
}

} // namespace

std::vector<SColumn> RadioServant::columnsAround(uint32_t sinceMidnight) {
    const int64_t s = sinceMidnight;
    return {
        sampleColumn(kEndedColumn, s - 7200, s - 3600, "早安故事", "清晨的童话"),
        sampleColumn(kOnAirColumn, s - 1800, s + 1800, "午后儿歌", "一起唱儿歌"),
        sampleColumn(kUpcomingColumn, s + 3600, s + 7200, "晚安故事", "睡前听一听"),
    };
}

RadioServant& RadioServant::shared() {
    static auto* servant = new RadioServant();
    return *servant;
}

void RadioServant::reset() {
    std::lock_guard lock(mutex_);
    answer_ = Answer::Normal;
    columns_.reset();
    radioIDs_.clear();
}

void RadioServant::setAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void RadioServant::setColumns(std::optional<std::vector<SColumn>> columns) {
    std::lock_guard lock(mutex_);
    columns_ = std::move(columns);
}

std::vector<uint32_t> RadioServant::receivedRadioIDs() const {
    std::lock_guard lock(mutex_);
    return radioIDs_;
}

void RadioServant::install(ProtocolDispatch& dispatch) {
    RadioServant& servant = shared();
    servant.reset();
    dispatch.handleWup("story", "getRadioColumn", [&servant](const UniPacket& packet) {
        auto request = packet.getObjectAttr<SRadioColumnReq>("req");
        if (!request || request->sComm.uLC != kStoryClientCode) return WupReply{1, "rsp", nullptr};
        Answer answer;
        std::optional<std::vector<SColumn>> columns;
        {
            std::lock_guard lock(servant.mutex_);
            servant.radioIDs_.push_back(request->uID);
            answer = servant.answer_;
            columns = servant.columns_;
        }
        if (answer == Answer::ErrorCode) return WupReply{5, "rsp", nullptr};

        const core::TimePoint now = core::Clock::current();
        const double midnight = core::startOfDay(now);
        auto rsp = std::make_shared<SRadioColumnRsp>();
        rsp->uNow = static_cast<uint32_t>(std::clamp(std::floor(now), 0.0, 4294967295.0));
        rsp->uStamp = 0;
        if (answer == Answer::Normal) {
            const double since = std::clamp(std::floor(now - midnight), 0.0, 86400.0);
            rsp->vecColumns = columns ? std::move(*columns) : columnsAround(static_cast<uint32_t>(since));
        }
        return WupReply{0, "rsp", rsp};
    });
}

} // namespace content_server
