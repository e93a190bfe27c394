#pragma once
// MWRozAdazServantHelper: what the app reports to its own statistics servant. Reports are collected here
// and handed over by sendReports(); until the device is registered (setting "gwretstat" below 1) they
// wait and a registration is asked for instead.
//
// So far the helper only keeps the collected reports and the push token; the servant calls themselves
// are added with the statistics subsystem (pendingReports() shows what would be sent).
//
// Thread contract: main thread.
#include <cstdint>
#include <string>
#include <vector>

class MWRozAdazServantHelper {
public:
    MWRozAdazServantHelper() = delete;
    struct Report {
        int type = 0;
        int64_t uID = 0;
    };
    // A common report (type 1000 a shown splash, 1002 a start from a push, ...).
    static void sendCommReportWithType(int type, int64_t uID);
    // Notes the token when it differs from the setting "token" (then stores it).
    static void sendReportToken(const std::string& token);
    static void sendRegist();
    static void sendReports();

    static std::vector<Report> pendingReports();
    static int registrationRequests();
    static void reset(); // tests
};
