/*
 * Requests one kind of scene catalogue and merges the answer into what is stored. start sends the
 * service and receiveData takes the answer: it builds the items, has dealWithDataWithType mark
 * them against installed rows and queue deletions, then saves them, updates the settings record
 * and passes the list to the download manager before reporting it. Errors and empty answers leave
 * early, with the stored rows untouched.
 */
#include "app/companion/MWSceneUpdateAction.h"

#include <algorithm>
#include <cctype>

#include "app/companion/CDMItemHelper.h"
#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/store/Predicate.h"

namespace {

uint32_t nowSeconds() {
    const double now = core::Clock::current();
    // Going through 64 bits makes a time beyond 32 bits wrap round; converting such a double
    // straight to uint32_t is undefined.
    return now <= 0 ? 0u : static_cast<uint32_t>(static_cast<uint64_t>(now));
}

// Lets digests that differ only in letter case compare equal. The unsigned char parameter is
// needed because tolower is undefined for negative values.
std::string sceneLowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// An unsigned 32-bit number stored in the settings (a value of another type counts as 0).
uint32_t storedU32(const core::Json& info, const std::string& key) {
    if (!info.is_object()) return 0;
    auto it = info.find(key);
    if (it == info.end() || !it->is_number_integer()) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(it->get<int64_t>()));
}

} // namespace

MWSceneUpateService::MWSceneUpateService(int32_t lastID, int32_t resType, uint32_t stamp)
    : lastID_(lastID), resType_(resType), stamp_(stamp) {}

std::shared_ptr<JceObject> MWSceneUpateService::getJceObj() {
    auto req = std::make_shared<SISRequest>();
    req->sComm.uDevice = static_cast<uint32_t>(MWUserDefaults::integerForKey("gwretstat"));
    req->sComm.uLC = 141;
    req->sComm.uStamp = stamp_;
    req->sComm.uAgeplanID = MWDataManager::shareInstance()->allAgeID();
    req->sComm.uLastID = static_cast<uint32_t>(lastID_);
    req->sComm.uCount = 1000;
    req->sComm.ePic = 0;
    req->ePlatForm = 1;
    req->eResType = resType_;
    return req;
}

MWSceneUpdateAction::MWSceneUpdateAction(int32_t lastID, int32_t resType, uint32_t stamp)
    : lastID_(lastID), resType_(resType), stamp_(stamp) {}

MWSceneUpdateAction::~MWSceneUpdateAction() = default;

// Any kind other than 2 falls to "backGround". The stamp key builds on this one, so kind 2 gives
// "action_lastServerStamp".
std::string MWSceneUpdateAction::kindKey(uint32_t kind) {
    return kind == 2 ? "action" : "backGround";
}

std::string MWSceneUpdateAction::stampKey(uint32_t kind) {
    return kindKey(kind) + "_lastServerStamp";
}

void MWSceneUpdateAction::start() {
    sendService(std::make_shared<MWSceneUpateService>(lastID_, resType_, stamp_));
}

void MWSceneUpdateAction::cancelAndClearDelegate() {
    // The delegate goes first, so nothing that happens while the service is released can reach it.
    setActionDelegate({});
    releaseService();
}

// If rows 1, 2 and 3 are stored, 2 is installed and the answer lists 1 and 4, only row 3 is
// deleted. When the stored rows cannot be had, nothing is deleted.
MWSceneUpdateAction::Items MWSceneUpdateAction::dealWithDataWithType(uint32_t t, Items list) {
    const auto stored = CDMItemHelper::getSceneItemsWithType(t);
    std::vector<store::Value> obsolete;
    if (stored)
        for (const auto& row : *stored) {
            // An installed package keeps its row even after the catalogue drops it.
            if (row->local_flag()) continue;
            const auto id = static_cast<uint32_t>(row->zire_id());
            const bool listed =
                std::any_of(list.begin(), list.end(), [id](const auto& item) { return item->fileId == id; });
            // Ids are compared as 32 bits, but the row's full id is kept so that the predicate
            // finds it.
            if (!listed) obsolete.push_back(row->zire_id());
        }
    if (!obsolete.empty()) {
        MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
            [obsolete, t] {
                // The type is part of the match because a row of the other kind may carry the same
                // id.
                CDMItem::deleteAllMatchingPredicate(store::Key("zire_id").in(obsolete) &&
                                                    store::Key("type") == static_cast<int64_t>(t));
                (void)CDMItem::saveCurrentContext();
            },
            {}));
    }
    const auto installed = CDMItemHelper::getLocalSceneItemsWithType(t);
    if (installed)
        for (auto& item : list)
            for (const auto& row : *installed) {
                if (static_cast<uint32_t>(row->zire_id()) != item->fileId) continue;
                item->isInLocal = true;
                item->localStamp = static_cast<uint32_t>(row->local_stamp());
                // Suppose the catalogue stamp is 20 and the installed one 10. With equal digests
                // localStamp becomes 20 and no update is due; with different digests needUpdate is
                // set and localStamp stays 10.
                if (item->stamp == item->localStamp) {
                    item->needUpdate = false;
                } else if (sceneLowered(item->md5Str) == sceneLowered(row->md5())) {
                    // The same package under a new stamp is current.
                    item->needUpdate = false;
                    item->localStamp = item->stamp;
                } else {
                    item->needUpdate = true;
                }
            }
    return list;
}

void MWSceneUpdateAction::receiveData(const MWServiceResponse& response) {
    // Releasing the service or reporting may drop the owner's last reference; this one keeps the
    // action alive until the method ends.
    auto keep = shared_from_this();
    releaseService();
    if (onError(response)) return;
    auto rsp = response.dataAs<SISResponse>();
    if (!rsp) {
        reportError(MWServiceError(0));
        return;
    }
    const uint32_t now = nowSeconds();
    // Written after the error checks and before the empty check, so a failed pull can be tried
    // again soon while an empty answer counts as done.
    if (type_ == 1) MWUserDefaults::setZirudaziSkinLastUpdateStamp(now);

    auto list = std::make_shared<Items>();
    for (const SISResource& r : rsp->vRES) {
        auto item = std::make_shared<MWSceneData>();
        item->fileId = static_cast<uint32_t>(static_cast<uint64_t>(r.lID));
        item->title = r.sTitile;
        item->desc = r.sDesc;
        item->iconUrl = r.sIconUrl;
        item->zipUrl = r.sUrl;
        item->md5Str = r.sMD5;
        item->type = static_cast<uint32_t>(r.eType);
        item->stamp = r.uStamp;
        // The package's size is kept so that a download is checked against it besides its digest.
        item->fileSize = r.uSize;
        list->push_back(std::move(item));
    }
    // Merging an empty list would mark every stored row that is not installed as obsolete, and
    // there would be no item to take the kind from.
    if (list->empty()) {
        reportData(MWActionData(list));
        return;
    }
    // The whole answer is treated as one kind, read from its last item before the list is moved
    // away.
    const uint32_t t = list->back()->type;
    *list = dealWithDataWithType(t, std::move(*list));
    CDMItemHelper::saveSceneItems(*list);

    core::Json info = MWUserDefaults::ziruDaziSkinInfo();
    const std::string key = kindKey(t);
    const std::string skey = stampKey(t);
    // Must compare before the new stamp is stored below. With no record the old stamp counts as 0,
    // so a first background pull with a nonzero stamp raises the notification.
    if (storedU32(info, skey) != rsp->uStamp && type_ == 1)
        core::NotificationCenter::defaultCenter().post("ZirudaziSkinUpdate");
    // An existing record keeps its other keys; "compareNewStamp" is set here only when the record
    // is first made.
    if (info.is_object()) {
        info[key] = now;
        info[skey] = rsp->uStamp;
    } else {
        info = core::Json{{key, now}, {"compareNewStamp", now}, {skey, rsp->uStamp}};
    }
    MWUserDefaults::setZiruDaziSkinRequestInfo(info);

    auto manager = MWAnimationDownloadManager::shared();
    if (t == 1)
        manager->setBackgrounds(*list);
    else
        manager->setAnimations(*list);
    reportData(MWActionData(list));
}
