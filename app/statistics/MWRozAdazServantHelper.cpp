/*
 * Builds the statistics packets and decides for each call whether it goes out now, is kept on disk
 * or is dropped. A gated send function first checks the stored device id; while that is 0, the
 * call is held back and a registration is asked for. Otherwise its make function fills a request,
 * which is wrapped in a packet and handed to MWRozAdazServantAction. Once the id is stored,
 * reportDeviceReceiveID replays the held-back calls through the same send functions. A second
 * property list holds the action logs, written by startAction and read by makeReportsData.
 */
#include "app/statistics/MWRozAdazServantHelper.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>

#include "app/foundation/MWLoginRecord.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWDeviceFacts.h"
#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/UniPacket.h"
#include "app/statistics/MWRozAdazServantAction.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Screen.h"

namespace {

// Goes up before the packet is built, so a registration that yields no packet is counted too.
int& registrations() {
    static int n = 0;
    return n;
}

// Clamps instead of wrapping, as the packet fields are unsigned and 32 bits wide: -5 gives 0 and
// 5000000000 gives 4294967295.
uint32_t toUInt32(int64_t value) {
    if (value <= 0) return 0;
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}

// A whole number stored in a property list (integers; texts written by hand are read too).
std::optional<int64_t> plistInteger(const core::Json& value) {
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(
                                                value.get<uint64_t>(), std::numeric_limits<int64_t>::max()))
                                          : value.get<int64_t>();
    }
    // The whole text must be a number: "12" gives 12, while "12a", "+5" and an empty text give
    // nothing.
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        int64_t out = 0;
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        if (ec == std::errc() && ptr == s.data() + s.size()) return out;
    }
    return std::nullopt;
}

// The entries of a dictionary keyed "0", "1", ... in the order of their numbers (other keys skipped).
std::vector<const core::Json*> entriesInOrder(const core::Json& dictionary) {
    // The map sorts by number, where text order would put "10" before "2". Its pointers lead into
    // the given dictionary, so the caller must keep that alive while it uses the result. Keys with
    // the same number, such as "1" and "01", leave one entry.
    std::map<int64_t, const core::Json*> ordered;
    if (!dictionary.is_object()) return {};
    for (const auto& item : dictionary.items()) {
        if (auto index = plistInteger(core::Json(item.key())); index && *index >= 0) {
            ordered[*index] = &item.value();
        }
    }
    std::vector<const core::Json*> out;
    for (const auto& [index, entry] : ordered)
        out.push_back(entry);
    return out;
}

std::string registPath() {
    return MWUtilityClass::fileWithPath(MWRozAdazServantHelper::kRegistFileName);
}
std::string reportPath() {
    return MWUtilityClass::fileWithPath(MWRozAdazServantHelper::kReportFileName);
}

// The file's dictionary; nothing when the file does not exist, an empty one when it does not read.
std::optional<core::Json> readDictionary(const std::string& path) {
    // Callers rely on the difference: reportDeviceReceiveID stops when the file is missing, but
    // with an unreadable one it goes on and still sends the logs and queues.
    if (!core::files::exists(path)) return std::nullopt;
    auto value = core::PropertyList::read(path);
    if (!value || !value->is_object()) return core::Json::object();
    return *value;
}

// Creates the parent folder first, as the file may be the first one in it. A failed write is only
// logged; the caller gets no result.
void writeDictionary(const std::string& path, const core::Json& dictionary) {
    core::files::createFolders(std::filesystem::path(path).parent_path().string());
    auto status = core::PropertyList::write(path, dictionary);
    if (!status) {
        LOG_WARN("stat-servant", "cannot write " << path);
    }
}

SRComm comm(int64_t user) {
    SRComm c;
    c.uLC = MWRozAdazServantHelper::kLC;
    c.uDevice = MWRozAdazServantHelper::deviceID();
    c.lUser = user;
    return c;
}

// Gives nothing when the request cannot be put into the packet, and sendBytes then skips the call.
std::optional<JceBytes> packetData(const std::string& function, const JceObject& request) {
    UniPacket packet;
    packet.iVersion = MWRozAdazServantHelper::kPacketVersion;
    packet.sServantName = MWRozAdazServantHelper::kServantName;
    packet.sFuncName = function;
    if (!packet.putObjectAttr("req", request)) return std::nullopt;
    return packet.toData();
}

uint32_t nowSeconds() {
    return toUInt32(static_cast<int64_t>(core::Clock::current()));
}

SReportsReq reportsRequest(std::vector<SReportActionLog> logs) {
    SReportsReq request;
    request.uDevice = MWRozAdazServantHelper::deviceID();
    request.uLc = MWRozAdazServantHelper::kLC;
    request.vecActoinsLog = std::move(logs);
    return request;
}

void sendBytes(const std::optional<JceBytes>& bytes) {
    if (bytes) MWRozAdazServantAction::send(*bytes);
}

// The register gate: true when the call must wait (it was queued when asked and a registration was asked
// for).
bool heldBack(std::optional<std::pair<int, int64_t>> queueAs) {
    if (MWRozAdazServantHelper::deviceID() != 0) return false;
    // The entry is written before the registration is asked for, so that the replay after the
    // reply finds it. Calls without an entry are not queued, because their rows or logs are stored
    // elsewhere.
    if (queueAs) MWRozAdazServantHelper::reportDeviceID(queueAs->first, queueAs->second);
    MWRozAdazServantHelper::sendRegist();
    return true;
}

// Gives 0 when no user is stored or the text is not a whole number from start to end, so "12x"
// gives 0 and not 12.
int64_t signedInUser() {
    auto text = MWLoginRecord::garrowUser();
    if (!text) return 0;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && ptr == text->data() + text->size() ? value : 0;
}

} // namespace

// A negative setting reads as 0, which the gate treats as unregistered.
uint32_t MWRozAdazServantHelper::deviceID() {
    return toUInt32(MWUserDefaults::integerForKey(kDeviceIdKey));
}

// ---- Builders ----

std::optional<JceBytes> MWRozAdazServantHelper::makeRegistData() {
    SRegistReq request;
    request.strKey = MWUtilityClass::cfUUIDfromKeyChain();
    request.strMachine = MWUtilityClass::getDeviceVersion();
    request.strOS = "iOS";
    request.strOSVer = MWDeviceFacts::systemVersion();
    auto bounds = ui::Screen::main().bounds();
    // The size is limited before the cast, because converting a double outside the range of
    // uint16_t is undefined behaviour. A height of 70000 becomes 65535.
    request.usHeight = static_cast<uint16_t>(std::clamp(bounds.size.height, 0.0, 65535.0));
    request.usWidth = static_cast<uint16_t>(std::clamp(bounds.size.width, 0.0, 65535.0));
    return packetData("regist", request);
}

std::optional<JceBytes> MWRozAdazServantHelper::makeReportData(uint32_t key) {
    SReportReq request;
    request.uDevice = deviceID();
    request.uLc = kLC;
    request.uKey = key;
    return packetData("report", request);
}

std::optional<JceBytes> MWRozAdazServantHelper::makeReportsData() {
    auto file = getLocalMusic();
    if (!file) return std::nullopt;
    std::vector<SReportActionLog> logs;
    for (const core::Json* entry : entriesInOrder(*file)) {
        if (!entry->is_object()) continue;
        SReportActionLog log;
        log.uKey = toUInt32(plistInteger(entry->value("key", core::Json())).value_or(0));
        log.uFirstTime = toUInt32(plistInteger(entry->value("firsttime", core::Json())).value_or(0));
        const core::Json times = entry->value("veclogs", core::Json::object());
        if (times.is_object()) {
            for (size_t i = 0;; ++i) {
                // Times are read up to the first missing number: with utime0, utime1 and utime3,
                // the last one is not read. A value that is not a whole number is left out without
                // ending the loop.
                auto it = times.find("utime" + std::to_string(i));
                if (it == times.end()) break;
                if (auto t = plistInteger(*it)) log.vecLogs.push_back(toUInt32(*t));
            }
        }
        if (!log.vecLogs.empty()) logs.push_back(std::move(log));
    }
    if (logs.empty()) return std::nullopt;
    return packetData("reports", reportsRequest(std::move(logs)));
}

// The log is stamped with the time of building. The gate file keeps no time, so a replayed call
// carries the time of its replay.
std::optional<JceBytes> MWRozAdazServantHelper::makeReportFunData(uint32_t key) {
    SReportActionLog log;
    log.uKey = key;
    log.uFirstTime = toUInt32(MWUserDefaults::integerForKey(kFirstTimeKey));
    log.vecLogs = {nowSeconds()};
    return packetData("reports", reportsRequest({log}));
}

std::optional<JceBytes>
MWRozAdazServantHelper::makeListenStories(const std::vector<MWStatStoryPlayedCount>& rows) {
    SListenStoryReq request;
    request.sComm = comm(0);
    request.uApp = 0;
    for (const auto& row : rows) {
        if (row.storyID > 0 && row.playedCount > 0) {
            SListenStory listen;
            listen.uID = toUInt32(row.storyID);
            listen.uCount = toUInt32(row.playedCount);
            request.vecListens.push_back(listen);
        }
    }
    return packetData("listenStory", request);
}

std::optional<JceBytes> MWRozAdazServantHelper::makeReportToken(const std::string& token) {
    SReportTokenReq request;
    request.sComm = comm(1);
    request.strToken = token;
    return packetData("reportToken", request);
}

// This is the one builder that puts the signed-in user into the common part; the others that have
// this part pass a fixed 0 or 1.
std::optional<JceBytes> MWRozAdazServantHelper::makeCommReportWithType(int type, int64_t uID) {
    SCommReportReq request;
    request.sComm = comm(signedInUser());
    SCommReport report;
    report.eKey = type;
    report.uID = toUInt32(uID);
    request.vecKeys = std::vector<SCommReport>{report};
    return packetData("commReport", request);
}

std::optional<JceBytes> MWRozAdazServantHelper::makeReportCourse(int64_t courseID) {
    SListenCourseReq request;
    request.sComm = comm(1);
    SListenCourse listen;
    // The lowest int64_t has no positive counterpart, so llabs would be undefined for it. It gets
    // the uint32_t maximum, as toUInt32 gives for other ids that are too large. An id of -7
    // becomes 7.
    listen.uID = courseID == std::numeric_limits<int64_t>::min() ? std::numeric_limits<uint32_t>::max()
                                                                 : toUInt32(std::llabs(courseID));
    listen.uCount = 1;
    request.vecListens.push_back(listen);
    return packetData("listenCourse", request);
}

std::optional<JceBytes> MWRozAdazServantHelper::makeRecommModel(const std::vector<MWRecommModel>& rows) {
    SIndRecommReq request;
    request.uDevice = deviceID();
    for (const auto& row : rows) {
        if (row.storyID <= 0) continue;
        SIndRecomm record;
        record.lID = row.storyID;
        record.sType = row.statType;
        // Only records of type 9 get raw data. Its value ends up between 0 and 100: 250 gives 100
        // and -3 gives 0.
        if (row.statType == 9) {
            SIndividualRawData raw;
            raw.uIntegrity = toUInt32(std::min<int64_t>(row.dIntegrity, 100));
            record.sData = raw;
        }
        request.vData.push_back(record);
    }
    // makeListenStories builds a packet even for an empty list; here an empty list gives nothing,
    // so sendRecommModel starts no exchange.
    if (request.vData.empty()) return std::nullopt;
    return packetData("reportIndRecommRawData", request);
}

// Sets the attributes "comm", "radio" and "opt" in place of a single "req", so it cannot go
// through packetData.
std::optional<JceBytes> MWRozAdazServantHelper::makeRadioOpt(int64_t radioID, int32_t opt) {
    UniPacket packet;
    packet.iVersion = kPacketVersion;
    packet.sServantName = kServantName;
    packet.sFuncName = "setRadioOpt";
    if (!packet.putObjectAttr("comm", comm(1))) return std::nullopt;
    packet.attributes().setLonglong(radioID, "radio");
    packet.attributes().setInt(opt, "opt");
    return packet.toData();
}

std::optional<JceBytes> MWRozAdazServantHelper::makeDeviceInfo(uint32_t birthday, int32_t eGender) {
    SSetDeviceInfoReq request;
    request.sComm = comm(1);
    request.uBirthday = birthday;
    request.eGender = eGender;
    return packetData("setDeviceInfo", request);
}

// ---- Calls ----

void MWRozAdazServantHelper::sendRegist() {
    STORYAPP_DCHECK_MAIN_THREAD();
    ++registrations();
    sendBytes(makeRegistData());
}

void MWRozAdazServantHelper::sendReports() {
    if (heldBack(std::nullopt)) return;
    sendBytes(makeReportsData());
}

// Goes out even before registration, and then carries the device id 0.
void MWRozAdazServantHelper::sendReport(uint32_t key) {
    sendBytes(makeReportData(key));
}

void MWRozAdazServantHelper::sendListenStories(const std::vector<MWStatStoryPlayedCount>& rows) {
    if (heldBack(std::nullopt)) return;
    if (MWRozAdazServantAction::sharedInstance()->isSendingPlayedCounts()) return;
    // The rows go along with the bytes because the sender must know what to clear after
    // acceptance. It gets the full list, including rows the builder left out.
    if (auto bytes = makeListenStories(rows)) MWRozAdazServantAction::sendPlayedCounts(*bytes, rows);
}

void MWRozAdazServantHelper::sendReportToken(const std::string& token) {
    if (token.empty() || MWUserDefaults::stringForKey(kTokenKey) == token) return;
    if (auto bytes = makeReportToken(token)) MWRozAdazServantAction::sendToken(*bytes, token);
}

void MWRozAdazServantHelper::sendHomeFun(uint32_t key) {
    if (heldBack(std::pair<int, int64_t>{kGateHomeFun, key})) return;
    sendBytes(makeReportFunData(key));
}

// The signed-in check runs when the call is sent, so a replayed entry reports the state at the
// replay. The check is tested for being set first, as calling an empty std::function throws.
void MWRozAdazServantHelper::sendBabyShowTab() {
    if (heldBack(std::pair<int, int64_t>{kGateBabyShowTab, 0})) return;
    sendBytes(makeReportFunData(kKeyBabyShowTab));
    if (const auto& signedIn = signedInCheck(); signedIn && signedIn())
        sendBytes(makeReportFunData(kKeyBabyShowTabSignedIn));
}

// Returns a reference so that the check can be assigned. The object is never deleted, so it stays
// usable while static objects are destroyed at exit.
std::function<bool()>& MWRozAdazServantHelper::signedInCheck() {
    // Set once at launch and kept for the whole run.
    static auto* check = new std::function<bool()>();
    return *check;
}

void MWRozAdazServantHelper::sendBabyShowPlaying() {
    if (heldBack(std::pair<int, int64_t>{kGateBabyShowPlaying, 0})) return;
    sendBytes(makeReportFunData(kKeyBabyShowPlaying));
}

void MWRozAdazServantHelper::sendRecordFun() {
    if (heldBack(std::pair<int, int64_t>{kGateRecordFun, 0})) return;
    sendBytes(makeReportFunData(kKeyRecordChooser));
}

// The type should stay within 1000 to 1004. The gate file stores it unchanged, and the replay
// takes 1005 to 1009 for the other gated calls and drops values outside 1000 to 1009.
void MWRozAdazServantHelper::sendCommReportWithType(int type, int64_t uID) {
    if (heldBack(std::pair<int, int64_t>{type, uID})) return;
    sendBytes(makeCommReportWithType(type, uID));
}

void MWRozAdazServantHelper::sendListenCourse(int64_t courseID) {
    if (heldBack(std::pair<int, int64_t>{kGateListenCourse, courseID})) return;
    sendBytes(makeReportCourse(courseID));
}

void MWRozAdazServantHelper::sendRecommModel(const std::vector<MWRecommModel>& rows) {
    if (heldBack(std::nullopt)) return;
    if (MWRozAdazServantAction::sharedInstance()->isSendingRecommRecords()) return;
    if (auto bytes = makeRecommModel(rows)) MWRozAdazServantAction::sendRecommRecords(*bytes, rows);
}

void MWRozAdazServantHelper::sendRadioOpt(int64_t radioID, int32_t opt) {
    sendBytes(makeRadioOpt(radioID, opt));
}

void MWRozAdazServantHelper::sendDeviceInfo(uint32_t birthday, int32_t eGender) {
    sendBytes(makeDeviceInfo(birthday, eGender));
}

// ---- The register gate ----

void MWRozAdazServantHelper::reportDeviceID(int type, int64_t reportID) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The whole file is read, extended and written back, so two calls running at once could lose
    // an entry; hence the main-thread check.
    core::Json file = readDictionary(registPath()).value_or(core::Json::object());
    // The next free decimal key: the entry count, moved on past keys a damaged file may hold already.
    size_t index = file.size();
    // With the keys 0, 1 and 3 the count is 3, which is taken, so the entry goes under 4. Writing
    // to 3 would overwrite a queued call.
    while (file.contains(std::to_string(index)))
        ++index;
    file[std::to_string(index)] = core::Json{{"id", reportID}, {"type", type}};
    writeDictionary(registPath(), file);
}

// The device id must be stored before this runs. With deviceID() still 0, the replayed calls would
// be held back again and written into a new file.
void MWRozAdazServantHelper::reportDeviceReceiveID() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto file = getLocalReport();
    if (!file) return;
    // The file goes first: every call below sends at once now that the id is stored.
    core::files::remove(registPath());
    for (const core::Json* entry : entriesInOrder(*file)) {
        if (!entry->is_object()) continue;
        auto type = plistInteger(entry->value("type", core::Json()));
        int64_t id = plistInteger(entry->value("id", core::Json())).value_or(0);
        // The range is checked before the type is narrowed to int. An entry without a type is
        // skipped, while a missing id counts as 0.
        if (!type || *type < 1000 || *type > 1009) continue;
        switch (*type) {
        case kGateHomeFun:
            sendHomeFun(toUInt32(id));
            break;
        case kGateBabyShowTab:
            sendBabyShowTab();
            break;
        case kGateBabyShowPlaying:
            sendBabyShowPlaying();
            break;
        case kGateRecordFun:
            sendRecordFun();
            break;
        case kGateListenCourse:
            sendListenCourse(id);
            break;
        default:
            sendCommReportWithType(static_cast<int>(*type), id);
            break;
        }
    }
    // These three take their data from their own storage and not from the gate file, so they run
    // even when it held no usable entry.
    sendReports();
    MWStatHelper::reportPlayedCount();
    MWStatHelper::reportRecommModel();
}

// ---- Action logs ----

void MWRozAdazServantHelper::startAction(uint32_t key) {
    startAction(key, nowSeconds());
}

// Adds the time to the first entry with this key, or appends a new entry when there is none, and
// writes the whole file back.
void MWRozAdazServantHelper::startAction(uint32_t key, uint32_t usetime) {
    STORYAPP_DCHECK_MAIN_THREAD();
    core::Json file = readDictionary(reportPath()).value_or(core::Json::object());
    for (auto& item : file.items()) {
        core::Json& entry = item.value();
        if (!entry.is_object() || plistInteger(entry.value("key", core::Json())) != int64_t{key}) continue;
        if (!entry.contains("veclogs") || !entry["veclogs"].is_object())
            entry["veclogs"] = core::Json::object();
        core::Json& logs = entry["veclogs"];
        // The count gives the next name: after utime0 and utime1 comes utime2. This relies on the
        // names having no gaps, since makeReportsData stops at the first missing number.
        logs["utime" + std::to_string(logs.size())] = usetime;
        writeDictionary(reportPath(), file);
        return;
    }
    size_t index = file.size();
    while (file.contains(std::to_string(index)))
        ++index;
    file[std::to_string(index)] =
        core::Json{{"veclogs", {{"utime0", usetime}}}, {"key", key}, {"firsttime", 0}};
    writeDictionary(reportPath(), file);
}

std::optional<core::Json> MWRozAdazServantHelper::getLocalMusic() {
    return readDictionary(reportPath());
}

std::optional<core::Json> MWRozAdazServantHelper::getLocalReport() {
    return readDictionary(registPath());
}

// ---- Tests and diagnostics ----

std::vector<MWRozAdazServantHelper::Report> MWRozAdazServantHelper::pendingReports() {
    std::vector<Report> out;
    auto file = getLocalReport();
    if (!file) return out;
    for (const core::Json* entry : entriesInOrder(*file)) {
        if (!entry->is_object()) continue;
        // Entries the replay would skip are listed too; one without a type shows as 0.
        out.push_back({static_cast<int>(plistInteger(entry->value("type", core::Json())).value_or(0)),
                       plistInteger(entry->value("id", core::Json())).value_or(0)});
    }
    return out;
}

int MWRozAdazServantHelper::registrationRequests() {
    return registrations();
}

// The sender is released first, so that an exchange in flight cannot act on the state cleared
// after it. The action-log file is left in place.
void MWRozAdazServantHelper::reset() {
    MWRozAdazServantAction::releaseAction();
    core::files::remove(registPath());
    registrations() = 0;
}
