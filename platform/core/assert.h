#pragma once
// Programming errors, as opposed to bad data or input: PROCESSION_ASSERT(cond, "what to fix")
// stops the program with the condition, the place and the fix when `cond` is false.
//
// Authored data and player input never reach an assertion: they are checked where they enter and
// reported with one clear log line. Assertions guard what the code itself promises, such as a
// precondition a header states. They are on in Debug builds and in sanitized builds (which set
// PROCESSION_ASSERTS=1), and compiled out, condition and all, in optimised builds.

#ifndef PROCESSION_ASSERTS
#ifdef NDEBUG
#define PROCESSION_ASSERTS 0
#else
#define PROCESSION_ASSERTS 1
#endif
#endif

namespace procession::detail {
[[noreturn]] void AssertionFailed(const char* condition, const char* fix, const char* file, int line);
}  // namespace procession::detail

#if PROCESSION_ASSERTS
#define PROCESSION_ASSERT(cond, fix) \
  ((cond) ? static_cast<void>(0) : ::procession::detail::AssertionFailed(#cond, fix, __FILE__, __LINE__))
#else
#define PROCESSION_ASSERT(cond, fix) static_cast<void>(0)
#endif
