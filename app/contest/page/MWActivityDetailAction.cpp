/*
 * Fetches the details of one activity and turns the reply into MWActivityDetailData. Both actions
 * follow the same path: start sends a service unless one is still out, and receiveData releases
 * it, lets onError deal with failures and otherwise reports the parsed "response" dictionary. The
 * second action also sends a type and the screen size, and has a business record built from the
 * same reply. Sending and receiving both belong on the main thread.
 */
#include "app/contest/page/MWActivityDetailAction.h"

#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

namespace {
using ActivityDetailD = MWDictionaryActionData;

// The cast keeps the low 32 bits, so a value of -1 from the server becomes 4294967295 instead of
// being rejected.
uint32_t activityDetailUnsigned(const core::Json& dict, const char* key) {
    return static_cast<uint32_t>(ActivityDetailD::integerForKey(dict, key));
}
} // namespace

std::shared_ptr<MWActivityDetailData> MWActivityDetailData::fromResponse(const core::Json& reply,
                                                                         bool withBusinessData) {
    static const core::Json kNothing = core::Json::object();
    // Anything but an object is read as an empty one, so callers get default values, never a null
    // result.
    const core::Json& response = reply.is_object() ? reply : kNothing;
    auto data = std::make_shared<MWActivityDetailData>();
    data->activityId = activityDetailUnsigned(response, "id");
    data->content = ActivityDetailD::stringForKey(response, "content").value_or("");
    if (const core::Json* links = ActivityDetailD::arrayForKey(response, "urllist")) {
        for (const auto& link : *links) {
            // A skipped entry adds to neither list. urlList and urlTypes must grow together,
            // because a link and its type are matched by index.
            if (!link.is_object()) continue;
            MWActivityUrlData item;
            item.urlText = ActivityDetailD::stringForKey(link, "urltext").value_or("");
            item.url = ActivityDetailD::stringForKey(link, "url").value_or("");
            data->urlList.push_back(std::move(item));
            data->urlTypes.push_back(activityDetailUnsigned(link, "type"));
        }
    }
    if (withBusinessData) {
        auto record = std::make_shared<MWBusinessData>();
        record->ID = static_cast<int32_t>(ActivityDetailD::integerForKey(response, "id"));
        // Unlike content above, these texts get no "" fallback, so a missing key keeps whatever
        // stringForKey returns for it.
        record->title = ActivityDetailD::stringForKey(response, "title");
        record->picUrl = ActivityDetailD::stringForKey(response, "img");
        record->runUrl = ActivityDetailD::stringForKey(response, "cmd");
        record->desc = ActivityDetailD::stringForKey(response, "desc");
        record->beginTime = ActivityDetailD::doubleForKey(response, "btime");
        record->endTime = ActivityDetailD::doubleForKey(response, "etime");
        record->hot = static_cast<int32_t>(ActivityDetailD::integerForKey(response, "hot"));
        record->businessType = 3;
        data->businessData = std::move(record);
    }
    return data;
}

core::Json MWOneActivityWholeDetailService::postObject() {
    const auto& screen = ui::Screen::main();
    // Points become device pixels with the fraction cut off: 667 points at scale 2 give 1334.
    const auto pixels = [&](double points) { return static_cast<uint32_t>(points * screen.scale()); };
    return core::Json{{"id", activityId_},
                      {"type", type_},
                      {"height", pixels(screen.bounds().height())},
                      {"width", pixels(screen.bounds().width())}};
}

void MWActivityDetailAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWActivityDetailService>(activityId_));
}

void MWActivityDetailAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Releasing the service or reporting the data may drop the last outside reference, so this one
    // keeps the action alive until the method returns.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    const core::Json* body = ActivityDetailD::dictionaryForKey(response.reply, "response");
    // A reply without "response" is still reported, with empty content and no links.
    reportData(MWActionData(MWActivityDetailData::fromResponse(body ? *body : core::Json::object(), false)));
}

void MWOneActivityWholeDetailAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWOneActivityWholeDetailService>(activityId_, type_));
}

void MWOneActivityWholeDetailAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // Released before the error check, so that start can send again after a failure as well.
    releaseService();
    if (onError(response)) return;
    const core::Json* body = ActivityDetailD::dictionaryForKey(response.reply, "response");
    reportData(MWActionData(MWActivityDetailData::fromResponse(body ? *body : core::Json::object(), true)));
}
