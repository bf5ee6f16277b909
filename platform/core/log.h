#pragma once
// The host's debug log: plain and error lines, to the console and optionally to a file.
// Tests attach a LogCapture to assert the exact lines a behaviour writes.

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace cr {

enum class LogLevel { Debug, Info, Warning, Error, Off };

// Parses "debug", "info", "warning", "error" or "off"; returns false on anything else.
bool ParseLogLevel(std::string_view text, LogLevel& out);

struct LogOptions {
  LogLevel level = LogLevel::Info;
  std::string file;  // empty: console only
};

// Sets up the console (and file) output. Safe to call again; the last call wins.
// Throws std::runtime_error when the log file cannot be opened.
void ConfigureLog(const LogOptions& options);

void LogLine(LogLevel level, std::string_view message);

inline void Log(std::string_view message) { LogLine(LogLevel::Info, message); }
inline void LogDebug(std::string_view message) { LogLine(LogLevel::Debug, message); }
inline void LogWarning(std::string_view message) { LogLine(LogLevel::Warning, message); }
inline void LogError(std::string_view message) { LogLine(LogLevel::Error, message); }

template <class... A>
void Log(fmt::format_string<A...> f, A&&... args) {
  LogLine(LogLevel::Info, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void LogDebug(fmt::format_string<A...> f, A&&... args) {
  LogLine(LogLevel::Debug, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void LogWarning(fmt::format_string<A...> f, A&&... args) {
  LogLine(LogLevel::Warning, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void LogError(fmt::format_string<A...> f, A&&... args) {
  LogLine(LogLevel::Error, fmt::format(f, std::forward<A>(args)...));
}

struct CapturedLine {
  LogLevel level;
  std::string text;
  bool operator==(const CapturedLine&) const = default;
};

// Collects every line logged while it lives (from any thread), whatever the level filter.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<CapturedLine> Lines() const;
  std::vector<std::string> Texts() const;                // every line's text
  std::vector<std::string> Texts(LogLevel level) const;  // lines of one level
  bool Contains(std::string_view text) const;            // a line equal to text
  size_t Count(std::string_view text) const;
  void Clear();

  class Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace cr
