/*
 * Fills a radio object from a wire record and settles its mark in one pass: the plain fields are
 * copied first, radios of other types leave early, and the rest are looked up in the caller's
 * dictionary. A matching stamp reuses the stored flag. Otherwise the flag is recomputed and
 * written back, so a later call with the same stamp and dictionary takes the first path.
 */
#include "app/player/radio/MWRadioData.h"

#include "app/protocol/wire/RadioCourseStructures.h"

namespace {

constexpr const char* kRadioMarkStamp = "plistBookUpdateTime";
constexpr const char* kRadioMarkShowNew = "plistBookShowNew";

// A stored flag as the property list holds it: a boolean, or a number read as non-zero.
bool storedFlag(const core::Json& record) {
    // A missing flag reads as false, and so does one of another kind, such as the text "1".
    if (!record.is_object() || !record.contains(kRadioMarkShowNew)) return false;
    const core::Json& flag = record[kRadioMarkShowNew];
    if (flag.is_boolean()) return flag.get<bool>();
    if (flag.is_number_integer()) return flag.get<int64_t>() != 0;
    if (flag.is_number_float()) return flag.get<double>() != 0.0;
    return false;
}

} // namespace

std::shared_ptr<MWRadioData> MWRadioData::makeRadio(const SRadio& source, int32_t type, core::Json& book,
                                                    int64_t launchTime) {
    auto radio = std::make_shared<MWRadioData>();
    radio->setRadioTitle(source.strName);
    radio->setRadioIconURL(source.sLogo ? source.sLogo->strUrl : std::string());
    radio->setRadioDes(source.strIntro);
    radio->setRadioID(std::to_string(source.uID));
    radio->setRadioPlayURL(source.strUrl);
    if (type != kStoryListRadios) return radio;

    const std::string stamp = std::to_string(source.uStamp);
    const std::string key = newMarkKey(radio->radioID());
    // Testing contains() first keeps the lookup from adding an entry for a radio without a record.
    const core::Json* record = book.is_object() && book.contains(key) ? &book[key] : nullptr;
    // A record of the wrong shape, or a stamp not held as text, counts as changed and is replaced
    // below.
    if (record && record->is_object() && record->contains(kRadioMarkStamp) &&
        (*record)[kRadioMarkStamp].is_string() && (*record)[kRadioMarkStamp].get<std::string>() == stamp) {
        radio->setIsNew(storedFlag(*record));
        return radio;
    }
    // Both sides are compared as the 32-bit signed numbers the settings and the wire agree on (same bits).
    const bool isNew =
        static_cast<int32_t>(static_cast<uint32_t>(launchTime)) < static_cast<int32_t>(source.uStamp);
    radio->setIsNew(isNew);
    if (book.is_object()) book[key] = core::Json{{kRadioMarkStamp, stamp}, {kRadioMarkShowNew, isNew}};
    return radio;
}
