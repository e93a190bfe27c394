/*
 * Edits an age plan's category list by reading it whole, changing the copy and writing it back.
 * Categories are matched by object identity, so another object with the same categoryID counts as
 * different.
 */
#include "app/foundation/CDHomeData.h"

#include <algorithm>

CDAgeData::Categories CDAgeData::categorys() {
    Categories out;
    for (const auto& o : objects("categorys"))
        if (auto c = std::dynamic_pointer_cast<CDCategoryData>(o)) out.push_back(std::move(c));
    return out;
}

void CDAgeData::removeCategorys(const Categories& categories) {
    auto current = objects("categorys");
    const size_t before = current.size();
    std::erase_if(current, [&](const std::shared_ptr<store::ManagedObject>& held) {
        return std::any_of(categories.begin(), categories.end(),
                           [&](const auto& gone) { return gone && gone.get() == held.get(); });
    });
    // An unchanged size means nothing matched, so the list is not rewritten.
    if (current.size() != before) setObjects("categorys", current);
}

void CDAgeData::addCategorys(const Categories& categories) {
    if (categories.empty()) return;
    // Checked as it grows: [A, B] given [B, C, C] becomes [A, B, C].
    auto current = objects("categorys");
    // An ordered set: a category already listed keeps its place.
    for (const auto& c : categories)
        if (c && std::none_of(current.begin(), current.end(), [&](const auto& held) { return held == c; }))
            current.push_back(c);
    setObjects("categorys", current);
}
