/*
 * Keeps the home list and each age's category list in the store and turns the rows back into
 * MWListInfo results. A save copies its input and then runs as one queued operation, while a read
 * fetches on the calling thread, so a read made straight after a save may still find the old rows.
 * Each read joins two sources: the rows give the entries and the time stamp, and the bookFile
 * dictionary gives the new marks, which are set on the entries after they are built from their
 * rows.
 */
#include "app/protocol/MWTab1AndTab2DBHelper.h"

#include <algorithm>

#include "app/foundation/CDHomeData.h"
#include "app/foundation/MWHomeSwitches.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/transport/MWHomeData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/core/Clock.h"
#include "platform/core/Numbers.h"

using store::Key;

namespace {

// "plistBookShowNew" of the record under `key` in the bookFile dictionary; false when anything is missing.
bool isNewIn(const core::Json& book, const std::string& key) {
    if (!book.is_object()) return false;
    auto it = book.find(key);
    if (it == book.end() || !it->is_object()) return false;
    auto flag = it->find("plistBookShowNew");
    if (flag == it->end()) return false;
    if (flag->is_boolean()) return flag->get<bool>();
    // A numeric mark counts as new when it is not zero, so 1 and 0 act like true and false. A mark
    // of another type, such as a string, means not new.
    if (flag->is_number()) return flag->get<double>() != 0;
    return false;
}

core::Json bookFile() {
    // With no dictionary to read, the empty object lets the lists load with no entry marked new.
    return MWUtilityClass::readPlistFileWithPath("bookFile", 0).value_or(core::Json::object());
}

uint32_t wholeSeconds(const std::optional<core::TimePoint>& t) {
    // Zero stands for "no time" in a stamp, so a missing time and one at or before zero come out
    // alike.
    if (!t || *t <= 0) return 0;
    return core::Numbers::clampFromDouble<uint32_t>(*t);
}

// Copies of the values (null entries stay null), for work handed to another thread.
template <typename T>
std::vector<std::shared_ptr<const T>> snapshotOf(const std::vector<std::shared_ptr<T>>& values) {
    // A null keeps its slot because saveHomeData takes the stored index from the position in this
    // vector.
    std::vector<std::shared_ptr<const T>> out;
    out.reserve(values.size());
    for (const auto& v : values)
        out.push_back(v ? std::make_shared<const T>(*v) : nullptr);
    return out;
}

} // namespace

void MWTab1AndTab2DBHelper::saveHomeData(const std::vector<std::shared_ptr<MWHomeData>>& entries) {
    // The caller's entries stay in its hands (a screen's list, on the main thread): the queue works on a
    // copy taken now, never on values another thread may be changing.
    auto snapshot = snapshotOf(entries);
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [entries = std::move(snapshot)] {
            CDHomeData::deleteAllObjects();
            // Read once, when the operation runs and not when it was queued, so all rows of one
            // save share a pull time.
            const core::TimePoint now = core::Clock::current();
            for (size_t i = 0; i < entries.size(); ++i) {
                if (!entries[i]) continue;
                auto stored = CDHomeData::createNewObject();
                if (!stored) continue;
                entries[i]->changeToCDHomeData(*stored);
                // The position of the first equal entry, as the list's order had it.
                auto first = std::find_if(entries.begin(), entries.end(),
                                          [&](const auto& e) { return e && *e == *entries[i]; });
                // Nulls count towards the position and equal entries share one: {A, null, B, A}
                // stores 0, 2 and 0, so both A rows sort ahead of B.
                stored->setIndex(static_cast<int64_t>(first - entries.begin()));
                stored->setPullTime(now);
            }
            (void)CDHomeData::saveCurrentContext();
        },
        nullptr));
}

void MWTab1AndTab2DBHelper::saveCategoryData(const std::vector<std::shared_ptr<MWCategoryData>>& categories,
                                             uint32_t ageID) {
    auto snapshot = snapshotOf(categories); // as for the home list: the queue works on its own copy
    MWSingleOperationQueue::addOperation(MWSingleOperationQueue::operationWithBlock(
        [categories = std::move(snapshot), ageID] {
            auto request = CDAgeData::defaultFetchRequest();
            request.predicate = Key("ageID") == ageID;
            auto found = CDAgeData::executeFetchRequest(request);
            // A failed fetch must not pass for an empty one, or a second record could be created
            // for the same age.
            if (!found) return;
            auto age = found.value().empty() ? CDAgeData::createNewObject() : found.value().front();
            if (!age) return;
            age->setAgeID(ageID);
            age->setPullDate(core::Clock::current());
            // The old links go first; otherwise categories missing from the new list would stay
            // attached to the age.
            age->removeCategorys(age->categorys());
            CDAgeData::Categories rows;
            for (const auto& c : categories)
                if (c)
                    if (auto row = c->toCDData()) rows.push_back(row);
            age->addCategorys(rows);
            (void)CDAgeData::saveCurrentContext();
        },
        nullptr));
}

std::shared_ptr<MWListInfo> MWTab1AndTab2DBHelper::getHomeDatas() {
    auto stored = CDHomeData::findAllSortByKey("index", true);
    const core::Json book = bookFile();
    auto info = std::make_shared<MWListInfo>();
    if (!stored) return info;
    // The stamp is set before the switch test, so a list whose entries are all switched off still
    // carries its time.
    for (const auto& row : stored.value()) {
        // The first entry with a pull time dates the list.
        if (info->stamp() == 0) info->setStamp(wholeSeconds(row->pullTime()));
        auto entry = MWHomeData::initWithCDHomeDate(*row);
        // Only an entry with onOff set depends on a switch; the others are listed without a
        // lookup.
        if (entry->onOff && !MWHomeSwitches::isSwitchOn(entry->homeID)) continue;
        entry->isNew = isNewIn(book, entry->homeID + "_home");
        info->editableResult().push_back(MWCacheValue(entry));
    }
    return info;
}

std::shared_ptr<MWListInfo> MWTab1AndTab2DBHelper::getCategorysByAgeID(uint32_t ageID) {
    auto request = CDAgeData::defaultFetchRequest();
    request.predicate = Key("ageID") == ageID;
    auto found = CDAgeData::executeFetchRequest(request);
    // A failed fetch and an unknown age both give null, but an age saved with an empty list gives
    // an empty result with a stamp.
    if (!found || found.value().empty()) return nullptr;
    auto age = found.value().front();
    const core::Json book = bookFile();
    auto info = std::make_shared<MWListInfo>();
    for (const auto& row : age->categorys()) {
        auto category = MWCategoryData::initWithCDCategoryData(*row);
        // The suffix has to match the bookFile keys letter for letter: category 15 is looked up as
        // "15_cagegory".
        category->isNew = isNewIn(book, std::to_string(category->categoryID) + "_cagegory");
        info->editableResult().push_back(MWCacheValue(category));
    }
    info->setStamp(wholeSeconds(age->pullDate()));
    return info;
}
