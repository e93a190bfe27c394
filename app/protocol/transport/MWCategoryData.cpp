/*
 * Copies a category between its plain record and its stored row. Both directions carry the same
 * six fields, so the record's other members do not survive a round trip. toCDData() finds or
 * creates the row and has changeToCDCategoryData() fill it.
 */
#include "app/protocol/transport/MWCategoryData.h"

#include "app/foundation/CDHomeData.h"

MWCategoryData::MWCategoryData(CDCategoryData& stored) {
    categoryID = static_cast<int32_t>(stored.categoryID().value_or(0));
    title = stored.categoryName().value_or("");
    iconURL = stored.iconURL().value_or("");
    picVersion = static_cast<int32_t>(stored.picVersion().value_or(0));
    isVideo = stored.isVideo().value_or(false) ? 1 : 0;
    updateTime = static_cast<uint32_t>(stored.updateTime().value_or(0));
}

std::shared_ptr<MWCategoryData> MWCategoryData::initWithCDCategoryData(CDCategoryData& stored) {
    return std::make_shared<MWCategoryData>(stored);
}

std::shared_ptr<CDCategoryData> MWCategoryData::toCDData() const {
    auto request = CDCategoryData::defaultFetchRequest();
    request.predicate = store::Key("categoryID") == categoryID;
    auto found = CDCategoryData::executeFetchRequest(request);
    // A failed fetch is not an empty one: creating a row here could duplicate a categoryID that is
    // already stored.
    if (!found) return nullptr;
    auto stored = found.value().empty() ? CDCategoryData::createNewObject() : found.value().front();
    if (stored) changeToCDCategoryData(*stored);
    return stored;
}

void MWCategoryData::changeToCDCategoryData(CDCategoryData& stored) const {
    stored.setCategoryID(categoryID);
    stored.setCategoryName(title);
    stored.setIconURL(iconURL);
    stored.setUpdateTime(updateTime);
    stored.setPicVersion(picVersion);
    // Any nonzero value is stored as true and reads back as 1.
    stored.setIsVideo(isVideo != 0);
}
