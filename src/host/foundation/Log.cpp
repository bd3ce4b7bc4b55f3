/*
 * Formats log lines and hands them to a replaceable sink or, when none is set, to stderr if they
 * reach the threshold. logf builds the text and logMessage chooses the destination. The threshold
 * is atomic; the sink has a mutex, held while a line is delivered, so lines from several threads
 * do not mix.
 */
#include "host/foundation/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace host {
namespace {

LogLevel initialThreshold() {
  const char* env = std::getenv("ZIBS_LOG");
  if (!env) return LogLevel::Info;
  if (!std::strcmp(env, "debug")) return LogLevel::Debug;
  if (!std::strcmp(env, "warning")) return LogLevel::Warning;
  if (!std::strcmp(env, "error")) return LogLevel::Error;
  return LogLevel::Info;
}

std::atomic<LogLevel>& threshold() {
  // The environment is read once, on first use; changing the variable later has no effect.
  static std::atomic<LogLevel> level{initialThreshold()};
  return level;
}

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& sink() {
  static LogSink s;
  return s;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void setLogThreshold(LogLevel level) { threshold().store(level); }
LogLevel logThreshold() { return threshold().load(); }

LogSink setLogSink(LogSink s) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  LogSink old = std::move(sink());
  sink() = std::move(s);
  return old;
}

void logMessage(LogLevel level, const std::string& text) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  // A captured sink sees every line, so tests can check debug output too.
  if (sink()) {
    // The mutex is held during this call, so a sink must not log or call setLogSink itself.
    sink()(level, text);
    return;
  }
  if (level < threshold().load()) return;
  std::fprintf(stderr, "[%s] %s\n", levelName(level), text.c_str());
}

void logf(LogLevel level, const char* format, ...) {
  // Spares the formatting of a line that would be dropped; with a sink set the line goes on,
  // whatever its level.
  if (level < threshold().load()) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (!sink()) return;
  }
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // This pass only measures, and uses up the copy so that args is still fresh for the second pass.
  // For "%d" with 42, n is 2 and the buffer takes 3 bytes, the last for the terminating null.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(args);
  logMessage(level, text);
}

}  // namespace host
