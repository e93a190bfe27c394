/*
 * Turns each statistics packet into a stored verdict and a reply. install() puts one handler on
 * the dispatch under every name in kFunctions; the handler runs check(), which picks a branch by
 * function name, decodes the request, writes its JSON form and returns the first rule broken. The
 * call is stored before the answer mode is looked at, so even one that gets garbage or no reply
 * can be read back through calls(). One mutex guards the stored calls and the answer settings,
 * while the checking touches no shared state and runs outside it.
 */
#include "testing/content-server/StatServant.h"

#include <algorithm>
#include <cctype>

#include "app/protocol/wire/StatServant.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {

namespace {

constexpr uint32_t kLC = 141;

// check() picks its branch by the same text, so a name added here needs a branch there, or its
// calls are stored as an unknown function.
const char* const kFunctions[] = {"regist",      "report",       "reports",      "listenStory",
                                  "reportToken", "commReport",   "listenCourse", "reportIndRecommRawData",
                                  "setRadioOpt", "setDeviceInfo"};

// The common header: lc 141, a registered device, and the user field the call carries.
std::optional<std::string> checkComm(const SRComm& comm, std::optional<int64_t> user) {
    if (comm.uLC != kLC) return "sComm.uLC is not 141";
    if (comm.uDevice == 0) return "sComm.uDevice is 0 (unregistered)";
    // An empty user skips this comparison, for a caller that tests lUser itself.
    if (user && comm.lUser != *user) return "sComm.lUser is " + std::to_string(comm.lUser);
    return std::nullopt;
}

// A dotted version text such as "7.0" or "4.6.0".
bool isVersionText(const std::string& text) {
    // Empty text is refused first because front() is undefined on it. The cast matters because
    // isdigit is undefined for negative char values.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// A structure's JSON form keyed by the member names alone ("jcev2_p_0_r_uLC" -> "uLC"), so tests read the
// fields by the names the servant's structures give them.
core::Json plainNames(const core::Json& value) {
    if (value.is_array()) {
        core::Json out = core::Json::array();
        for (const auto& e : value)
            out.push_back(plainNames(e));
        return out;
    }
    // Scalars end the recursion unchanged; arrays and objects are rebuilt because structures nest.
    if (!value.is_object()) return value;
    core::Json out = core::Json::object();
    for (const auto& item : value.items()) {
        std::string key = item.key();
        if (key.rfind("jcev2_p_", 0) == 0) {
            // jcev2_p_<tag>_<r|o>_<name>[__x_<descriptor>]
            size_t nameAt = key.find('_', key.find('_', 8) + 1);
            // For "jcev2_p_0_r_uLC" the underscore after the tag is at 9 and the one after the "r"
            // at 11, so the name starts at 12 and gives "uLC".
            key = nameAt == std::string::npos ? key : key.substr(nameAt + 1);
            key = key.substr(0, key.find("__x_"));
        }
        out[key] = plainNames(item.value());
    }
    return out;
}

// Writes decoded only when the structure under "req" decodes. check() calls this before it looks
// at single fields, so a call refused for a bad value is still stored with the request it carried.
template <typename T> std::optional<T> request(const UniPacket& packet, core::Json& decoded) {
    auto value = packet.getObjectAttr<T>("req");
    if (value) decoded = plainNames(value->toJson());
    return value;
}

} // namespace

std::optional<std::string> StatServant::check(const UniPacket& packet, core::Json& decoded) {
    // This comes before any decoding, so a packet of another version is stored with a null
    // request.
    if (packet.iVersion != 2) return "packet version is not 2";
    const std::string& f = packet.sFuncName;
    if (f == "regist") {
        auto r = request<SRegistReq>(packet, decoded);
        if (!r) return "no SRegistReq under req";
        if (r->strKey.empty()) return "empty strKey";
        if (r->strMachine.empty()) return "empty strMachine";
        // The second builder of the registration sends the system version as strOS and the bundle version
        // as strOSVer.
        if (r->strOS != "iOS" && !isVersionText(r->strOS)) return "strOS is neither iOS nor a version";
        if (r->strOSVer.empty()) return "empty strOSVer";
        if (r->usHeight == 0 || r->usWidth == 0) return "no screen size";
        return std::nullopt;
    }
    if (f == "report") {
        auto r = request<SReportReq>(packet, decoded);
        if (!r) return "no SReportReq under req";
        if (r->uLc != kLC) return "uLc is not 141";
        if (r->uDevice == 0) return "uDevice is 0";
        return std::nullopt;
    }
    if (f == "reports") {
        auto r = request<SReportsReq>(packet, decoded);
        if (!r) return "no SReportsReq under req";
        if (r->uLc != kLC) return "uLc is not 141";
        if (r->uDevice == 0) return "uDevice is 0";
        if (r->vecActoinsLog.empty()) return "no action logs";
        for (const auto& log : r->vecActoinsLog) {
            if (log.uKey == 0) return "an action log without a key";
            if (log.vecLogs.empty()) return "an action log without times";
        }
        return std::nullopt;
    }
    if (f == "listenStory") {
        auto r = request<SListenStoryReq>(packet, decoded);
        if (!r) return "no SListenStoryReq under req";
        if (auto p = checkComm(r->sComm, 0)) return p;
        if (r->uApp != 0) return "uApp is not 0";
        // An empty list passes here, unlike the lists in reports and listenCourse.
        for (const auto& listen : r->vecListens) {
            if (listen.uID == 0 || listen.uCount == 0) return "a listen with a zero id or count";
        }
        return std::nullopt;
    }
    if (f == "reportToken") {
        auto r = request<SReportTokenReq>(packet, decoded);
        if (!r) return "no SReportTokenReq under req";
        if (auto p = checkComm(r->sComm, 1)) return p;
        if (r->strToken.empty()) return "empty token";
        return std::nullopt;
    }
    if (f == "commReport") {
        auto r = request<SCommReportReq>(packet, decoded);
        if (!r) return "no SCommReportReq under req";
        // No single user is required here, so the next line only rules out negative values.
        if (auto p = checkComm(r->sComm, std::nullopt)) return p;
        if (r->sComm.lUser < 0) return "negative lUser";
        // vecKeys may be absent, and front() below needs an element, so both are settled first.
        if (!r->vecKeys || r->vecKeys->size() != 1) return "not exactly one report";
        if (r->vecKeys->front().eKey < 1000 || r->vecKeys->front().eKey > 1004) return "eKey out of range";
        return std::nullopt;
    }
    if (f == "listenCourse") {
        auto r = request<SListenCourseReq>(packet, decoded);
        if (!r) return "no SListenCourseReq under req";
        if (auto p = checkComm(r->sComm, 1)) return p;
        if (r->vecListens.size() != 1) return "not exactly one course";
        if (r->vecListens[0].uCount != 1) return "uCount is not 1";
        return std::nullopt;
    }
    if (f == "reportIndRecommRawData") {
        auto r = request<SIndRecommReq>(packet, decoded);
        if (!r) return "no SIndRecommReq under req";
        if (r->uDevice == 0) return "uDevice is 0";
        if (r->vData.empty()) return "no records";
        for (const auto& record : r->vData) {
            if (record.lID <= 0) return "a record without a story id";
            // Two booleans are compared, so the call is refused when they differ: type 9 without
            // sData, or another type with it.
            if ((record.sType == 9) != record.sData.has_value()) return "sData present exactly for type 9";
            if (record.sData && record.sData->uIntegrity > 100) return "integrity above 100";
        }
        return std::nullopt;
    }
    if (f == "setRadioOpt") {
        auto comm = packet.getObjectAttr<SRComm>("comm");
        if (!comm) return "no SRComm under comm";
        // Both attributes must be present before their values are read; a call lacking either
        // returns before decoded is written.
        if (!packet.attributes().numberWithName("radio") || !packet.attributes().numberWithName("opt")) {
            return "radio or opt missing";
        }
        const int64_t radio = packet.attributes().longlongValueWithName("radio");
        const int32_t opt = packet.attributes().intValueWithName("opt");
        decoded = core::Json{{"comm", plainNames(comm->toJson())}, {"radio", radio}, {"opt", opt}};
        // The JSON is built before this check so that a refused radio call can still be read back.
        if (auto p = checkComm(*comm, 1)) return p;
        if (opt != 1 && opt != 2) return "opt is neither 1 nor 2";
        return std::nullopt;
    }
    if (f == "setDeviceInfo") {
        auto r = request<SSetDeviceInfoReq>(packet, decoded);
        if (!r) return "no SSetDeviceInfoReq under req";
        if (auto p = checkComm(r->sComm, 1)) return p;
        if (r->eGender < 0 || r->eGender > 2) return "eGender out of range";
        return std::nullopt;
    }
    // Each name in kFunctions has a branch above, so this answers a packet that names something
    // else.
    return "unknown function " + f;
}

// The handlers capture this servant by pointer, so it has to outlive their use by the dispatch.
void StatServant::install(ProtocolDispatch& dispatch) {
    for (const char* function : kFunctions) {
        dispatch.handleWup("stat", function, [this](const UniPacket& packet) {
            StatCall call{packet.sFuncName, nullptr, std::nullopt};
            call.problem = check(packet, call.request);
            WupReply reply;
            reply.attribute.clear();
            {
                // Storing the call and reading the answer settings share one lock, so the call is
                // recorded before its reply goes out and a test holding the reply finds it in
                // calls().
                std::lock_guard lock(mutex_);
                calls_.push_back(call);
                // The answer mode wins over the field check: with ErrorCode and 7 set, a faulty
                // call gets 7 and not 1, though its problem is stored.
                switch (answer_) {
                case Answer::Normal:
                    break;
                case Answer::ErrorCode:
                    reply.ret = code_;
                    return reply;
                case Answer::Garbage:
                    reply.transport = WupReply::Transport::Garbage;
                    return reply;
                case Answer::NoAnswer:
                    reply.transport = WupReply::Transport::Drop;
                    return reply;
                }
                if (call.problem) {
                    reply.ret = 1;
                    return reply;
                }
                if (packet.sFuncName == "regist") reply.longs["uDevice"] = deviceID_;
                if (packet.sFuncName == "reports") reply.longs["uTime"] = uTime_;
            }
            return reply;
        });
    }
}

// Returns a copy, so the caller can read it without the lock while more calls arrive.
std::vector<StatCall> StatServant::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<StatCall> StatServant::calls(const std::string& function) const {
    std::lock_guard lock(mutex_);
    std::vector<StatCall> out;
    for (const auto& call : calls_) {
        if (call.function == function) out.push_back(call);
    }
    return out;
}

void StatServant::reset() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    answer_ = Answer::Normal;
    // The same 5 is the default in the member initializer and in setAnswer(), so the three have to
    // change together.
    code_ = 5;
    deviceID_ = kDefaultDeviceID;
    uTime_ = kDefaultUTime;
}

// Both values change under one lock, so a handler sees a matching pair. Leaving code out sets it
// back to 5: after ErrorCode with 7, setAnswer(Garbage) makes errorCode() return 5.
void StatServant::setAnswer(Answer answer, int32_t code) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
    code_ = code;
}
StatServant::Answer StatServant::answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
}
int32_t StatServant::errorCode() const {
    std::lock_guard lock(mutex_);
    return code_;
}
void StatServant::setDeviceID(uint32_t id) {
    std::lock_guard lock(mutex_);
    deviceID_ = id;
}
void StatServant::setUTime(uint32_t t) {
    std::lock_guard lock(mutex_);
    uTime_ = t;
}

} // namespace content_server
