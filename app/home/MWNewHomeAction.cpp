#include "app/home/MWNewHomeAction.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/MWHomeSwitches.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/PropertyList.h"

namespace {

constexpr const char* kHomeBookFile = "bookFile";
constexpr const char* kHomeMarkTime = "plistBookUpdateTime";
constexpr const char* kHomeMarkShowNew = "plistBookShowNew";
constexpr const char* kHomeSwitchList = "ConfigureSwitchList";
constexpr int kHomeIconPicType = 2;

// "items" of Documents/ageDate/ageInfo.plist is a non-empty array.
bool agePlansStored() {
    auto plist = core::PropertyList::read(core::AppFolders::documents() + "/ageDate/ageInfo.plist");
    if (!plist || !plist->is_object()) return false;
    auto items = plist->find("items");
    return items != plist->end() && items->is_array() && !items->empty();
}

} // namespace

std::shared_ptr<JceObject> MWNewHomeService::getJceObj() {
    auto comm = std::make_shared<SComm>();
    comm->uLC = kStoryClientCode;
    // The device id is a 32-bit number on the wire; the settings hold what the servant gave.
    comm->uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    comm->uStamp = 0;
    comm->ePic = 0;
    return comm;
}

const std::vector<std::string>& MWNewHomeAction::kAcceptedTypes() {
    static const auto* types =
        new std::vector<std::string>{"1", "2", "3", "5", "6", "7", "8", "9", "10", "11"};
    return *types;
}

std::function<void()>& MWNewHomeAction::ageRequestStarter() {
    static auto* starter = new std::function<void()>;
    return *starter;
}

bool MWNewHomeAction::isExist(const core::Json& array, const core::Json& str) {
    if (!array.is_array() || !str.is_string()) return false;
    return std::any_of(array.begin(), array.end(), [&](const core::Json& v) { return v == str; });
}

void MWNewHomeAction::start() {
    if (service()) return; // one request at a time
    if (agePlansStored()) {
        sendHomeService();
        return;
    }
    if (!waitingForAges_) {
        waitingForAges_ = true;
        std::weak_ptr<MWNewHomeAction> weak = std::static_pointer_cast<MWNewHomeAction>(shared_from_this());
        observe(MWNewHomeAction::kAgeFinishNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->getAgeFinish(n);
        });
    }
    if (auto& starter = ageRequestStarter()) starter();
}

void MWNewHomeAction::getAgeFinish(const core::Notification& notification) {
    if (notification.userInfo.is_object() && notification.userInfo.contains("kError")) {
        const auto& e = notification.userInfo["kError"];
        core::Error error{"MWAgePlans", -1, "the age plans could not be fetched"};
        if (e.is_object()) {
            error.domain = e.value("domain", error.domain);
            error.code = e.value("code", error.code);
            error.message = e.value("message", error.message);
        }
        reportError(error);
        return;
    }
    if (agePlansStored() && !service()) sendHomeService();
}

void MWNewHomeAction::sendHomeService() {
    sendService(std::make_shared<MWNewHomeService>());
}

std::shared_ptr<MWHomeData> MWNewHomeAction::homeData(const SHomePage& page, core::Json& book,
                                                      int64_t launchTime) {
    auto entry = std::make_shared<MWHomeData>();
    entry->homeID = std::to_string(page.uID);
    entry->type = std::to_string(page.eType);
    entry->category = page.strName;
    entry->describe = page.strIntro;
    entry->iconURL =
        page.sLogo ? MWImagePiexHelper::picURLWithType(kHomeIconPicType, page.sLogo->strUrl) : "";
    entry->picVersion =
        page.sLogo ? static_cast<int32_t>(std::min<uint32_t>(page.sLogo->uVer, INT32_MAX)) : 0;
    entry->updateDate = std::to_string(page.uStamp);
    entry->url = page.strInfo;
    entry->onOff = page.bOnOff;

    const std::string key = entry->homeID + "_home";
    const std::string stamp = entry->updateDate;
    const core::Json* record = book.contains(key) && book[key].is_object() ? &book[key] : nullptr;
    if (record && record->contains(kHomeMarkTime) && (*record)[kHomeMarkTime] == stamp) {
        const auto shown = record->find(kHomeMarkShowNew);
        entry->isNew = shown != record->end() && shown->is_boolean() && shown->get<bool>();
    } else {
        entry->isNew = launchTime < static_cast<int64_t>(page.uStamp);
        book[key] = core::Json{{kHomeMarkTime, stamp}, {kHomeMarkShowNew, entry->isNew}};
    }
    return entry;
}

void MWNewHomeAction::saveConfigureSwitchList(const std::vector<std::shared_ptr<MWHomeData>>& entries) {
    core::Json old = MWUserDefaults::valueForKey(kHomeSwitchList);
    if (!old.is_object()) old = core::Json::object();
    core::Json fresh = core::Json::object();
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = *entries[i];
        if (!e.onOff) continue;
        core::Json record = old.contains(e.homeID) && old[e.homeID].is_object()
                                ? old[e.homeID]
                                : core::Json{{"ConfigureSwitchStatus", true}};
        record["ConfigureSwitchTitle"] = e.category;
        record["ConfigureSwitchEnum"] = MWHomeSwitches::nextSwitchRowCode();
        record["ConfigureSwitchSeq"] = static_cast<uint32_t>(i);
        fresh[e.homeID] = std::move(record);
    }
    MWUserDefaults::setValue(fresh, kHomeSwitchList);
}

void MWNewHomeAction::receiveData(const MWServiceResponse& response) {
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto answer = response.dataAs<SGetHomePageResp>();
    if (!answer) {
        reportError(MWServiceError(0));
        return;
    }
    core::Json book = MWUtilityClass::readPlistFileWithPath(kHomeBookFile, 0).value_or(core::Json::object());
    if (!book.is_object()) book = core::Json::object();
    const int64_t launchTime = MWUserDefaults::integerForKey("LanchTime2");

    const core::Json accepted = kAcceptedTypes();
    std::vector<std::shared_ptr<MWHomeData>> entries;
    if (answer->vecHomePages) {
        for (const auto& page : *answer->vecHomePages) {
            auto entry = homeData(page, book, launchTime);
            // Unknown types are skipped: no list, store or switch record, though their mark is written.
            if (isExist(accepted, entry->type)) entries.push_back(std::move(entry));
        }
    }
    MWTab1AndTab2DBHelper::saveHomeData(entries);
    saveConfigureSwitchList(entries);
    MWUtilityClass::writeDataToPlistFile(book, kHomeBookFile);

    auto info = std::make_shared<MWListInfo>();
    info->setIsUseFilter(true);
    info->setCountInNet(0);
    MWListInfo::Entries shown;
    for (auto& e : entries)
        if (MWHomeSwitches::isSwitchOn(e->homeID)) shown.push_back(MWCacheValue(e));
    info->setResult(std::move(shown));
    reportData(MWActionData(info));
}

bool MWNewHomeAction::shouldRequest(const MWListInfo& stored) {
    if (stored.result().empty()) return true;
    const double now = std::floor(core::Clock::current());
    const double interval = MWUserDefaults::doubleForKey("next_clear_catch");
    if (now - static_cast<double>(stored.stamp()) > interval) {
        MWUserDefaults::resetNeedForceUpdateHomeData();
        return true;
    }
    if (MWUserDefaults::needForceUpdateHomeData()) {
        MWUserDefaults::resetNeedForceUpdateHomeData();
        return true;
    }
    return false;
}
