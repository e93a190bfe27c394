#pragma once
// MWMatchData: one voice contest, as the contest list (command 514) announces it, shared by every contest
// screen, chooser and the contest cache. MWAccompanyData is the element type of its accompaniments (no
// answer fills them). Plain values; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/transport/MWBusinessData.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"

class MWAccompanyData {
public:
    std::optional<std::string> lrc;
    std::optional<std::string> accompany;
    int32_t storyid = 0;
    std::optional<std::string> audio;
};

class MWMatchData : public MWBusinessData {
public:
    bool hasHot = false; // the contest has reference audio
    std::optional<std::string> audioInfoUrl;
    std::vector<std::shared_ptr<MWAccompanyData>> accompanies;
    int32_t activityId = 0;
    int32_t audioLength = 0; // seconds
    std::optional<std::string> introduce;
    std::optional<std::vector<std::string>> titles; // nothing when the answer had no "title" array
    std::optional<std::string> waterMark;

    // beginTime <= now <= endTime, both ends included (now in seconds since 1970).
    bool isRunningAt(double now) const { return beginTime <= now && now <= endTime; }
    bool isRunning() const { return isRunningAt(core::Clock::current()); }

    // A contest object of a 514 reply; nothing when its "id" is missing, not a number, or not positive.
    static std::shared_ptr<MWMatchData> fromItem(const core::Json& item);
    // The running contests of a list, in list order (the open contests that choosers offer).
    static std::vector<std::shared_ptr<MWMatchData>>
    runningMatches(const std::vector<std::shared_ptr<MWMatchData>>& matches, double now);
};
