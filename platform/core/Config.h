#pragma once
// The app's configuration: built-in hosts, ports, keys and app ids, read from "config.json" in the bundle.
// The program and tests may override values at run time (for example, to point the hosts at a local
// content server). Thread-safe.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/core/Json.h"

namespace core {

class Config {
public:
    // The process-wide configuration, loaded from the bundle on first use.
    static Config& shared();

    // The bundle folder: $STORYAPP_BUNDLE when set, else the resources folder the build was made from.
    static std::string bundlePath();

    // Values by flat key ("tea.key.stat", "host.story", ...). A missing key or a value of another type
    // answers the fallback.
    std::string string(const std::string& key, const std::string& fallback = "") const;
    int64_t integer(const std::string& key, int64_t fallback = 0) const;
    bool boolean(const std::string& key, bool fallback = false) const;
    Json value(const std::string& key) const; // null when missing
    bool has(const std::string& key) const;

    void set(const std::string& key, Json value);
    // Reads the bundle's file again, dropping overrides.
    void reload();

private:
    Config();
    mutable std::mutex mutex_;
    Json values_;
};

} // namespace core
