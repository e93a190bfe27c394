/*
 * Passes analytics calls from any thread to the SDK on the main thread. Each method packs its
 * arguments into a closure, and onMain() posts that closure to the main run loop, which later
 * makes the matching sdk::TapLog call. The closures capture by value because the reference
 * parameters may be gone by the time the loop gets to them. Nothing is returned or reported back
 * to the caller, and no state is kept here: the run loop's queue alone sets the order.
 */
#include "app/statistics/MWTapLog.h"

#include <utility>

#include "platform/core/RunLoop.h"
#include "platform/sdk/Analytics.h"

namespace {
// Every call runs later on the main run loop, whatever the calling thread (also on the main thread, so
// the order of calls is the order of posting).
template <typename F> void onMain(F&& work) {
    // Forwarding lets a temporary closure be moved into the queue, so its captured strings and
    // JSON need not be copied a second time.
    core::RunLoop::main()->post(std::forward<F>(work));
}
} // namespace

void MWTapLog::logPageView(const std::string& page, int seconds) {
    onMain([page, seconds] { sdk::TapLog::logPageView(page, seconds); });
}
void MWTapLog::beginLogPageView(const std::string& page) {
    onMain([page] { sdk::TapLog::beginLogPageView(page); });
}
void MWTapLog::endLogPageView(const std::string& page) {
    onMain([page] { sdk::TapLog::endLogPageView(page); });
}
void MWTapLog::event(const std::string& eventId) {
    onMain([eventId] { sdk::TapLog::event(eventId); });
}
void MWTapLog::event(const std::string& eventId, const std::string& label) {
    onMain([eventId, label] { sdk::TapLog::event(eventId, label); });
}
// An int as second argument selects this overload, a string the label one. Even a literal 0 lands
// here: it is an exact match for int, while reaching std::string would take a conversion from a
// null pointer.
void MWTapLog::event(const std::string& eventId, int acc) {
    onMain([eventId, acc] { sdk::TapLog::event(eventId, acc); });
}
void MWTapLog::event(const std::string& eventId, const std::string& label, int acc) {
    onMain([eventId, label, acc] { sdk::TapLog::event(eventId, label, acc); });
}
// The SDK has no separate name for this form: the Json argument selects its event() overload.
void MWTapLog::eventAttributes(const std::string& eventId, const core::Json& attributes) {
    onMain([eventId, attributes] { sdk::TapLog::event(eventId, attributes); });
}
void MWTapLog::beginEvent(const std::string& eventId) {
    onMain([eventId] { sdk::TapLog::beginEvent(eventId); });
}
void MWTapLog::endEvent(const std::string& eventId) {
    onMain([eventId] { sdk::TapLog::endEvent(eventId); });
}
void MWTapLog::beginEvent(const std::string& eventId, const std::string& label) {
    onMain([eventId, label] { sdk::TapLog::beginEvent(eventId, label); });
}
void MWTapLog::endEvent(const std::string& eventId, const std::string& label) {
    onMain([eventId, label] { sdk::TapLog::endEvent(eventId, label); });
}
// The attributes are copied when the call is made, so changes the caller makes to its object
// afterwards do not reach the queued event.
void MWTapLog::beginEvent(const std::string& eventId, const std::string& primaryKey,
                          const core::Json& attributes) {
    onMain([eventId, primaryKey, attributes] { sdk::TapLog::beginEvent(eventId, primaryKey, attributes); });
}
void MWTapLog::endEventPrimaryKey(const std::string& eventId, const std::string& primaryKey) {
    onMain([eventId, primaryKey] { sdk::TapLog::endEventPrimaryKey(eventId, primaryKey); });
}
// The duration is measured by the caller and passed on unchanged, so time spent waiting in the
// queue does not lengthen it.
void MWTapLog::eventDurations(const std::string& eventId, int64_t milliseconds) {
    onMain([eventId, milliseconds] { sdk::TapLog::eventDurations(eventId, milliseconds); });
}
void MWTapLog::eventDurations(const std::string& eventId, const std::string& label, int64_t milliseconds) {
    onMain([eventId, label, milliseconds] { sdk::TapLog::eventDurations(eventId, label, milliseconds); });
}
void MWTapLog::eventDurations(const std::string& eventId, const core::Json& attributes,
                              int64_t milliseconds) {
    onMain([eventId, attributes, milliseconds] {
        sdk::TapLog::eventDurations(eventId, attributes, milliseconds);
    });
}
void MWTapLog::checkUpdate() {
    onMain([] { sdk::TapLog::checkUpdate(); });
}
void MWTapLog::checkUpdate(const std::string& title, const std::string& cancelButtonTitle,
                           const std::string& otherButtonTitles) {
    onMain([title, cancelButtonTitle, otherButtonTitles] {
        sdk::TapLog::checkUpdate(title, cancelButtonTitle, otherButtonTitles);
    });
}
void MWTapLog::updateOnlineConfig() {
    onMain([] { sdk::TapLog::updateOnlineConfig(); });
}
void MWTapLog::checkUpdateWithDelegate(std::weak_ptr<void> delegate,
                                       std::function<void(const core::Json& appInfo)> selector) {
    // mutable is needed for the moves below: in a const closure std::move would only copy. The
    // moves leave the captures empty, so this closure is good for a single run.
    onMain([delegate = std::move(delegate), selector = std::move(selector)]() mutable {
        sdk::TapLog::checkUpdateWithDelegate(std::move(delegate), std::move(selector));
    });
}
void MWTapLog::setLocation(const sdk::TapLogLocation& location) {
    onMain([location] { sdk::TapLog::setLocation(location); });
}
void MWTapLog::setDelegate(std::weak_ptr<sdk::TapLogDelegate> delegate) {
    // The queue holds just a weak reference, so posting does not extend the delegate's life; it
    // may already have expired when the SDK receives it.
    onMain([delegate = std::move(delegate)] { sdk::TapLog::setDelegate(delegate); });
}
void MWTapLog::setDelegate(std::weak_ptr<sdk::TapLogDelegate> delegate, int reportPolicy) {
    onMain(
        [delegate = std::move(delegate), reportPolicy] { sdk::TapLog::setDelegate(delegate, reportPolicy); });
}
// Both parameters are doubles, so the compiler won't notice swapped arguments: latitude comes
// first.
void MWTapLog::setLatitude(double latitude, double longitude) {
    onMain([latitude, longitude] { sdk::TapLog::setLatitude(latitude, longitude); });
}
void MWTapLog::appLaunched() {
    onMain([] { sdk::TapLog::appLaunched(); });
}
// Queued like the rest, so the main run loop must turn once more after this call for the SDK to
// hear of it.
void MWTapLog::appTerminated() {
    onMain([] { sdk::TapLog::appTerminated(); });
}
void MWTapLog::startSession() {
    onMain([] { sdk::TapLog::startSession(); });
}
