#include "app/protocol/transport/MWHomeData.h"

#include <charconv>

#include "app/foundation/CDHomeData.h"

MWHomeData::MWHomeData(CDHomeData& stored) {
    homeID = std::to_string(stored.homeID().value_or(0));
    category = stored.homeName().value_or("");
    describe = stored.describe().value_or("");
    type = stored.type().value_or("");
    iconURL = stored.iconURL().value_or("");
    updateDate = stored.updateDate().value_or("");
    picVersion = static_cast<int32_t>(stored.picVersion().value_or(0));
    url = stored.runurl().value_or("");
    onOff = stored.onOff().value_or(false);
}

std::shared_ptr<MWHomeData> MWHomeData::initWithCDHomeDate(CDHomeData& stored) {
    return std::make_shared<MWHomeData>(stored);
}

CDHomeData& MWHomeData::changeToCDHomeData(CDHomeData& stored) const {
    // The integer value of the id text (0 when it holds no number), as the stored entries always had.
    int64_t id = 0;
    std::from_chars(homeID.data(), homeID.data() + homeID.size(), id);
    stored.setHomeID(id);
    stored.setHomeName(category);
    stored.setDescribe(describe);
    stored.setType(type);
    stored.setIconURL(iconURL);
    stored.setUpdateDate(updateDate);
    stored.setPicVersion(picVersion);
    stored.setRunurl(url);
    stored.setOnOff(onOff);
    return stored;
}
