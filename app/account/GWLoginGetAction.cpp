#include "app/account/GWLoginGetAction.h"

#include "app/account/GWLoginProfileService.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

std::shared_ptr<MWGetActionUserInfo> GWLoginGetAction::profileFromResponse(const core::Json& response,
                                                                           double scale) {
    auto profile = std::make_shared<MWGetActionUserInfo>();
    if (!response.is_object()) return profile;
    auto text = [&response](const char* key) -> std::optional<std::string> {
        auto it = response.find(key);
        if (it == response.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto integer = [&response](const char* key) -> std::optional<int64_t> {
        auto it = response.find(key);
        if (it == response.end() || !it->is_number()) return std::nullopt;
        return core::Numbers::clampTo<int64_t>(*it);
    };
    if (auto figure = text("figure")) profile->figureURL = *figure + (scale > 1.0 ? "174" : "87");
    profile->userName = text("name");
    profile->birthday = integer("birthday").value_or(0);
    profile->gender = integer("gender").value_or(0);
    if (auto district = integer("district")) {
        MWRegion region;
        region.setCode(std::to_string(*district));
        profile->district = std::move(region);
    }
    return profile;
}

void GWLoginGetAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<GWLoginGetService>());
}

void GWLoginGetAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    const core::Json answer =
        response.reply.is_object() ? response.reply.value("response", core::Json()) : core::Json();
    reportData(MWActionData(profileFromResponse(answer, ui::Screen::main().scale())));
}
