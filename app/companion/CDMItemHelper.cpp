#include "app/companion/CDMItemHelper.h"

#include <algorithm>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/NotificationCenter.h"
#include "platform/store/Predicate.h"

using store::Key;

std::optional<CDMItem::Objects> CDMItemHelper::getSceneItemsWithType(uint32_t type) {
    auto request = CDMItem::defaultFetchRequest();
    request.predicate = Key("type") == static_cast<int64_t>(type);
    request.sortDescriptors.push_back({"stamp", false});
    auto found = CDMItem::executeFetchRequest(request);
    if (!found) return std::nullopt;
    return found.value();
}

std::optional<CDMItem::Objects> CDMItemHelper::getLocalSceneItemsWithType(uint32_t type) {
    auto request = CDMItem::defaultFetchRequest();
    request.predicate = Key("type") == static_cast<int64_t>(type) && Key("local_flag") == 1;
    request.sortDescriptors.push_back({"down_stamp", false});
    auto found = CDMItem::executeFetchRequest(request);
    if (!found) return std::nullopt;
    return found.value();
}

void CDMItemHelper::saveSceneItems(const Items& items) {
    // Copies travel to the worker: the screens keep changing their items on the main thread.
    std::vector<MWSceneData> copies;
    for (const auto& item : items)
        if (item) copies.push_back(*item);
    auto op = MWSingleOperationQueue::operationWithBlock(
        [copies] {
            for (const auto& item : copies) {
                auto request = CDMItem::defaultFetchRequest();
                request.predicate = Key("zire_id") == static_cast<int64_t>(item.fileId) &&
                                    Key("type") == static_cast<int64_t>(item.type);
                request.fetchLimit = 1;
                std::shared_ptr<CDMItem> row;
                if (auto found = CDMItem::executeFetchRequest(request); found && !found.value().empty())
                    row = found.value().front();
                if (!row) row = CDMItem::createNewObject();
                if (row) item.convertToCDMItemObject(*row);
            }
            (void)CDMItem::saveCurrentContext();
        },
        {});
    MWSingleOperationQueue::addOperation(op);
}

void CDMItemHelper::deleteItemsWith(uint32_t type) {
    auto op = MWSingleOperationQueue::operationWithBlock(
        [type] { CDMItem::deleteAllMatchingPredicate(Key("type") == static_cast<int64_t>(type)); }, {});
    MWSingleOperationQueue::addOperation(op);
}

CDMItemHelper::Items CDMItemHelper::CDObjectToMemoryObject(const CDMItem::Objects& rows) {
    Items out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        if (row) out.push_back(MWSceneData::initWithCDHomeDate(*row));
    return out;
}

std::shared_ptr<CDMItem> CDMItemHelper::findItemWith(int32_t zireID) {
    auto request = CDMItem::defaultFetchRequest();
    request.predicate = Key("zire_id") == zireID;
    request.fetchLimit = 1;
    auto found = CDMItem::executeFetchRequest(request);
    return found && !found.value().empty() ? found.value().front() : nullptr;
}

void CDMItemHelper::deleteLocalSceneItems(uint32_t type, const std::vector<int64_t>& zireIDs) {
    std::vector<store::Value> ids(zireIDs.begin(), zireIDs.end());
    auto op = MWSingleOperationQueue::operationWithBlock(
        [type, ids] {
            const auto kind = static_cast<int64_t>(type);
            auto rowsRequest = CDMItem::defaultFetchRequest();
            rowsRequest.predicate = Key("type") == kind && Key("zire_id").in(ids);
            if (auto rows = CDMItem::executeFetchRequest(rowsRequest))
                for (const auto& row : rows.value())
                    row->set_local_flag(false);

            auto suitsRequest = CDMSuit::defaultFetchRequest();
            suitsRequest.predicate = Key("suit_type") == kind && Key("zire_id").in(ids);
            auto suits = CDMSuit::executeFetchRequest(suitsRequest);
            auto touchRequest = CDMObject::defaultFetchRequest();
            touchRequest.predicate = Key("object_type") == CDMObject::kTouch;
            auto touches = CDMObject::executeFetchRequest(touchRequest);
            if (suits) {
                for (const auto& suit : suits.value()) {
                    // Only a background suit can be the current one: an animation suit that shares its id
                    // must not reset the user's pick.
                    if (suit->suit_type() == CDMSuit::kBackground &&
                        suit->suit_id() == MWUserDefaults::currentSuitID())
                        MWUserDefaults::setCurrentSuitID(2);
                    const auto eventIDs = suit->event_ids();
                    std::vector<store::Value> eventValues(eventIDs.begin(), eventIDs.end());
                    auto eventsRequest = CDMEvent::defaultFetchRequest();
                    eventsRequest.predicate = Key("event_id").in(eventValues);
                    if (auto events = CDMEvent::executeFetchRequest(eventsRequest)) {
                        for (const auto& event : events.value()) {
                            const int32_t eventID = event->event_id();
                            if (touches)
                                for (const auto& touch : touches.value()) {
                                    auto list = touch->event_ids();
                                    auto it = std::remove(list.begin(), list.end(), eventID);
                                    if (it != list.end()) {
                                        list.erase(it, list.end());
                                        touch->set_event_ids(list);
                                    }
                                }
                            event->deleteInContext(event->managedObjectContext());
                        }
                    }
                    suit->deleteInContext(suit->managedObjectContext());
                }
            }
            (void)CDMItem::saveCurrentContext();
            (void)CDMEvent::saveCurrentContext();
            (void)CDMObject::saveCurrentContext();
            (void)CDMSuit::saveCurrentContext();
        },
        [] { core::NotificationCenter::defaultCenter().post("ZiruDaziNeedReload"); });
    MWSingleOperationQueue::addOperation(op);
}
