#include "app/account/GWLoginAction.h"

#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

GWLoginInfo GWLoginInfo::fromResponse(const core::Json& response, int64_t mode) {
    GWLoginInfo info;
    info.mode = mode;
    if (!response.is_object()) return info;
    auto text = [&response](const char* key) -> std::optional<std::string> {
        auto it = response.find(key);
        if (it == response.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    info.expiry = text("expiry");
    info.openID = text("openid");
    info.ticket = text("ticket");
    if (auto it = response.find("user"); it != response.end()) {
        if (it->is_string()) {
            info.user = it->get<std::string>();
        } else if (auto number = core::Numbers::toInt64(*it)) {
            info.user = std::to_string(*number);
        }
    }
    return info;
}

core::Json GWLoginService::postObject() {
    core::Json request{{"loginmode", mode_}, {"tel", ""}, {"email", ""}, {"passwd", ""}};
    if (code_) request["code"] = *code_;
    return request;
}

void GWLoginAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<GWLoginService>(mode_, code_));
}

void GWLoginAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    const core::Json answer =
        response.reply.is_object() ? response.reply.value("response", core::Json()) : core::Json();
    reportData(MWActionData(std::make_shared<GWLoginInfo>(GWLoginInfo::fromResponse(answer, mode_))));
}
