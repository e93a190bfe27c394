/*
 * Pairs each contest action with the request it sends and the meaning of its reply. An action's
 * makeService() builds the service that carries the command number and JSON body, and its answer()
 * turns the reply into the data its delegate hears. The praise and play-count actions share one
 * answer() and the two report actions share another, so those pairs differ only in the service
 * they build. Numbers pass through helpers that replace unusable input with a value in range.
 */
#include "app/contest/MWActivityRecordActions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Screen.h"

namespace {

using D = MWDictionaryActionData;

// Clamps before narrowing, because a bare cast would wrap: -3 gives 0 rather than 4294967293, and
// 5000000000 gives 4294967295.
uint32_t counter(const core::Json& dict, const char* key) {
    const int64_t value = D::integerForKey(dict, key);
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint32_t>::max()));
}

// Parses the leading decimal digits, so "123abc" gives 123. Absent text, text that does not start
// with a number (a leading space counts) and a value beyond int64_t all give 0.
int64_t userNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    (void)ptr;
    return ec == std::errc() ? value : 0;
}

// The "ret" of a plain success reply, 0 when it has none.
std::shared_ptr<int64_t> returnCode(const core::Json& reply) {
    // The object check comes first, so a reply of another JSON kind gives 0 without a key lookup.
    return std::make_shared<int64_t>(reply.is_object() ? D::integerForKey(reply, "ret") : 0);
}

} // namespace

// A response that is not an object leaves every counter at its default 0.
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

// Starts from the base header and then sets its own keys, so these values win over base entries of
// the same name. A missing account still sends all three caller fields: "user" as 0, "openid" and
// "ticket" as empty text.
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

std::shared_ptr<MWBaseService> MWARGetInfoAction::makeService() const {
    return std::make_shared<MWARGetInfoService>(id_);
}

core::Result<MWActionData> MWARGetInfoAction::answer(const core::Json& reply) {
    const core::Json* body = D::dictionaryForKey(reply, "response");
    // Only a missing "response" object is an error; an object that lacks some counters still
    // succeeds, with those at 0.
    if (!body) return MWServiceError(-5);
    return MWActionData(std::make_shared<MWActivityRecordData>(MWActivityRecordData::fromResponse(*body)));
}

// --- 509 and 510 ----------------------------------------------------------------------------------------

core::Result<MWActionData> MWARCounterAction::answer(const core::Json& reply) {
    return MWActionData(returnCode(reply));
}

std::shared_ptr<MWBaseService> MWARPraiseAction::makeService() const {
    return std::make_shared<MWARPraiseService>(entryID());
}

std::shared_ptr<MWBaseService> MWARPlayCountAction::makeService() const {
    return std::make_shared<MWARPlayCountService>(entryID());
}

// --- 525 and 527 ----------------------------------------------------------------------------------------

core::Result<MWActionData> MWReportAction::answer(const core::Json& reply) {
    (void)reply;
    // Succeeds whatever the reply contains, since nothing in it is read.
    return MWActionData();
}

std::shared_ptr<MWBaseService> MWReportAudioAction::makeService() const {
    return std::make_shared<MWReportAudioService>(audioID_);
}

std::shared_ptr<MWBaseService> MWReportPhotoAction::makeService() const {
    return std::make_shared<MWReportPhotoService>(userID_);
}
