#pragma once
// Property-list reading driven by untrusted bytes, shared by the libFuzzer target (PropertyListFuzz.cpp)
// and the test that replays its corpus. What parses is written back in both forms and read again, as the
// preferences file is on every save and start.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/PropertyList.h"

inline bool parseHostilePropertyList(const uint8_t* data, size_t size) {
    auto value = core::PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return false;
    for (auto written : {core::PropertyList::toXml(*value), core::PropertyList::toBinary(*value)}) {
        if (written) (void)core::PropertyList::parse(*written);
    }
    return true;
}
