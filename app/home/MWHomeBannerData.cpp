#include "app/home/MWHomeBannerData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/store/Context.h"

namespace {

constexpr const char* kBannerEntity = "MWHomeBannerData";

std::vector<std::string> splitLink(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string lowerLinkHead(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool linkHasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The integer value of the segment's leading digits (after blanks and one sign), clamped to 32 bits; none
// when the segment has no leading digits, which the grammar refuses as a malformed id.
std::optional<int32_t> linkInteger(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
    int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

std::optional<std::string> webAddressAfter(const std::string& url, size_t headLength) {
    if (url.size() < headLength + 1) return std::nullopt;
    auto rest = url.substr(headLength);
    if (rest.starts_with("http://") || rest.starts_with("https://")) return rest;
    return std::nullopt;
}

// A main list of a kind outside the grammar: type 0, yet its id and name are filled.
constexpr int kUnknownMainListKind = -1;

// Parses the path of a "self://" link into the record; answers the type (0 for every shape outside the
// grammar, or when a numeric field holds no number).
int parseSelfPath(const std::string& path, MWHomeBannerData& d) {
    auto seg = splitLink(path, "/");
    const auto n = seg.size();
    auto number = [&](size_t i, int32_t& field) {
        auto v = linkInteger(seg[i]);
        if (v) field = *v;
        return v.has_value();
    };
    const auto& form = seg[0];
    if (form == "mainlist") {
        if (n != 4 || !number(1, d.mainID)) return 0;
        d.name = seg[2];
        const auto& kind = seg[3];
        if (kind == "radio") return 1;
        if (kind == "newstory") return 2;
        if (kind == "rankstory") return 3;
        if (kind == "collection") return 4;
        if (kind == "course") return 18;
        return kUnknownMainListKind;
    }
    if (form == "radio") {
        if (n == 3 && number(1, d.mainID)) d.name = seg[2];
        return 5; // no radio link opens anything
    }
    if (form == "album") {
        if (n != 5 || !number(1, d.typeID) || !number(2, d.mainID) || !number(4, d.ageID)) return 0;
        d.name = seg[3];
        return 6;
    }
    if (form == "collection") {
        if (n != 4 || !number(1, d.typeID) || !number(2, d.mainID)) return 0;
        d.name = seg[3];
        return 7;
    }
    if (form == "albumlist") {
        if (n != 5 || !number(1, d.typeID) || !number(2, d.ageID) || !number(3, d.mainID)) return 0;
        d.name = seg[4];
        return 8;
    }
    if (form == "babyshow") {
        if (n < 2) return 0;
        if (seg[1] == "rank") {
            if (n != 6 || !number(2, d.mainID) || !number(4, d.typeID) || !number(5, d.subID)) return 0;
            d.name = seg[3];
            return 9;
        }
        if (seg[1] == "game") {
            if (n == 4) return seg[2] == "detail" && number(3, d.mainID) ? 11 : 0;
            if (n != 8 || !number(2, d.mainID) || !number(7, d.subID)) return 0;
            d.name = seg[3];
            d.desc = seg[4];
            d.subBeginTime = seg[5];
            d.subEndTime = seg[6];
            return 10;
        }
        if (seg[1] == "page") return n == 3 && number(2, d.mainID) ? 12 : 0;
        return 0;
    }
    if (form == "operation") {
        if (n == 2) return seg[1] == "otherapp" ? 16 : 0;
        if (n != 3 || !number(1, d.mainID)) return 0;
        d.name = seg[2];
        return 13;
    }
    if (form == "course") {
        if (n != 2) return 0;
        d.name = seg[1];
        return 17;
    }
    return 0;
}

std::string bannerNumberText(const std::optional<double>& v) {
    if (!v) return "(null)";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.0f", *v);
    return buffer;
}

// A JSON number, or a text holding one, as a double; none otherwise.
std::optional<double> bannerJsonNumber(const core::Json& v) {
    if (v.is_number()) {
        double d = v.get<double>();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    return std::nullopt;
}

int64_t bannerJsonInteger(const core::Json& v) {
    double d = 0;
    if (v.is_number()) {
        d = v.get<double>();
    } else if (v.is_string()) {
        auto parsed = linkInteger(v.get<std::string>());
        d = parsed.value_or(0);
    }
    if (!std::isfinite(d)) return 0;
    return static_cast<int64_t>(std::clamp(d, -9.0e18, 9.0e18));
}

std::string bannerJsonText(const core::Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::shared_ptr<GWStore> bannerStore() {
    return GWStore::storeForObject(kBannerEntity);
}

std::shared_ptr<MWHomeBannerData> bannerFromRow(store::ManagedObject& row) {
    auto b = std::make_shared<MWHomeBannerData>();
    b->bannerID = row.integer("bannerID");
    b->imageURL = row.string("imageURL");
    b->openURL = row.string("openURL");
    b->webTitle = row.string("webTitle");
    auto begin = row.value("beginTime");
    if (begin.isNumber()) b->beginTime = begin.toDouble();
    auto end = row.value("endTime");
    if (end.isNumber()) b->endTime = end.toDouble();
    b->orderID = row.integer("orderID");
    b->setBannerType(static_cast<int>(row.integer("theType")));
    return b;
}

std::vector<std::shared_ptr<MWHomeBannerData>> fetchBannerRows() {
    std::vector<std::shared_ptr<MWHomeBannerData>> out;
    auto found = bannerStore()->managedObjectContext()->execute(store::FetchRequest(kBannerEntity));
    if (!found) return out;
    for (const auto& row : found.value())
        out.push_back(bannerFromRow(*row));
    return out;
}

} // namespace

std::optional<std::string> MWHomeBannerData::innerURL() const {
    return webAddressAfter(openURL, 10); // "webview://"
}

std::optional<std::string> MWHomeBannerData::outerURL() const {
    return webAddressAfter(openURL, 13); // "webbrowser://"
}

int MWHomeBannerData::type() {
    mainID = subID = typeID = ageID = 0;
    name.clear();
    desc.clear();
    subBeginTime.clear();
    subEndTime.clear();
    realURL.clear();
    if (openURL.empty() || openURL.size() > kMaxOpenURLLength || linkHasControlCharacter(openURL)) return 0;
    auto parts = splitLink(openURL, "//");
    auto head = lowerLinkHead(parts[0]);
    if (head == "webbrowser:") {
        realURL = outerURL().value_or("");
        return realURL.empty() ? 0 : 15;
    }
    if (head == "webview:") {
        realURL = innerURL().value_or("");
        return realURL.empty() ? 0 : 14;
    }
    if (head == "self:") {
        if (parts.size() != 2) return 0;
        // Parsed into a scratch record so that a refused path leaves no half-filled fields behind.
        MWHomeBannerData scratch;
        int t = parseSelfPath(parts[1], scratch);
        if (t != 0) {
            mainID = scratch.mainID;
            subID = scratch.subID;
            typeID = scratch.typeID;
            ageID = scratch.ageID;
            name = std::move(scratch.name);
            desc = std::move(scratch.desc);
            subBeginTime = std::move(scratch.subBeginTime);
            subEndTime = std::move(scratch.subEndTime);
        }
        return std::max(t, 0);
    }
    return 0;
}

std::string MWHomeBannerData::description() const {
    auto copy = *this;
    int t = copy.type();
    char self[32];
    std::snprintf(self, sizeof self, "%p", static_cast<const void*>(this));
    return std::string("<self:") + self + "> <type:" + std::to_string(t) +
           "> <bannerID:" + std::to_string(bannerID) + "> <imageURL:" + imageURL + "> <openURL:" + openURL +
           "> <beginTime:" + bannerNumberText(beginTime) + "> <endTime:" + bannerNumberText(endTime) +
           "> <webTitle:" + webTitle + "> <mainID:" + std::to_string(copy.mainID) +
           "> <subID:" + std::to_string(copy.subID) + "> <name:" + copy.name +
           "> <typeID:" + std::to_string(copy.typeID) + "> <ageID:" + std::to_string(copy.ageID) +
           "> <desc:" + copy.desc + "> <subBeginTime:" + copy.subBeginTime +
           "> <subEndTime:" + copy.subEndTime + "> <realURL:" + copy.realURL + ">";
}

std::shared_ptr<MWHomeBannerData>
MWHomeBannerData::dataWithPushNotificationUserInfo(const core::Json& payload) {
    if (!payload.is_object()) return nullptr;
    auto cmd = payload.find("cmd");
    if (cmd == payload.end() || !cmd->is_string()) return nullptr;
    auto data = std::make_shared<MWHomeBannerData>();
    data->setBannerType(OriginPush);
    data->openURL = cmd->get<std::string>();
    return data;
}

std::shared_ptr<MWHomeBannerData> MWHomeBannerData::dataWithMWActivityUrlData(const MWActivityUrlData& link) {
    auto data = std::make_shared<MWHomeBannerData>();
    data->setBannerType(OriginActivity);
    data->openURL = link.url;
    data->webTitle = link.urlText;
    return data;
}

void MWHomeBannerData::updateBanners(const core::Json& banners) {
    auto list = banners.is_array() ? banners : core::Json::array();
    auto operation = MWSingleOperationQueue::operationWithBlock(
        [list] {
            auto context = bannerStore()->managedObjectContext();
            if (auto old = context->execute(store::FetchRequest(kBannerEntity)))
                for (const auto& row : old.value())
                    context->deleteObject(row);
            for (size_t i = 0; i < list.size(); ++i) {
                const auto& entry = list[i];
                if (!entry.is_object()) continue;
                // The first position at which an equal element stands.
                auto first = std::find(list.begin(), list.end(), entry) - list.begin();
                auto row = context->insertNewObject(kBannerEntity);
                row->setValue("bannerID", bannerJsonInteger(entry.value("id", core::Json())));
                row->setValue("imageURL", bannerJsonText(entry, "img_url"));
                row->setValue("webTitle", bannerJsonText(entry, "describe_msg"));
                row->setValue("openURL", bannerJsonText(entry, "run_url"));
                row->setValue("beginTime", bannerJsonNumber(entry.value("start_time", core::Json())));
                row->setValue("endTime", bannerJsonNumber(entry.value("end_time", core::Json())));
                row->setValue("orderID", static_cast<int64_t>(first));
                row->setValue("theType", static_cast<int64_t>(OriginBanner));
            }
            (void)GWStore::saveContext(context);
        },
        [] { core::NotificationCenter::defaultCenter().post(kMWHomeBannerShouldRefreshNotification); });
    MWSingleOperationQueue::addOperation(operation);
}

std::vector<std::shared_ptr<MWHomeBannerData>> MWHomeBannerData::avalibleBanners() {
    const double now = std::floor(MWUtilityClass::nowTimeDouble());
    std::vector<std::shared_ptr<MWHomeBannerData>> shown;
    for (auto& b : fetchBannerRows()) {
        if (b->bannerType() != OriginBanner || !b->beginTime || !b->endTime) continue;
        if (*b->beginTime <= now && now <= *b->endTime) shown.push_back(b);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        if (a->orderID != b->orderID) return a->orderID < b->orderID;
        return a->bannerID > b->bannerID;
    });
    if (!MWUserDefaults::boolForKey("videoEnable")) {
        std::erase_if(shown, [](const auto& b) {
            int t = b->type();
            return t == 6 || t == 7 || t == 8;
        });
    }
    return shown;
}

std::vector<std::shared_ptr<MWHomeBannerData>> MWHomeBannerData::storedBanners() {
    auto rows = fetchBannerRows();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->orderID < b->orderID; });
    return rows;
}
