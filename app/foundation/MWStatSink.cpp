/*
 * Forwards each statistics report to the matching function in one process-wide set of slots, on
 * the caller's thread and before returning.
 */
#include "app/foundation/MWStatSink.h"

MWStatSink::Slots& MWStatSink::slots() {
    // Set once at launch and kept for the whole run.
    static auto* slots = new Slots();
    return *slots;
}

void MWStatSink::reportEvent(const std::string& name, const std::string& label) {
    // Tested first because calling an empty std::function throws; the reference avoids copying the
    // function for each report.
    if (const auto& report = slots().reportEvent) report(name, label);
}

void MWStatSink::indRecomm(int64_t storyID, int32_t statType) {
    if (const auto& record = slots().indRecomm) record(storyID, statType);
}

void MWStatSink::onServiceID(const std::string& serviceId, bool isSucceed, double costTime,
                             double packageSize, const core::Json& params) {
    if (const auto& report = slots().onServiceID) report(serviceId, isSucceed, costTime, packageSize, params);
}
