#include "app/contest/MWActivityRecordActions.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

namespace {

using D = MWDictionaryActionData;

uint32_t counter(const core::Json& dict, const char* key) {
    const int64_t value = D::integerForKey(dict, key);
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
}

int64_t userNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}

// The "ret" of a plain success reply, 0 when it has none.
std::shared_ptr<int64_t> returnCode(const core::Json& reply) {
    return std::make_shared<int64_t>(reply.is_object() ? D::integerForKey(reply, "ret") : 0);
}

} // namespace

MWActivityRecordData MWActivityRecordData::fromResponse(const core::Json& response) {
    MWActivityRecordData data;
    if (!response.is_object()) return data;
    data.recordID = counter(response, "id");
    data.praiseNum = counter(response, "praise");
    data.listenNum = counter(response, "count");
    data.state = counter(response, "state");
    data.gamePraiseNum = counter(response, "gpraise");
    data.gameListenNum = counter(response, "gcount");
    data.shareNum = counter(response, "sharecount");
    data.commentNum = counter(response, "comment_count");
    return data;
}

core::Json MWReportBaseService::requestHeader() {
    core::Json header = MWMCBaseService::requestHeader();
    header["definition"] = MWNewMCBaseService::definitionForScale(ui::Screen::main().scale());
    header["device"] = MWUtilityClass::cfUUIDfromKeyChain();
    header["api_version"] = 3;
    header["user"] = userNumber(MWAccountCommonMethod::tencentGarrowUser());
    header["openid"] = MWAccountCommonMethod::tencentOpenID().value_or("");
    header["ticket"] = MWAccountCommonMethod::tencentAccessToken().value_or("");
    return header;
}

// --- 511 ------------------------------------------------------------------------------------------------

void MWARGetInfoAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!service()) sendService(std::make_shared<MWARGetInfoService>(id_));
}

void MWARGetInfoAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        reportError(*response.kError);
        return;
    }
    std::shared_ptr<MWActivityRecordData> data;
    try {
        const core::Json* body = D::dictionaryForKey(response.reply, "response");
        if (!body) throw std::runtime_error("no response object");
        data = std::make_shared<MWActivityRecordData>(MWActivityRecordData::fromResponse(*body));
    } catch (const std::exception&) {
        reportError(MWServiceError(-5));
        return;
    }
    reportData(MWActionData(data));
}

// --- 509 and 510 ----------------------------------------------------------------------------------------

void MWARPraiseAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!service()) sendService(std::make_shared<MWARPraiseService>(id_));
}

void MWARPraiseAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        reportError(*response.kError);
        return;
    }
    reportData(MWActionData(returnCode(response.reply)));
}

void MWARPlayCountAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!service()) sendService(std::make_shared<MWARPlayCountService>(id_));
}

void MWARPlayCountAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        reportError(*response.kError);
        return;
    }
    reportData(MWActionData(returnCode(response.reply)));
}

// --- 525 and 527 ----------------------------------------------------------------------------------------

void MWReportAudioAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWReportAudioService>(audioID_));
}

void MWReportAudioAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        reportError(*response.kError);
        return;
    }
    reportData(MWActionData());
}

void MWReportPhotoAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (service()) return;
    sendService(std::make_shared<MWReportPhotoService>(userID_));
}

void MWReportPhotoAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    releaseService();
    if (response.kError) {
        reportError(*response.kError);
        return;
    }
    reportData(MWActionData());
}
