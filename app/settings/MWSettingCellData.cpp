/*
 * Assembles the rows of the settings lists and writes the user's home switch choices back to the
 * defaults. allCellData() builds the groups through refreshNewCellData() and keeps them, with the
 * second group drawn from the stored switch list. Rows carry no on/off status, so the kept groups
 * stay valid when a switch changes. categorySwitchOnOff() reads the stored list afresh, changes
 * one entry and saves it, and isSwitchOnWithCategoryId() passes the question on to MWHomeSwitches.
 */
#include "app/settings/MWSettingCellData.h"

#include <algorithm>

#include "app/foundation/MWHomeSwitches.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"

namespace {

// The optional tells "not built yet" from a built result, and clearing it makes the next
// allCellData() build again.
std::optional<std::vector<MWSettingCellData::Group>>& builtGroups() {
    static std::optional<std::vector<MWSettingCellData::Group>> groups;
    return groups;
}

} // namespace

bool MWSettingCellData::isSwitchOnWithCategoryId(const std::string& homeId) {
    return MWHomeSwitches::isSwitchOn(homeId);
}

uint32_t MWSettingCellData::generateSettingCellURL() {
    return MWHomeSwitches::nextSwitchRowCode();
}

MWSettingCellData::Group MWSettingCellData::allCellsOfFirstGroup() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // These two rows lead the group even when no list is stored, so home rows start at index 2.
    Group group{dataWithText("互动模式", kInteractive), dataWithText("视频播放", kVideoPlay)};
    core::Json list = MWUserDefaults::valueForKey(kSwitchListKey);
    if (!list.is_object()) return group;

    struct Entry {
        int64_t seq;
        std::string key;
        std::string title;
        int64_t code;
    };
    std::vector<Entry> entries;
    for (const auto& [key, value] : list.items()) {
        if (!value.is_object()) continue;
        const core::Json& item = value;
        // A missing field becomes a null Json instead of a failed lookup. A title that is absent
        // or not a string ends up empty, leaving the row with just its prefix.
        auto field = [&item](const char* name) { return item.contains(name) ? item[name] : core::Json(); };
        const core::Json title = field("ConfigureSwitchTitle");
        entries.push_back({core::Numbers::integerValue(field("ConfigureSwitchSeq")), key,
                           title.is_string() ? title.get<std::string>() : std::string(),
                           core::Numbers::integerValue(field("ConfigureSwitchEnum"))});
    }
    // Stable sorting keeps entries with equal positions in the order they were read: positions 3,
    // 1, 1 give the two 1s in reading order, then 3.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    for (auto& e : entries)
        group.push_back(dataWithText("首页" + e.title, e.code, e.key));
    return group;
}

std::vector<MWSettingCellData::Group> MWSettingCellData::refreshNewCellData() {
    return {
        {dataWithText("仅Wifi网络下载故事", kWifiOnly), dataWithText("本地缓存信息", kLocalCache),
         dataWithText("护眼模式", kEyeCare)},
        allCellsOfFirstGroup(),
        {dataWithText("意见反馈", kFeedback)},
        {dataWithText("功能介绍", kWelcome), dataWithText("访问官方微博", kOfficialWeibo),
         dataWithText("给个5星支持一下", kFiveStar), dataWithText("关于", kAbout),
         dataWithText("新版本检测", kUpdateCheck)},
    };
}

const std::vector<MWSettingCellData::Group>& MWSettingCellData::allCellData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto& groups = builtGroups();
    if (!groups) groups = refreshNewCellData();
    return *groups;
}

void MWSettingCellData::resetForTesting() {
    // References handed out by allCellData() dangle after this.
    builtGroups().reset();
}

void MWSettingCellData::categorySwitchOnOff(bool on) const {
    STORYAPP_DCHECK_MAIN_THREAD();
    core::Json list = MWUserDefaults::valueForKey(kSwitchListKey);
    if (!list.is_object() || list.empty() || !categoryId_) return;
    auto entry = list.find(*categoryId_);
    if (entry == list.end()) return;
    // An entry that is not an object is replaced by a fresh one; otherwise the copy keeps its
    // title, code and position, and just the status changes.
    core::Json record = entry->is_object() ? *entry : core::Json::object();
    record["ConfigureSwitchStatus"] = on;
    *entry = std::move(record);
    // `list` is a local copy, so the change reaches the defaults through this call; synchronize()
    // then asks for the save at once.
    MWUserDefaults::setValue(list, kSwitchListKey);
    if (auto status = core::UserDefaults::standard()->synchronize(); !status) {
        LOG_WARN("settings", "the home switch list could not be saved now; it is saved with the next write");
    }
}
