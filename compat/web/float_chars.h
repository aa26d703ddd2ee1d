// Floating-point to_chars and from_chars on the C library, for a standard library that lacks them:
//   FloatToChars    the shortest decimal that reads back as the value, laid out as std::to_chars lays
//                   it out (plain, fixed or scientific);
//   FloatFromChars  std::from_chars' pattern, range errors and results (general, fixed, scientific).
// The digits come from printf's correctly rounded %e and the round trip is checked with strtod or
// strtof, both exact in the C libraries used (glibc, musl). Numbers are handed to the C library
// without a radix point, so the C locale's point never matters. Header-only: the web toolchain's
// <charconv> wraps it, and the desktop test compares it with the desktop's standard library.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>

namespace procession::detail {

// The shortest round-trip digits of a finite, nonzero, positive value: value ~= 0.DIGITS x 10^(exponent+1),
// that is the first digit stands for 10^exponent.
struct ShortestDigits {
  char digits[20];
  int count = 0;
  int exponent = 0;
};

template <class T>
T ParseDecimal(const char* digits, int count, long long exponent) {
  // "DIGITSe-N": an integer mantissa and an exponent, no radix point.
  std::string text(digits, static_cast<size_t>(count));
  text += 'e';
  text += std::to_string(exponent);
  if constexpr (std::is_same_v<T, float>) {
    return std::strtof(text.c_str(), nullptr);
  } else {
    return std::strtod(text.c_str(), nullptr);
  }
}

template <class T>
ShortestDigits FindShortestDigits(T value) {
  constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
  ShortestDigits best;
  for (int precision = 1; precision <= kMaxDigits; ++precision) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
    // text is "D[.DDD]e±XX": gather the digits, skipping whatever character the locale uses as point.
    ShortestDigits d;
    const char* p = text;
    for (; *p != 'e'; ++p) {
      if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
    }
    d.exponent = std::atoi(p + 1);
    const long long scale = static_cast<long long>(d.exponent) - (d.count - 1);
    const T nearest = ParseDecimal<T>(d.digits, d.count, scale);
    if (nearest == value) return d;
    // Beside a power of two the interval that reads back as value is narrower below than above, so
    // the nearest decimal of this length can miss it while its neighbour on the other side is inside.
    ShortestDigits n = d;
    if (nearest < value) {
      int i = n.count - 1;
      while (i >= 0 && n.digits[i] == '9') n.digits[i--] = '0';
      if (i < 0) continue;  // 99..9 rounds up to a longer number: not this length
      ++n.digits[i];
    } else {
      int i = n.count - 1;
      while (i >= 0 && n.digits[i] == '0') n.digits[i--] = '9';
      if (i < 0) continue;
      --n.digits[i];
      if (n.digits[0] == '0') continue;  // 10..0 - 1 has one digit fewer: found at a shorter length
    }
    if (ParseDecimal<T>(n.digits, n.count, scale) == value) return n;
    best = d;
  }
  return best;  // max_digits10 digits always read back; not reached
}

// Writes text into [first, last) or reports value_too_large.
inline std::to_chars_result PutChars(char* first, char* last, const char* text, size_t length) {
  if (static_cast<size_t>(last - first) < length) return {last, std::errc::value_too_large};
  std::memcpy(first, text, length);
  return {first + length, std::errc()};
}

template <class T>
std::to_chars_result FloatToChars(char* first, char* last, T value, std::chars_format format) {
  const bool fixedOnly = format == std::chars_format::fixed;
  const bool scientificOnly = format == std::chars_format::scientific;
  if (format != std::chars_format{} && !fixedOnly && !scientificOnly) {
    // The general and hex layouts are not provided: nothing here writes them, and a wrong layout
    // would go unnoticed in a data file.
    std::fputs("to_chars: only the plain, fixed and scientific layouts exist on this toolchain\n", stderr);
    std::abort();
  }
  std::string out;
  if (std::signbit(value)) out += '-';
  if (std::isnan(value)) {
    out += "nan";
    return PutChars(first, last, out.data(), out.size());
  }
  if (std::isinf(value)) {
    out += "inf";
    return PutChars(first, last, out.data(), out.size());
  }
  if (value == 0) {
    out += scientificOnly ? "0e+00" : "0";
    return PutChars(first, last, out.data(), out.size());
  }
  const T magnitude = std::fabs(value);
  const ShortestDigits d = FindShortestDigits(magnitude);
  const int n = d.count;
  const int e = d.exponent;
  const int last10 = e - (n - 1);  // the power of ten of the last digit

  std::string scientific(1, d.digits[0]);
  if (n > 1) {
    scientific += '.';
    scientific.append(d.digits + 1, static_cast<size_t>(n - 1));
  }
  char exponentText[16];
  std::snprintf(exponentText, sizeof exponentText, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
  scientific += exponentText;

  // The fixed layout's length, without building it: an integer keeps all its digits.
  const size_t fixedLength = last10 >= 0 ? static_cast<size_t>(n + last10)
                             : e >= 0    ? static_cast<size_t>(n + 1)
                                         : static_cast<size_t>(n + 1 - e);
  const bool useFixed = fixedOnly || (!scientificOnly && fixedLength <= scientific.size());
  if (!useFixed) {
    out += scientific;
  } else if (last10 >= 0) {
    // An integer: its exact digits, as the standard libraries print them, not the shortest digits
    // padded with zeros (the value lies between those and the next decimal).
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(magnitude));
    out += text;
  } else if (e >= 0) {
    out.append(d.digits, static_cast<size_t>(e + 1));
    out += '.';
    out.append(d.digits + e + 1, static_cast<size_t>(n - e - 1));
  } else {
    out += "0.";
    out.append(static_cast<size_t>(-e - 1), '0');
    out.append(d.digits, static_cast<size_t>(n));
  }
  return PutChars(first, last, out.data(), out.size());
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether [p, last) starts with word, in any case.
inline bool StartsWithWord(const char* p, const char* last, const char* word) {
  for (; *word != '\0'; ++word, ++p) {
    if (p == last || Lower(*p) != *word) return false;
  }
  return true;
}

template <class T>
std::from_chars_result FloatFromChars(const char* first, const char* last, T& value, std::chars_format format) {
  if (format == std::chars_format::hex || (format & std::chars_format::general) == std::chars_format{}) {
    std::fputs("from_chars: only the general, fixed and scientific patterns exist on this toolchain\n", stderr);
    std::abort();
  }
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (StartsWithWord(p, last, "inf")) {
    p += StartsWithWord(p, last, "infinity") ? 8 : 3;
    value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return {p, std::errc()};
  }
  if (StartsWithWord(p, last, "nan")) {
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = std::copysign(std::numeric_limits<T>::quiet_NaN(), negative ? T(-1) : T(1));
    return {p, std::errc()};
  }
  // The digits without their point, and the power of ten of the last one.
  std::string digits;
  long long exponent = 0;
  bool nonzero = false;
  bool any = false;
  for (; p != last && IsDigit(*p); ++p) {
    any = true;
    nonzero = nonzero || *p != '0';
    if (!digits.empty() || *p != '0') digits += *p;
  }
  if (p != last && *p == '.') {
    ++p;
    for (; p != last && IsDigit(*p); ++p) {
      any = true;
      nonzero = nonzero || *p != '0';
      if (!digits.empty() || *p != '0') digits += *p;
      --exponent;
    }
  }
  if (!any) return {first, std::errc::invalid_argument};
  bool hasExponent = false;
  if (format != std::chars_format::fixed && p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    const bool minus = q != last && *q == '-';
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && IsDigit(*q)) {
      long long written = 0;
      for (; q != last && IsDigit(*q); ++q) {
        if (written < 1000000000LL) written = written * 10 + (*q - '0');  // far past any finite value
      }
      exponent += minus ? -written : written;
      hasExponent = true;
      p = q;
    }
  }
  if (format == std::chars_format::scientific && !hasExponent) return {first, std::errc::invalid_argument};
  if (!nonzero) {
    value = negative ? -T(0) : T(0);
    return {p, std::errc()};
  }
  // Digits past the 800th cannot change a correctly rounded double but for the sticky last one.
  if (digits.size() > 800) {
    const bool rest = digits.find_first_not_of('0', 800) != std::string::npos;
    exponent += static_cast<long long>(digits.size()) - 801;
    digits.resize(800);
    digits += rest ? '1' : '0';
  }
  const T magnitude = ParseDecimal<T>(digits.data(), static_cast<int>(digits.size()), exponent);
  if (std::isinf(magnitude) || magnitude == 0) return {p, std::errc::result_out_of_range};
  value = negative ? -magnitude : magnitude;
  return {p, std::errc()};
}

}  // namespace procession::detail
