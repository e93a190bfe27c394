#pragma once
// MWUtilityClass: class methods shared by every feature, grouped by family. Each family's definitions live
// in a .cpp file of its own (MWUtilityClass+<Family>.cpp).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"

class MWAStory;

class MWUtilityClass {
public:
    MWUtilityClass() = delete;

    // ---- Folders and property lists ----

    // ---- Device facts and the plain JSON envelope ----

    // ---- New marks, badges and local counters ----

    // ---- Formatting, dates, network checks and JSON parsing ----

    // ---- Resource addresses and pictures ----
};
