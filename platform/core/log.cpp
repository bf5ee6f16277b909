/*
 * Sends log lines through one process-wide spdlog logger and lets captures listen in. The logger's
 * sink list is not edited in place: ConfigureLog and LogCapture change the registry's lists under
 * its mutex, then Rebuild publishes a fresh logger. LogLine just loads the current logger, so
 * writers don't take that mutex. A capture shares its sink with the registry, which lists it from
 * the capture's construction to its destruction.
 */
#include "platform/core/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/core/atomic_shared.h"

namespace cr {
namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    case LogLevel::Off:
      return spdlog::level::off;
  }
  return spdlog::level::info;
}

// spdlog has more levels than LogLevel: trace folds into Debug, and critical falls to the default
// and becomes Error.
LogLevel FromSpd(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
      return LogLevel::Debug;
    case spdlog::level::info:
      return LogLevel::Info;
    case spdlog::level::warn:
      return LogLevel::Warning;
    default:
      return LogLevel::Error;
  }
}

// Capture sinks see every line; the console and file sinks filter by the chosen level.
struct Registry {
  // Guards the lists and level below; logger is read without it.
  std::mutex mutex;
  AtomicShared<spdlog::logger> logger;
  LogLevel level = LogLevel::Info;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> outputs;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> captures;

  // Callers hold mutex, except Reg's initialiser, where no other thread can see the registry yet.
  void Rebuild() {
    std::vector<spdlog::sink_ptr> sinks = outputs;
    sinks.insert(sinks.end(), captures.begin(), captures.end());
    auto next = std::make_shared<spdlog::logger>("castle-reach", sinks.begin(), sinks.end());
    // The logger passes every level on and the sinks' own levels decide; a stricter level here
    // would hide lines from captures too.
    next->set_level(spdlog::level::trace);
    // Error lines are flushed at once instead of waiting in the file's buffer.
    next->flush_on(spdlog::level::err);
    logger.store(std::move(next));
  }
};

Registry& Reg() {
  static Registry* reg = [] {
    auto* r = new Registry;  // never destroyed: logging must work during static teardown
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    console->set_level(spdlog::level::info);
    r->outputs.push_back(console);
    // Publishes a console logger at Info, so LogLine has one to load before ConfigureLog is
    // called.
    r->Rebuild();
    return r;
  }();
  return *reg;
}

}  // namespace

// Matching is exact and case-sensitive, "warn" works like "warning", and out keeps its value when
// nothing matches.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
  static constexpr std::pair<std::string_view, LogLevel> kNames[] = {
      {"debug", LogLevel::Debug},  {"info", LogLevel::Info},   {"warning", LogLevel::Warning},
      {"warn", LogLevel::Warning}, {"error", LogLevel::Error}, {"off", LogLevel::Off}};
  for (const auto& [name, level] : kNames) {
    if (name == text) {
      out = level;
      return true;
    }
  }
  return false;
}

void ConfigureLog(const LogOptions& options) {
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  // Built aside first: if opening the file throws, the registry keeps its former outputs and
  // logger.
  std::vector<std::shared_ptr<spdlog::sinks::sink>> outputs;
  auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
  console->set_level(ToSpd(options.level));
  outputs.push_back(console);
  if (!options.file.empty()) {
    try {
      // The true truncates, so an existing file loses its old content.
      auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(options.file, true);
      file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
      file->set_level(ToSpd(options.level));
      outputs.push_back(file);
    } catch (const spdlog::spdlog_ex& e) {
      throw std::runtime_error("cannot open log file '" + options.file + "': " + e.what());
    }
  }
  reg.level = options.level;
  reg.outputs = std::move(outputs);
  reg.Rebuild();
}

void LogLine(LogLevel level, std::string_view message) {
  // The local shared pointer keeps this logger and its sinks alive for the call, even if Rebuild
  // replaces it meanwhile.
  auto logger = Reg().logger.load();
  // The message goes in as an argument, so braces in it are printed and not read as format fields.
  logger->log(ToSpd(level), "{}", message);
}

class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Returns a copy, so callers can walk the lines while other threads go on logging.
  std::vector<CapturedLine> Snapshot() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 protected:
  // base_sink calls this with mutex_ already held, so locking it here would deadlock. The payload
  // is only a view, hence the copied string.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.push_back({FromSpd(msg.level), std::string(msg.payload.begin(), msg.payload.end())});
  }
  void flush_() override {}

 private:
  std::vector<CapturedLine> lines_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  reg.captures.push_back(sink_);
  reg.Rebuild();
}

LogCapture::~LogCapture() {
  Registry& reg = Reg();
  std::lock_guard lock(reg.mutex);
  // Compares pointers, so other captures stay listed.
  std::erase(reg.captures, std::static_pointer_cast<spdlog::sinks::sink>(sink_));
  reg.Rebuild();
}

std::vector<CapturedLine> LogCapture::Lines() const { return sink_->Snapshot(); }

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (auto& line : sink_->Snapshot()) out.push_back(line.text);
  return out;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::vector<std::string> out;
  for (auto& line : sink_->Snapshot()) {
    if (line.level == level) out.push_back(line.text);
  }
  return out;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

size_t LogCapture::Count(std::string_view text) const {
  auto lines = sink_->Snapshot();
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const CapturedLine& l) { return l.text == text; }));
}

void LogCapture::Clear() { sink_->Clear(); }

}  // namespace cr
