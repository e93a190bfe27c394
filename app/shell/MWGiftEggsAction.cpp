/*
 * Counts played stories in the campaign's property list and, when the count is full, asks the
 * campaign address whether to offer a web page. The list on disk is the shared state: it is read
 * anew at each step, and the count stays at 4 until an outcome is known. The action starts a
 * service, the service turns the server's answer into a notification, and the action's observer
 * passes that on to finish(). A refused address takes the same way out through finish(), so the
 * count is reset and the delegate told in one place.
 */
#include "app/shell/MWGiftEggsAction.h"

#include <algorithm>
#include <cctype>

#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWNetCallRequest.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Numbers.h"

namespace {

constexpr double kTimeOutSeconds = 8.0;
// Retries come on top of the first try, so a server that never answers costs about 3 x 8 = 24
// seconds before the failure is reported.
constexpr int kRetries = 2;

std::string lower(std::string s) {
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "host:port" → "host" (a bracketed IPv6 literal keeps its brackets).
std::string hostPart(const std::string& authority) {
    // "[::1]:80" gives "[::1]"; cutting at the first colon would leave only "[". Without a closing
    // bracket the text is returned whole.
    if (!authority.empty() && authority.front() == '[') {
        auto end = authority.find(']');
        return end == std::string::npos ? authority : authority.substr(0, end + 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::optional<core::Json> readPlist() {
    return MWUtilityClass::readPlistFileWithPath(kGiftEggsPlistName, 0);
}

void writePlist(const core::Json& plist) {
    MWUtilityClass::writeDataToPlistFile(plist, kGiftEggsPlistName);
}

// The campaign file is read as leniently as stored settings: a damaged value is a harmless one.
int64_t number(const core::Json& plist, const char* key) {
    auto it = plist.find(key);
    return it == plist.end() ? 0 : core::Numbers::integerValue(*it);
}

double seconds(const core::Json& plist, const char* key) {
    auto it = plist.find(key);
    return it == plist.end() ? 0 : core::Numbers::doubleValue(*it);
}

std::string text(const core::Json& plist, const char* key) {
    auto it = plist.find(key);
    // A missing or non-string address becomes an empty text, which isAllowedAddress refuses.
    return it != plist.end() && it->is_string() ? it->get<std::string>() : std::string();
}

core::Json errorJson(const core::Error& e) {
    return {{"domain", e.domain}, {"code", e.code}};
}

} // namespace

// ---- Service ----

MWGiftEggsBaseService::MWGiftEggsBaseService(std::string requestUrlStr)
    : requestUrlStr_(std::move(requestUrlStr)) {
    setRequestCID(kGiftEggsRequestCID);
}

void MWGiftEggsBaseService::defaultRequestMake() {
    auto request = MWNetCallRequest::requestWithURL(requestUrlStr_);
    request->setTimeOutSeconds(kTimeOutSeconds);
    request->setNumberOfTimesToRetryOnTimeout(kRetries);
    // Handed over as a weak pointer, so the request does not keep alive the service that owns it.
    request->setDelegate(weak_from_this());
    if (auto body = getPostData()) {
        request->appendPostData(*body);
    }
    setRequest(std::move(request));
}

std::optional<std::string>
MWGiftEggsBaseService::convertResponseStringFromData(const std::string& data,
                                                     std::optional<core::Error>& error) {
    // Tested first so that an empty answer gets its own code, -2; the next check would turn it
    // into -3.
    if (data.empty()) {
        error = MWServiceError(-2);
        return std::nullopt;
    }
    if (!isStringZeroOrOne(data)) {
        error = MWServiceError(-3);
        return std::nullopt;
    }
    return data;
}

void MWGiftEggsBaseService::postError(const core::Error& error) {
    postNotificationWithUserInfo(core::Json{{"kError", errorJson(error)}});
}

void MWGiftEggsBaseService::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    // Posting the notification leads to didFinish, which releases the service. This reference
    // keeps the object alive until the method returns.
    auto keep = shared_from_this();
    std::optional<core::Error> error;
    auto answer = convertResponseStringFromData(request->responseData(), error);
    if (error) {
        postError(*error);
    } else if (answer) {
        postNotificationWithUserInfo(core::Json{{"gift_eggs_return", *answer}});
    } else {
        postError(MWServiceError(-5));
    }
}

void MWGiftEggsBaseService::requestFailed(const std::shared_ptr<net::HttpRequest>&) {
    auto keep = shared_from_this();
    postError(MWServiceError(-3));
}

// ---- Action ----

bool MWGiftEggsAction::isAllowedAddress(const std::string& address) {
    std::string a = lower(address);
    std::string rest;
    if (a.rfind("http://", 0) == 0) {
        rest = a.substr(7);
    } else if (a.rfind("https://", 0) == 0) {
        rest = a.substr(8);
    } else {
        return false;
    }
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before an '@' is user information and the real host follows it, so such an authority is
    // refused rather than taken apart. Blanks, control characters and backslashes are refused
    // because address parsers disagree on them.
    if (authority.empty() || authority.find('@') != std::string::npos ||
        std::any_of(authority.begin(), authority.end(),
                    [](unsigned char c) { return c <= ' ' || c == '\\'; })) {
        return false;
    }
    std::string host = hostPart(authority);
    const auto& config = core::Config::shared();
    for (const char* key : {"host.story", "host.wup", "host.json", "host.legacy_json", "host.stat"}) {
        std::string configured = lower(config.string(key));
        // Hosts must be equal as a whole; a longer name that begins with a configured one does not
        // match. Empty settings are skipped, since an authority such as ":80" has an empty host
        // and would equal them.
        if (!configured.empty() && hostPart(configured) == host) {
            return true;
        }
    }
    return false;
}

void MWGiftEggsAction::oneStoryHasPlayed() {
    auto plist = readPlist();
    if (!plist || !plist->is_object()) {
        return;
    }
    double now = core::Clock::current();
    int64_t played = number(*plist, "played_count");
    // Written so that a window with a missing end or a NaN bound holds no moment.
    bool inWindow = seconds(*plist, "start_time") <= now && now <= seconds(*plist, "end_time");
    // A count above 4 neither counts nor asks. The check also stops a huge stored value before
    // played + 1 can overflow.
    if (!inWindow || number(*plist, "done_times") >= number(*plist, "show_times") || played > 4) {
        return;
    }
    // Counts 0 to 3 are stored as 1 to 4 and end here. At 4 the file is left alone and the request
    // starts, so if the app quits before the answer, the next story asks again.
    if (played + 1 <= 4) {
        (*plist)["played_count"] = played + 1;
        writePlist(*plist);
        return;
    }
    requestUrlStr_ = text(*plist, "download_url");
    runUrlStr_ = text(*plist, "run_url");
    start();
}

void MWGiftEggsAction::start() {
    if (service()) {
        return;
    }
    if (!isAllowedAddress(requestUrlStr_)) {
        finish(core::Json{{"kError", errorJson(MWServiceError(-3))}});
        return;
    }
    auto service = std::make_shared<MWGiftEggsBaseService>(requestUrlStr_);
    // The observer is a member of this action, so a strong capture would make the action keep
    // itself alive.
    std::weak_ptr<MWBaseAction> weak = weak_from_this();
    // Registered before the sending, so an early completion is not missed, and limited to this
    // service, so another service's notification is ignored.
    completionObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kGiftEggsRequestCID,
        [weak](const core::Notification& n) {
            if (auto self = std::static_pointer_cast<MWGiftEggsAction>(weak.lock())) {
                self->didFinish(n);
            }
        },
        service.get());
    sendService(service);
}

void MWGiftEggsAction::cancel() {
    // The observer goes first, so a completion posted during or after the cancelling no longer
    // reaches didFinish.
    completionObserver_.reset();
    MWBaseAction::cancel();
}

void MWGiftEggsAction::didFinish(const core::Notification& notification) {
    auto keep = shared_from_this();
    completionObserver_.reset();
    releaseService();
    finish(notification.userInfo);
}

void MWGiftEggsAction::finish(const core::Json& userInfo) {
    auto plist = readPlist();
    if (!plist || !plist->is_object()) {
        return;
    }
    (*plist)["played_count"] = 0;
    // Written before anything is reported, so a delegate that looks at the file already finds the
    // count at 0.
    writePlist(*plist);
    if (userInfo.is_object() && userInfo.contains("kError")) {
        const core::Json& e = userInfo["kError"];
        reportError(core::Error{e.value("domain", std::string(kMWServiceErrorDomain)),
                                e.value("code", int64_t{-3}), ""});
        return;
    }
    if (!isAllowedAddress(runUrlStr_)) {
        // Never offer a page that is not one of ours.
        reportError(MWServiceError(-3));
        return;
    }
    // Reads and writes the file itself, so it has to follow the write above; the other way round,
    // the older copy in plist would bring the old flag back.
    resetRetryCancelFlag();
    // A copy, because the notification's data is const and run_url has to be added.
    auto data = std::make_shared<core::Json>(userInfo.is_object() ? userInfo : core::Json::object());
    (*data)["run_url"] = runUrlStr_;
    reportData(MWActionData(data));
}

void MWGiftEggsAction::resetRetryCancelFlag() {
    if (auto plist = readPlist(); plist && plist->is_object()) {
        (*plist)["gift_eggs_retry_cancel_flag"] = false;
        writePlist(*plist);
    }
}

void MWGiftEggsAction::setRetryCancelFlag() {
    if (auto plist = readPlist(); plist && plist->is_object()) {
        (*plist)["gift_eggs_retry_cancel_flag"] = true;
        writePlist(*plist);
    }
}

bool MWGiftEggsAction::getRetryCancelFlag() {
    auto plist = readPlist();
    if (!plist || !plist->is_object()) return false;
    auto it = plist->find("gift_eggs_retry_cancel_flag");
    // A missing key or a value that is not a boolean counts as not set.
    return it != plist->end() && it->is_boolean() && it->get<bool>();
}
