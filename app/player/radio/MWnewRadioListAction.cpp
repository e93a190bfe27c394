/*
 * Answers a radio list from the shared cache when it can and from the server otherwise. start()
 * first settles a negative home id, if need be through a home request that leads back into
 * start(), and then reports the cached list or sends the service. receiveData() merges the reply
 * into the cache and hands over to deliver(), which may hold a story list back until a nested
 * action has fetched the live record. Both helper actions report to the onAction() overloads,
 * which tell them apart by pointer, so an answer from a helper already released is ignored.
 */
#include "app/player/radio/MWnewRadioListAction.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/radio/MWRadioData.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"

namespace {

constexpr uint32_t kRadioListPage = 99;
constexpr const char* kRadioListBookFile = "bookFile";
constexpr int32_t kRadioListHomeType = 3;

// A decimal id text as the 32-bit signed number the protocol uses (saturating).
int32_t radioListIdValue(const std::string& text) {
    // Clamped and not just cast: "3000000000" becomes 2147483647, while a cast would make it
    // negative, which start() takes as an id still to be looked up.
    const int64_t v = core::Numbers::leadingInteger(text);
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The home entries: the foundation's cached list, else the stored one.
std::vector<MWCacheValue> radioListHomeEntries() {
    // An empty cached list is treated like a missing one, so the stored entries still get their
    // chance.
    if (auto cached = MWDataManager::shareInstance()->homeArrayInfo().as<MWListInfo>();
        cached && !cached->result().empty()) {
        return cached->result();
    }
    if (auto stored = MWTab1AndTab2DBHelper::getHomeDatas()) return stored->result();
    return {};
}

} // namespace

std::shared_ptr<JceObject> MWnewRadioListService::getJceObj() {
    auto req = std::make_shared<SGetRadiosReq>();
    // Ids travel as the unsigned fields they are on the wire (same bits).
    req->uHomeID = static_cast<uint32_t>(homeID_);
    req->sComm.uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    req->sComm.uStamp = 0;
    req->sComm.uLC = kStoryClientCode;
    req->sComm.uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    req->sComm.uLastID = static_cast<uint32_t>(lastID_);
    // The page size is fixed. The action's len_ is not sent, it just decides in start() whether
    // the cache may answer.
    req->sComm.uCount = kRadioListPage;
    req->sComm.ePic = 0;
    req->eType = type_;
    return req;
}

MWnewRadioListAction::~MWnewRadioListAction() {
    releaseHelpers();
}

std::string MWnewRadioListAction::cacheKey(int32_t homeID, int32_t type) {
    return std::to_string(homeID) + "_" + std::to_string(type);
}

std::shared_ptr<MWListInfo> MWnewRadioListAction::cachedList(int32_t homeID, int32_t type) {
    auto& cache = MWDataManager::shareInstance()->radioDicInfo();
    auto it = cache.find(cacheKey(homeID, type));
    return it == cache.end() ? nullptr : it->second.as<MWListInfo>();
}

// The first match wins. Without one homeID_ keeps its value, so a negative id stays negative and
// start() reports the error.
int32_t MWnewRadioListAction::findRadioHomeID() {
    for (const MWCacheValue& value : radioListHomeEntries()) {
        auto entry = value.as<MWHomeData>();
        if (!entry) continue;
        if (entry->type == "radio" || core::Numbers::leadingInteger(entry->type) == kRadioListHomeType) {
            homeID_ = radioListIdValue(entry->homeID);
            break;
        }
    }
    return homeID_;
}

std::function<std::shared_ptr<MWBaseAction>()>& MWnewRadioListAction::homeListActionMaker() {
    // Set once at launch and kept for the whole run.
    static auto* maker = new std::function<std::shared_ptr<MWBaseAction>()>();
    return *maker;
}

void MWnewRadioListAction::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (homeID_ < 0) {
        if (radioListHomeEntries().empty()) {
            const auto& maker = homeListActionMaker();
            // A repeated start() while the home request is running adds no second one.
            if (!homeAction_ && maker) {
                auto home = maker();
                if (!home) return;
                home->setActionDelegate(std::dynamic_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
                // Stored before start(), because onAction() compares against this member and would
                // ignore an answer that came during the call.
                homeAction_ = home;
                home->start();
            }
            return;
        }
        if (findRadioHomeID() < 0) {
            reportError(core::Error{});
            return;
        }
    }
    auto cached = cachedList(homeID_, type_);
    // A cached list with len_ 0 is reported at once. With len_ 4 the same list leads to a request.
    if (!cached || cached->result().empty() || len_ != 0) {
        sendListService();
        return;
    }
    reportData(MWActionData(cached));
}

void MWnewRadioListAction::sendListService() {
    if (service()) return; // one request at a time
    sendService(std::make_shared<MWnewRadioListService>(homeID_, latID_, type_));
}

void MWnewRadioListAction::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    releaseHelpers();
    MWBaseAction::cancel();
}

void MWnewRadioListAction::releaseHelpers() {
    // The delegate is cleared before cancel(), so that a helper being cancelled cannot report back
    // into this action.
    if (homeAction_) {
        homeAction_->setActionDelegate({});
        homeAction_->cancel();
        homeAction_.reset();
    }
    if (streamingAction_) {
        streamingAction_->setActionDelegate({});
        streamingAction_->cancel();
        streamingAction_.reset();
    }
}

void MWnewRadioListAction::receiveData(const MWServiceResponse& response) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Reporting may lead the owner to drop its last reference, so this one keeps the action alive
    // to the end of the method.
    auto keep = shared_from_this();
    // Comes before any report, since sendListService() does nothing while a service is held and a
    // delegate may start the action again.
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SGetRadiosResp>();
    if (!rsp) {
        reportError(core::Error{"MWnewRadioListAction", -1, "no radio list in the answer"});
        return;
    }

    // Without a file the marks come from the launch stamp alone and nothing is written.
    std::optional<core::Json> file = MWUtilityClass::readPlistFileWithPath(kRadioListBookFile, 0);
    // A missing file, or one that holds no object, leaves a null value here. The is_object() check
    // below then skips the write.
    core::Json book = file && file->is_object() ? *file : core::Json();
    const int64_t launch = MWUserDefaults::integerForKey("LanchTime2");

    MWListInfo::Entries radios;
    if (rsp->vecRadios) {
        radios.reserve(rsp->vecRadios->size());
        for (const SRadio& source : *rsp->vecRadios) {
            // makeRadio() updates the marks in book as it goes, which is why the write has to
            // follow the loop.
            radios.emplace_back(MWRadioData::makeRadio(source, type_, book, launch));
        }
    }
    if (book.is_object()) MWUtilityClass::writeDataToPlistFile(book, kRadioListBookFile);

    // The total is kept in the 32 bits the list info has (the same bits).
    const auto total = static_cast<int32_t>(rsp->uTotal);
    auto& cache = MWDataManager::shareInstance()->radioDicInfo();
    // The cached list is extended in place and duplicates stay: four entries and a page of two
    // give six. The total is overwritten by the latest reply.
    if (auto existing = cachedList(homeID_, type_)) {
        auto& entries = existing->editableResult();
        entries.insert(entries.end(), radios.begin(), radios.end());
        existing->setCountInNet(total);
    } else {
        auto list = std::make_shared<MWListInfo>();
        list->setResult(std::move(radios));
        list->setCountInNet(total);
        cache[cacheKey(homeID_, type_)] = MWCacheValue(list);
    }
    deliver();
}

void MWnewRadioListAction::deliver() {
    if (type_ == MWRadioData::kLiveRadio) {
        reportData(MWActionData(cachedList(homeID_, type_)));
        return;
    }
    if (type_ != MWRadioData::kStoryListRadios) return;
    if (auto live = cachedList(homeID_, MWRadioData::kLiveRadio); live && !live->result().empty()) {
        reportData(MWActionData(cachedList(homeID_, type_)));
        return;
    }
    if (streamingAction_) return;
    // Goes no deeper than one level, because a type 2 action leaves deliver() through its first
    // branch.
    auto nested = std::make_shared<MWnewRadioListAction>(homeID_, 0, 0, MWRadioData::kLiveRadio);
    nested->setActionDelegate(std::dynamic_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
    streamingAction_ = nested;
    nested->start();
}

void MWnewRadioListAction::onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    (void)data;
    auto keep = shared_from_this();
    if (action && action == homeAction_) {
        homeAction_->setActionDelegate({});
        homeAction_.reset();
        if (findRadioHomeID() > 0) {
            start();
        } else {
            reportError(core::Error{});
        }
        return;
    }
    if (action && action == streamingAction_) {
        streamingAction_->setActionDelegate({});
        streamingAction_.reset();
        // Reports this action's own list from the cache, not the nested action's data, even when
        // the live record turned out empty.
        reportData(MWActionData(cachedList(homeID_, type_)));
    }
}

// A failed home request is reported with the same empty error as a missing radio entry, while the
// nested action's error is passed on with its details.
void MWnewRadioListAction::onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (action && action == homeAction_) {
        homeAction_->setActionDelegate({});
        homeAction_.reset();
        reportError(core::Error{});
        return;
    }
    if (action && action == streamingAction_) {
        streamingAction_->setActionDelegate({});
        streamingAction_.reset();
        reportError(error);
    }
}
