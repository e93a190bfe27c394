/*
 * Answers each question from a fresh read of the stored rows and keeps nothing between calls; a
 * failed read gives the same answer as an empty wall.
 */
#include "app/account/photowall/MWPhotoWallHelper.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/CDPhoto.h"

namespace {
CDPhoto::Objects rowsByIndex() {
    auto rows = CDPhoto::findAllSortByKey("index", true);
    return rows ? rows.value() : CDPhoto::Objects{};
}
} // namespace

std::vector<MWPhotoData> MWPhotoWallHelper::getAllPhotoData() {
    std::vector<MWPhotoData> out;
    for (const auto& row : rowsByIndex())
        out.emplace_back(*row);
    return out;
}

std::optional<std::string> MWPhotoWallHelper::defaultIconURL() {
    if (!MWAccountCommonMethod::isLogin()) return std::nullopt;
    auto rows = CDPhoto::findAllWithError();
    if (!rows) return std::nullopt;
    // The first flagged row ends the search, even if it has no icon address.
    for (const auto& row : rows.value())
        if (row->isDefault().value_or(false)) return row->iconURL();
    return std::nullopt;
}

bool MWPhotoWallHelper::isDefaultPhotoLegal() {
    if (!MWAccountCommonMethod::isLogin()) return false;
    auto rows = rowsByIndex();
    // back() on an empty vector is undefined, so this test must come first.
    if (rows.empty()) return false;
    // A row without the flag counts as allowed. With indexes 1, 2 and 3, the row with 3 is tested.
    return !rows.back()->isInlegal().value_or(false);
}

std::optional<std::string> MWPhotoWallHelper::defaultPhotoPath() {
    if (!MWAccountCommonMethod::isLogin()) return std::nullopt;
    auto rows = rowsByIndex();
    if (rows.empty()) return std::nullopt;
    return MWPhotoData(*rows.back()).iconPath();
}
