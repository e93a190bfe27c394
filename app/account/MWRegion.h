#pragma once
// MWRegion: a child's region (country, province, city) and the numeric region code by which the user
// service knows it. The region table (the bundle's "regionMap.plist", an array of {"Country", "State",
// "Cities": [{"city", "regionCode"}]}) converts between the two: setCode() fills missing names from the
// code, synchroCode() finds the code of the three names.
//
//   MWRegion region;
//   region.setCode("440300");   // country, province and city now come from the table
//
// A value type. Thread contract: main thread (the table is built there on first use).
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/MWDataManager.h"

class MWRegion {
public:
    // All regions, in file order: the catalogue data manager's table of the bundle resource, or the table
    // a test installed.
    static const std::vector<MWRegionInfo>& regions();
    // Replaces the table (tests); an empty optional goes back to the bundle's.
    static void setRegionsForTesting(std::optional<std::vector<MWRegionInfo>> table);

    const std::optional<std::string>& country() const { return country_; }
    const std::optional<std::string>& province() const { return province_; }
    const std::optional<std::string>& city() const { return city_; }
    const std::optional<std::string>& code() const { return code_; }
    void setCountry(std::optional<std::string> v) { country_ = std::move(v); }
    void setProvince(std::optional<std::string> v) { province_ = std::move(v); }
    void setCity(std::optional<std::string> v) { city_ = std::move(v); }

    // Stores the code; when a name is missing, takes all three names of the first table entry with that
    // code (none found: the names stay). The same code again changes nothing.
    void setCode(std::optional<std::string> code);
    // With all three names present, takes the code of the first entry that has them; otherwise, or
    // without a match, nothing changes.
    void synchroCode();

    bool operator==(const MWRegion&) const = default;

private:
    std::optional<std::string> country_;
    std::optional<std::string> province_;
    std::optional<std::string> city_;
    std::optional<std::string> code_;
};
