#pragma once
// A small leveled log to standard error. Never pass secrets (tickets, tokens, keys, device ids) to it.
// Any thread may log.
#include <sstream>
#include <string>

namespace core {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
public:
    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool enabled(LogLevel level) { return level >= Log::level(); }
    static void write(LogLevel level, const std::string& tag, const std::string& message);

    // Tests can capture what is logged; pass nullptr to restore standard error.
    using Sink = void (*)(LogLevel, const std::string& tag, const std::string& message);
    static void setSink(Sink sink);
};

} // namespace core

#define STORYAPP_LOG(lvl, tag, expr)                                                                         \
    do {                                                                                                     \
        if (::core::Log::enabled(lvl)) {                                                                     \
            std::ostringstream storyapp_log_stream_;                                                         \
            storyapp_log_stream_ << expr;                                                                    \
            ::core::Log::write(lvl, tag, storyapp_log_stream_.str());                                        \
        }                                                                                                    \
    } while (0)
#define LOG_DEBUG(tag, expr) STORYAPP_LOG(::core::LogLevel::Debug, tag, expr)
#define LOG_INFO(tag, expr) STORYAPP_LOG(::core::LogLevel::Info, tag, expr)
#define LOG_WARN(tag, expr) STORYAPP_LOG(::core::LogLevel::Warning, tag, expr)
#define LOG_ERROR(tag, expr) STORYAPP_LOG(::core::LogLevel::Error, tag, expr)
