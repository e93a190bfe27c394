#pragma once
// MWHomeData: one entry of the home tab (a column, a list, a link), as the home list shows it and as the
// home and category cache stores it (CDHomeData).
//
// Thread contract: a value used on one thread at a time; the conversions run on the thread of the
// CDHomeData's context.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

class CDHomeData;

class MWHomeData {
public:
    std::string homeID;   // decimal text
    std::string category; // the title
    std::string describe;
    std::string type;
    std::string iconURL;
    std::string updateDate;
    int32_t picVersion = 0;
    std::string url;
    bool onOff = false; // the entry can be switched off in the settings
    bool isNew = false;
    // Not stored: the home tile sets it from the entry's picture; the screens an entry opens take it.
    std::optional<ui::Color> titleColor;

    MWHomeData() = default;
    // From a stored entry.
    explicit MWHomeData(CDHomeData& stored);
    static std::shared_ptr<MWHomeData> initWithCDHomeDate(CDHomeData& stored);
    // Writes this entry onto the stored one (unsaved) and answers it.
    CDHomeData& changeToCDHomeData(CDHomeData& stored) const;

    bool operator==(const MWHomeData&) const = default;
};
