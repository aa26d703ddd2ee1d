// Contents: level names, plain lines, the sinks and their lock, LogCapture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace procession {

namespace {
struct LogState {
  std::mutex mutex;  // the audio thread may log a device failure
  std::vector<std::pair<int, Log::Sink>> sinks;
  int next = 0;
  bool echo = false;
  LogLevel minimum = LogLevel::Info;
};
LogState& State() {
  static LogState state;
  return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

namespace {
bool IsControl(char ch) {
  auto c = static_cast<unsigned char>(ch);
  return (c < 0x20 && c != '\t') || c == 0x7f;
}

// A message as the plain lines it is written as: split at its line breaks (a closing one adds no
// line), other control characters shown as '?', so that text taken from data can neither forge a
// line nor drive the terminal.
std::vector<std::string> PlainLines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      if (i + 1 < text.size()) lines.emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;
    } else {
      lines.back().push_back(IsControl(c) ? '?' : c);
    }
  }
  return lines;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  auto& st = State();
  std::vector<Sink> sinks;
  bool toStderr;
  {
    std::lock_guard lock(st.mutex);
    if (level < st.minimum) return;
    for (auto& [token, sink] : st.sinks) sinks.push_back(sink);
    toStderr = st.sinks.empty() || st.echo;
  }
  std::vector<std::string> split;
  if (std::any_of(text.begin(), text.end(), IsControl)) split = PlainLines(text);
  auto emit = [&](std::string_view line) {
    if (toStderr) std::fprintf(stderr, "%s: %.*s\n", LogLevelName(level), static_cast<int>(line.size()), line.data());
    for (auto& sink : sinks) sink(level, line);
  };
  if (split.empty()) {
    emit(text);
  } else {
    for (const auto& line : split) emit(line);
  }
}

int Log::AddSink(Sink sink) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.sinks.emplace_back(++st.next, std::move(sink));
  return st.next;
}

void Log::RemoveSink(int token) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  std::erase_if(st.sinks, [token](auto& e) { return e.first == token; });
}

void Log::EchoToStderr(bool on) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.echo = on;
}

void Log::SetMinimumLevel(LogLevel level) {
  auto& st = State();
  std::lock_guard lock(st.mutex);
  st.minimum = level;
}

LogCapture::LogCapture() {
  token_ = Log::AddSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(token_); }

bool LogCapture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace procession
