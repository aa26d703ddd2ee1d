#pragma once
// The log: plain lines with a level, sent to sinks or standard error.
//
// Contents: LogLevel, Log (the static writer and its sinks), LogCapture (records lines for tests).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace procession {

enum class LogLevel { Debug, Info, Warning, Error };
const char* LogLevelName(LogLevel level);

// Plain lines with a level. Sinks receive every line; by default lines go to standard error. A
// message with line breaks gives one line per part, and other control characters show as '?'.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  static void Write(LogLevel level, std::string_view text);
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Returns a token for RemoveSink. While any sink is installed, the default stderr output is off
  // unless EchoToStderr(true).
  static int AddSink(Sink sink);
  static void RemoveSink(int token);
  static void EchoToStderr(bool on);
  static void SetMinimumLevel(LogLevel level);
};

// Records every log line while alive; for tests.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<Line>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int token_;
};

}  // namespace procession
