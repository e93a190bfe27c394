/*
 * Drops messages below a process-wide level and hands the rest to an installed sink or to standard
 * error. Level and sink are atomics, so they can change while other threads log.
 */
#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace core {

namespace {
std::atomic<LogLevel> gLevel{LogLevel::Info};
std::atomic<Log::Sink> gSink{nullptr};
std::mutex gWriteMutex;

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    case LogLevel::Off:
        break;
    }
    return "";
}
} // namespace

void Log::setLevel(LogLevel level) {
    gLevel = level;
}
LogLevel Log::level() {
    return gLevel;
}
void Log::setSink(Sink sink) {
    gSink = sink;
}

void Log::write(LogLevel level, const std::string& tag, const std::string& message) {
    if (!enabled(level)) return;
    // The sink is loaded once, so a concurrent setSink(nullptr) cannot clear it between test and
    // call. It runs outside the mutex, so calls to it may overlap.
    if (Sink sink = gSink.load()) {
        sink(level, tag, message);
        return;
    }
    std::lock_guard lock(gWriteMutex);
    std::fprintf(stderr, "[%s] %s: %s\n", levelName(level), tag.c_str(), message.c_str());
}

} // namespace core
