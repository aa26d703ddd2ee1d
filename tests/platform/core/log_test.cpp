/*
 * Checks how a logged message is split into captured lines. A newline, with or without a carriage
 * return before it, ends a line, while a carriage return elsewhere is shown as a question mark
 * like other control characters. An empty message still gives one empty line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace procession {
namespace {

TEST(Log, EveryLineOfAMessageIsAPlainLineWithItsLevel) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  // clang-format off
  const Case cases[] = {
      {"one line", "ready", {"ready"}},
      {"empty", "", {""}},
      {"split at newlines", "first\nsecond", {"first", "second"}},
      {"a closing newline adds no line", "first\r\nsecond\n", {"first", "second"}},
      {"blank line kept inside", "a\n\nb", {"a", "", "b"}},
      {"control characters shown as ?", std::string("x\x1b[2Jy\rz\0w", 10), {"x?[2Jy?z?w"}},
      {"tabs and UTF-8 kept", "a\tb \xc3\xa9", {"a\tb \xc3\xa9"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture capture;
    Log::Warning(c.text);
    std::vector<std::string> got;
    for (const auto& line : capture.Lines()) {
      // The level is repeated on each line, not just on the message's first.
      EXPECT_EQ(line.level, LogLevel::Warning);
      got.push_back(line.text);
    }
    EXPECT_EQ(got, c.lines);
  }
}

}  // namespace
}  // namespace procession
