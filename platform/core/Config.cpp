/*
 * Holds one JSON object in memory and answers typed lookups from it, with a mutex around each
 * access because overrides can arrive from other threads. The object comes from the bundle's file
 * at first use and again on reload. A file that cannot be read or parsed is logged and becomes an
 * empty object, so lookups then give their fallbacks.
 */
#include "platform/core/Config.h"

#include <cstdlib>
#include <fstream>

#include "platform/core/Log.h"

#ifndef STORYAPP_BUNDLE_DIR
// A relative path, so this default depends on the process's working directory.
#define STORYAPP_BUNDLE_DIR "app/resources"
#endif

namespace core {

namespace {
Json loadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        LOG_ERROR("config", "cannot read " << path);
        return Json::object();
    }
    // With exceptions off, bad JSON comes back as a discarded value.
    Json parsed = Json::parse(in, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        LOG_ERROR("config", "not a JSON object: " << path);
        return Json::object();
    }
    return parsed;
}
} // namespace

Config& Config::shared() {
    // Never destroyed: threads that live for the whole process read it while statics are torn down at exit.
    static auto* instance = new Config();
    return *instance;
}

std::string Config::bundlePath() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("STORYAPP_BUNDLE"); env != nullptr && *env != '\0') return env;
    return STORYAPP_BUNDLE_DIR;
}

Config::Config() : values_(loadFile(bundlePath() + "/config.json")) {}

void Config::reload() {
    // Read before locking, so readers never wait for the disk.
    Json fresh = loadFile(bundlePath() + "/config.json");
    std::lock_guard lock(mutex_);
    values_ = std::move(fresh);
}

std::string Config::string(const std::string& key, const std::string& fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return (it != values_.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

int64_t Config::integer(const std::string& key, int64_t fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // No conversion takes place: 3.0 or "3" gives the fallback.
    return (it != values_.end() && it->is_number_integer()) ? it->get<int64_t>() : fallback;
}

bool Config::boolean(const std::string& key, bool fallback) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    return (it != values_.end() && it->is_boolean()) ? it->get<bool>() : fallback;
}

Json Config::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Returns a copy, usable after the lock is released.
    return it != values_.end() ? *it : Json();
}

bool Config::has(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return values_.contains(key);
}

void Config::set(const std::string& key, Json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
}

} // namespace core
