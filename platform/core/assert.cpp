#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace procession::detail {

void AssertionFailed(const char* condition, const char* fix, const char* file, int line) {
  // Straight to stderr: the log's sinks may be the very code that broke its promise.
  std::fprintf(stderr, "%s:%d: assertion failed: %s: %s\n", file, line, condition, fix);
  std::fflush(stderr);
  std::abort();
}

}  // namespace procession::detail
