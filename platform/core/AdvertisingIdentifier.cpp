#include "platform/core/AdvertisingIdentifier.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace core {

namespace {

std::atomic<bool> trackingEnabled{true};

// An identifier made in a home whose file could not be written: answered again until a write succeeds.
// Created once and never destroyed (any thread, for the whole run).
struct Unsaved {
    std::mutex mutex;
    uint64_t generation = 0;
    std::string identifier;
};

Unsaved& unsaved() {
    static auto* state = new Unsaved();
    return *state;
}

std::string newIdentifier() {
    std::array<uint8_t, 16> bytes{};
    secureRandomBytes(bytes.data(), bytes.size());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // the standard variant
    std::string text;
    char digits[3];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::string AdvertisingIdentifier::path() {
    return AppFolders::library() + "/advertisingIdentifier";
}

bool AdvertisingIdentifier::isWellFormed(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string AdvertisingIdentifier::advertisingIdentifier() {
    auto& state = unsaved();
    std::lock_guard lock(state.mutex);
    const std::string file = path();
    if (auto kept = files::readAll(file)) {
        std::string text = *kept;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        if (isWellFormed(text)) return upper(text);
        LOG_WARN("adsupport", "the kept advertising identifier is damaged; a new one replaces it");
    }
    const uint64_t generation = AppFolders::generation();
    if (state.generation != generation) {
        state.generation = generation;
        state.identifier.clear();
    }
    if (state.identifier.empty()) state.identifier = newIdentifier();
    if (auto written = files::writeAtomically(file, state.identifier + "\n"); !written) {
        LOG_WARN("adsupport", "the advertising identifier could not be kept: " << written.error().message);
        return state.identifier;
    }
    return std::exchange(state.identifier, {});
}

bool AdvertisingIdentifier::isAdvertisingTrackingEnabled() {
    return trackingEnabled.load();
}

void AdvertisingIdentifier::setAdvertisingTrackingEnabled(bool enabled) {
    trackingEnabled.store(enabled);
}

} // namespace core
