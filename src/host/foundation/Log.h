#pragma once
// One log function for every layer: stderr, with a level. Tests can capture it.
#include <functional>
#include <string>

namespace host {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Lines below the threshold are dropped (default Info; ZIBS_LOG=debug lowers it).
void setLogThreshold(LogLevel level);
LogLevel logThreshold();

// Replaces stderr as the destination; an empty function restores it. Returns the old sink.
using LogSink = std::function<void(LogLevel, const std::string&)>;
LogSink setLogSink(LogSink sink);

void logMessage(LogLevel level, const std::string& text);
void logf(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

#define ZLOG_DEBUG(...) ::host::logf(::host::LogLevel::Debug, __VA_ARGS__)
#define ZLOG_INFO(...) ::host::logf(::host::LogLevel::Info, __VA_ARGS__)
#define ZLOG_WARN(...) ::host::logf(::host::LogLevel::Warning, __VA_ARGS__)
#define ZLOG_ERROR(...) ::host::logf(::host::LogLevel::Error, __VA_ARGS__)

}  // namespace host
