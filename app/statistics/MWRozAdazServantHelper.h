#pragma once
// MWRozAdazServantHelper: the calls of the app's own statistics servant "stat". Each operation builds one
// WUP packet (version 2, servant "stat", the request under "req") and hands it to MWRozAdazServantAction,
// which sends it and handles the reply. Nothing waits for these calls and nothing is shown.
//
//   MWRozAdazServantHelper::sendBabyShowTab();          // gated: queued until the device is registered
//   MWRozAdazServantHelper::sendListenCourse(-42);      // "listenCourse" with uID 42
//   MWRozAdazServantHelper::sendListenStories(rows);    // the queued played counts (from MWStatHelper)
//
// The register gate: until a "regist" reply has given the device its statistics id (setting "gwretstat"
// above 0), the gated calls are not sent; the queued ones are appended to "registAction.plist" in the story
// folder, and every gated call asks for a registration instead. The first reply that brings an id stores
// it and replays the file (reportDeviceReceiveID), then deletes it.
//
// The played-count and recommendation queues are owned by MWStatHelper; this class only sends the rows it
// is given. They are deleted only when the servant accepts them (return code 0), and only the rows that
// were sent: the exchange keeps what it carried and hands exactly that to MWStatHelper's clear functions.
// While one "listenStory" (or "reportIndRecommRawData") is in flight, another send of the same queue is
// skipped, so an activation during a slow exchange does not send the same rows twice.
//
// Thread contract: main thread (replies come back on the main run loop).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/JceObject.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Json.h"

class MWRozAdazServantHelper {
public:
    MWRozAdazServantHelper() = delete;

    // ---- Constants ----
    static constexpr const char* kServantName = "stat";
    static constexpr int16_t kPacketVersion = 2;
    static constexpr uint32_t kLC = 141;
    static constexpr const char* kDeviceIdKey = "gwretstat"; // the statistics device id
    static constexpr const char* kFirstTimeKey = "firsttime";
    static constexpr const char* kTokenKey = "token";
    static constexpr const char* kRegistFileName = "registAction.plist";
    static constexpr const char* kReportFileName = "reportAction.plist";

    // Function keys of the function-use logs.
    static constexpr uint32_t kKeyBabyShowTab = 110001;
    static constexpr uint32_t kKeyBabyShowPlaying = 110002;
    static constexpr uint32_t kKeyRecordChooser = 110003;
    static constexpr uint32_t kKeyBabyShowTabSignedIn = 110004;

    // Types of the register-gate entries (1000 to 1004 are the commReport types themselves).
    static constexpr int kGateHomeFun = 1005;
    static constexpr int kGateBabyShowTab = 1006;
    static constexpr int kGateBabyShowPlaying = 1007;
    static constexpr int kGateRecordFun = 1008;
    static constexpr int kGateListenCourse = 1009;

    // ---- Calls (each returns at once) ----
    // "regist"; never gated, sent on every call.
    static void sendRegist();
    // "reports" with every logged function of "reportAction.plist" that has a time; gated, not queued.
    static void sendReports();
    // "report" with one function key; not gated.
    static void sendReport(uint32_t key);
    // "listenStory" with the rows whose id and count are both above 0 (an empty list when none is); gated,
    // not queued. Skipped while an earlier "listenStory" is in flight.
    static void sendListenStories(const std::vector<MWStatStoryPlayedCount>& rows);
    // "reportToken" when the token differs from the setting "token" (stored when the servant accepts it).
    static void sendReportToken(const std::string& token);
    // "reports" with one log: the key, the stored "firsttime" and now. Gated, queued as 1005 with the key.
    static void sendHomeFun(uint32_t key);
    // "reports" 110001, then 110004 when signed in. Gated, queued as 1006.
    static void sendBabyShowTab();
    // Whether the user is signed in (MWAccountCommonMethod::isLogin, on the account floor above this one):
    // the root sets it at launch (installStatisticsHooks in app/shell/wiring). Unset, nobody is signed in.
    static std::function<bool()>& signedInCheck();
    // "reports" 110002. Gated, queued as 1007.
    static void sendBabyShowPlaying();
    // "reports" 110003. Gated, queued as 1008.
    static void sendRecordFun();
    // "commReport" with one report (type: 1000 splash, 1001 contest, 1002 push, 1003 activity). Gated,
    // queued with its own type and id.
    static void sendCommReportWithType(int type, int64_t uID);
    // "listenCourse" with the course id made non-negative, count 1. Gated, queued as 1009.
    static void sendListenCourse(int64_t courseID);
    // "reportIndRecommRawData" when at least one row has a story id above 0; gated, not queued. Skipped
    // while an earlier one is in flight.
    static void sendRecommModel(const std::vector<MWRecommModel>& rows);
    // "setRadioOpt": operation 1 when a radio starts, 2 when it stops. Not gated.
    static void sendRadioOpt(int64_t radioID, int32_t opt);
    // "setDeviceInfo" with the birthday (seconds since 1970) and gender (1, 2, else 0). Not gated.
    static void sendDeviceInfo(uint32_t birthday, int32_t eGender);

    // ---- The register gate ----
    // Appends {"type", "id"} under the next decimal key of "registAction.plist" (written atomically; an
    // unreadable file is replaced by one holding only the new entry).
    static void reportDeviceID(int type, int64_t reportID);
    // After the first registration: replays the gate file's entries in order (types 1000 to 1009; others
    // skipped), then the action logs, the played counts and the recommendation records, then deletes the
    // file. Nothing when the file does not exist.
    static void reportDeviceReceiveID();

    // ---- Action logs ("reportAction.plist"; nothing in the app calls these) ----
    static void startAction(uint32_t key);
    static void startAction(uint32_t key, uint32_t usetime);

    // ---- Packet builders: the packet bytes of one call, nothing when there is nothing to send ----
    static std::optional<JceBytes> makeRegistData();
    static std::optional<JceBytes> makeReportData(uint32_t key);
    static std::optional<JceBytes> makeReportsData();
    static std::optional<JceBytes> makeReportFunData(uint32_t key);
    static std::optional<JceBytes> makeListenStories(const std::vector<MWStatStoryPlayedCount>& rows);
    static std::optional<JceBytes> makeReportToken(const std::string& token);
    static std::optional<JceBytes> makeCommReportWithType(int type, int64_t uID);
    static std::optional<JceBytes> makeReportCourse(int64_t courseID);
    static std::optional<JceBytes> makeRecommModel(const std::vector<MWRecommModel>& rows);
    static std::optional<JceBytes> makeRadioOpt(int64_t radioID, int32_t opt);
    static std::optional<JceBytes> makeDeviceInfo(uint32_t birthday, int32_t eGender);

    // The action-log file and the register-gate file as dictionaries; nothing when the file does not exist
    // (an unreadable file reads as an empty dictionary).
    static std::optional<core::Json> getLocalMusic();
    static std::optional<core::Json> getLocalReport();

    // The stored statistics device id (0: unregistered).
    static uint32_t deviceID();

    // ---- For tests and diagnostics ----
    struct Report {
        int type = 0;
        int64_t uID = 0;
    };
    // The entries of the register-gate file, in order.
    static std::vector<Report> pendingReports();
    // How many "regist" calls this process sent since the last reset().
    static int registrationRequests();
    // Cancels every exchange in flight, deletes the gate file and forgets the counters (between tests).
    static void reset();
};
