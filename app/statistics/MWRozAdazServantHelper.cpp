#include "app/statistics/MWRozAdazServantHelper.h"

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Log.h"

namespace {
std::vector<MWRozAdazServantHelper::Report>& pending() {
    static std::vector<MWRozAdazServantHelper::Report> list;
    return list;
}
int& registrations() {
    static int n = 0;
    return n;
}
} // namespace

void MWRozAdazServantHelper::sendCommReportWithType(int type, int64_t uID) {
    pending().push_back({type, uID});
    if (MWUserDefaults::integerForKey("gwretstat") < 1) {
        sendRegist();
    }
}

void MWRozAdazServantHelper::sendReportToken(const std::string& token) {
    if (token.empty() || MWUserDefaults::stringForKey("token") == token) {
        return;
    }
    MWUserDefaults::setString(token, "token");
}

void MWRozAdazServantHelper::sendRegist() {
    ++registrations();
}

void MWRozAdazServantHelper::sendReports() {
    if (MWUserDefaults::integerForKey("gwretstat") < 1) {
        sendRegist();
        return;
    }
    LOG_DEBUG("stat-servant", pending().size() << " reports collected");
}

std::vector<MWRozAdazServantHelper::Report> MWRozAdazServantHelper::pendingReports() {
    return pending();
}
int MWRozAdazServantHelper::registrationRequests() {
    return registrations();
}

void MWRozAdazServantHelper::reset() {
    pending().clear();
    registrations() = 0;
}
