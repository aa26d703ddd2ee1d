/*
 * Sends log messages to registered sinks or stderr, and produces repeatable pseudo-random numbers.
 * A message is filtered by level, cut into plain lines if it holds control characters, then handed
 * to the sinks that were registered when the write began. The sink list, echo flag and minimum
 * level live in one mutex-guarded state, built on first use. The random half turns a seed into two
 * state words, which each draw advances, so the order of draws decides the results.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine.h"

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
// The cast keeps bytes of 0x80 and above, as in UTF-8 text, from comparing as negative numbers and
// being taken for control characters. Line breaks do count as control, which is what sends such
// text to PlainLines.
bool IsControl(char ch) {
  auto c = static_cast<unsigned char>(ch);
  return (c < 0x20 && c != '\t') || c == 0x7f;
}

// A message as the plain lines it is written as: split at its line breaks (a closing one adds no
// line), other control characters shown as '?', so that text taken from data can neither forge a
// line nor drive the terminal.
std::vector<std::string> PlainLines(std::string_view text) {
  // Starts with one empty line, so the result is never empty; Write relies on that to tell split
  // text from text that needed no splitting.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      if (i + 1 < text.size()) lines.emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Drops the first half of a "\r\n" pair. A lone '\r' falls through and is shown as '?'.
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
    // Sinks are copied under the lock and called after it is released. The mutex is not recursive,
    // so a sink that logs or removes itself would deadlock if called while it was held.
    for (auto& [token, sink] : st.sinks) sinks.push_back(sink);
    toStderr = st.sinks.empty() || st.echo;
  }
  std::vector<std::string> split;
  if (std::any_of(text.begin(), text.end(), IsControl)) split = PlainLines(text);
  auto emit = [&](std::string_view line) {
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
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
  // Tokens count up from 1 and are not handed out again after a removal.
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
  // The sink holds this object's address, so the object has to stay in place until its destructor
  // removes the sink.
  token_ = Log::AddSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { Log::RemoveSink(token_); }

bool LogCapture::Contains(std::string_view fragment) const {
  // Lines are searched one by one, so a fragment that spans a line break is not found.
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

// ---------------------------------------------------------------------------------------------
// Random: xoroshiro128** seeded through splitmix64.

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
  uint64_t x = seed;
  s_[0] = SplitMix(x);
  s_[1] = SplitMix(x);
  // From an all-zero state the generator would return 0 forever.
  if ((s_[0] | s_[1]) == 0) s_[1] = 1;
}

uint32_t RandomGenerator::NextU32() {
  uint64_t s0 = s_[0], s1 = s_[1];
  uint64_t result = Rotl(s0 * 5, 7) * 9;
  s1 ^= s0;
  s_[0] = Rotl(s0, 24) ^ s1 ^ (s1 << 16);
  s_[1] = Rotl(s1, 37);
  return static_cast<uint32_t>(result >> 32);
}

float RandomGenerator::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 are reachable and every value is exact.
  return static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
}

float RandomGenerator::Range(float min, float max) {
  const float t = Value();
  const float span = max - min;
  // A span wider than the largest float is worked out in double, which holds it.
  float v = std::isinf(span) && std::isfinite(min) && std::isfinite(max)
                ? static_cast<float>(min + (static_cast<double>(max) - min) * t)
                : min + span * t;
  // The bounds may come in either order, and the clamp stops rounding from carrying the result
  // past them.
  float lo = min < max ? min : max, hi = min < max ? max : min;
  return v < lo ? lo : (v > hi ? hi : v);
}

int RandomGenerator::Range(int min, int max) {
  // An empty or reversed range returns min without a draw, so the sequence does not advance.
  if (max <= min) return min;
  uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  if (range > 0xffffffffull) range = 0xffffffffull;
  uint32_t r = static_cast<uint32_t>(range);
  // Lemire's nearly divisionless unbiased bounded integer.
  uint64_t m = static_cast<uint64_t>(NextU32()) * r;
  uint32_t low = static_cast<uint32_t>(m);
  if (low < r) {
    // This is 2^32 mod r. For r = 6 it is 4, so products whose low half is 0 to 3 are drawn again,
    // which leaves the same number of draws for each result.
    uint32_t threshold = static_cast<uint32_t>(-r) % r;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextU32()) * r;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32));
}

void Random::Seed(uint64_t seed) { Generator().Seed(seed); }
float Random::Value() { return Generator().Value(); }
float Random::Range(float min, float max) { return Generator().Range(min, max); }
int Random::Range(int min, int max) { return Generator().Range(min, max); }
RandomGenerator& Random::Generator() { return Engine::Current().RandomGen(); }

}  // namespace procession
