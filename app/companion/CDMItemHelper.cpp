/*
 * Reads catalogue rows directly in the calling thread's context, and changes them through jobs on
 * one serial queue, so saves, deletes and uninstalls run one after another in the order they were
 * added. Rows and in-memory items are converted in both directions at this boundary. The uninstall
 * is the long path: it clears the installed flags, deletes suits and events, saves, and then looks
 * at the store again before it removes files or reports success.
 */
#include "app/companion/CDMItemHelper.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "app/companion/CDMSuit.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/NotificationCenter.h"
#include "platform/store/Predicate.h"

using store::Key;

// An empty list means that no row matched, while nullopt means that the fetch failed; callers
// should keep the two apart.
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
                // Both id and type must match, so a package id listed under two types keeps two
                // separate rows.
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

// Since the delete waits for the queue's next save, a saveSceneItems added right after it can
// refill the type, and one save then covers both.
void CDMItemHelper::deleteItemsWith(uint32_t type) {
    auto op = MWSingleOperationQueue::operationWithBlock(
        [type] { CDMItem::deleteAllMatchingPredicate(Key("type") == static_cast<int64_t>(type)); }, {});
    MWSingleOperationQueue::addOperation(op);
}

// Null rows are skipped, so the result may be shorter than the input.
CDMItemHelper::Items CDMItemHelper::CDObjectToMemoryObject(const CDMItem::Objects& rows) {
    Items out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        if (row) out.push_back(MWSceneData::initWithCDHomeDate(*row));
    return out;
}

// Looks by id alone, unlike saveSceneItems. Where several types share the id, the row returned may
// be of any of them, so check its type if that matters.
std::shared_ptr<CDMItem> CDMItemHelper::findItemWith(int32_t zireID) {
    auto request = CDMItem::defaultFetchRequest();
    request.predicate = Key("zire_id") == zireID;
    request.fetchLimit = 1;
    auto found = CDMItem::executeFetchRequest(request);
    return found && !found.value().empty() ? found.value().front() : nullptr;
}

namespace {

// The suits an uninstall of kind `kind` and packages `ids` takes: those of that type, and those of another
// type that no installed catalogue row of their own type claims.
CDMSuit::Objects suitsOfPackages(int64_t kind, const std::vector<store::Value>& ids) {
    CDMSuit::Objects out;
    auto request = CDMSuit::defaultFetchRequest();
    request.predicate = Key("zire_id").in(ids);
    auto suits = CDMSuit::executeFetchRequest(request);
    if (!suits) return out;
    for (const auto& suit : suits.value()) {
        // Say kind is 1 and the ids hold 40. A suit of type 2 with zire_id 40 is taken only if no
        // row with type 2, id 40 and local_flag 1 exists; a suit of type 1 is taken without this
        // lookup.
        if (suit->suit_type() != kind) {
            auto rows = CDMItem::defaultFetchRequest();
            rows.predicate = Key("type") == static_cast<int64_t>(suit->suit_type()) &&
                             Key("zire_id") == static_cast<int64_t>(suit->zire_id()) &&
                             Key("local_flag") == 1;
            rows.fetchLimit = 1;
            auto claimed = CDMItem::executeFetchRequest(rows);
            // A failed lookup counts as a claim, so in doubt the suit stays.
            if (!claimed || !claimed.value().empty()) continue;
        }
        out.push_back(suit);
    }
    return out;
}

} // namespace

void CDMItemHelper::deleteLocalSceneItems(uint32_t type, const std::vector<int64_t>& zireIDs,
                                          std::function<void(bool removed)> done) {
    std::vector<store::Value> ids(zireIDs.begin(), zireIDs.end());
    // Built-in suits carry catalogue id 0: no package id names them, so 0 takes no suit and no file.
    std::vector<int64_t> packageIDs;
    std::copy_if(zireIDs.begin(), zireIDs.end(), std::back_inserter(packageIDs),
                 [](int64_t id) { return id != 0; });
    // Carries the outcome from the worker job to the completion. It is shared because both lambdas
    // run after this function may have returned.
    auto removed = std::make_shared<bool>(false);
    auto op = MWSingleOperationQueue::operationWithBlock(
        [type, ids, zireIDs, packageIDs, removed] {
            const auto kind = static_cast<int64_t>(type);
            auto rowsRequest = CDMItem::defaultFetchRequest();
            rowsRequest.predicate = Key("type") == kind && Key("zire_id").in(ids);
            if (auto rows = CDMItem::executeFetchRequest(rowsRequest))
                for (const auto& row : rows.value())
                    row->set_local_flag(false);

            auto suits =
                suitsOfPackages(kind, std::vector<store::Value>(packageIDs.begin(), packageIDs.end()));
            // Records the identities before the deletes, as the check after the save needs them to
            // tell a suit that should have gone from one that was left on purpose.
            std::set<std::pair<int32_t, int32_t>> taken;
            for (const auto& suit : suits)
                taken.emplace(suit->suit_id(), suit->suit_type());
            auto touchRequest = CDMObject::defaultFetchRequest();
            touchRequest.predicate = Key("object_type") == CDMObject::kTouch;
            auto touches = CDMObject::executeFetchRequest(touchRequest);
            for (const auto& suit : suits) {
                // Only a background suit can be the current one: an animation suit that shares its id
                // must not reset the user's pick.
                if (suit->suit_type() == CDMSuit::kBackground &&
                    suit->suit_id() == MWUserDefaults::currentSuitID())
                    MWUserDefaults::setCurrentSuitID(2);
                // The suit's event list is read before the suit is deleted, since it is the link
                // used to find the events.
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
                                // Takes out every occurrence: removing event 5 from 5, 8, 5 leaves
                                // 8. The list is written back only if something was removed, so
                                // other touch objects are not rewritten.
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
            bool saved = static_cast<bool>(CDMItem::saveCurrentContext());
            // The save stands to the left of && so that it runs even when an earlier one failed.
            // With the operands swapped, one failure would skip the remaining saves.
            saved = static_cast<bool>(CDMEvent::saveCurrentContext()) && saved;
            saved = static_cast<bool>(CDMObject::saveCurrentContext()) && saved;
            saved = static_cast<bool>(CDMSuit::saveCurrentContext()) && saved;
            // The files go only with the suits: a package whose suit is still stored keeps them.
            bool gone = saved && packageIDs.size() == zireIDs.size();
            for (int64_t zireID : packageIDs) {
                auto left = CDMSuit::defaultFetchRequest();
                left.predicate = Key("zire_id") == zireID;
                auto still = CDMSuit::executeFetchRequest(left);
                // Without an answer from the store the suits cannot be shown to be gone, so the
                // files stay and the result is false.
                if (!still) {
                    gone = false;
                    continue;
                }
                // A suit of another type that was left because its own row claims it does not
                // count as a failure. It still makes the fetched list non-empty, so the files it
                // shares with the uninstalled package stay.
                bool kept = false;
                for (const auto& suit : still.value())
                    if (suit->suit_type() == kind || taken.count({suit->suit_id(), suit->suit_type()}))
                        kept = true;
                if (kept) gone = false;
                // The range test guards the narrowing: 4294967297 would become 1 and remove the
                // files of package 1.
                if (still.value().empty() && zireID >= 0 && zireID <= UINT32_MAX)
                    MWMZipAnalysis::removePackageFiles(static_cast<uint32_t>(zireID));
            }
            *removed = gone;
        },
        [removed, done] {
            // Posted after a failed uninstall too, because part of the changes may have been made;
            // only `done` learns the outcome, and it runs after the observers have been notified.
            core::NotificationCenter::defaultCenter().post("ZiruDaziNeedReload");
            if (done) done(*removed);
        });
    MWSingleOperationQueue::addOperation(op);
}
