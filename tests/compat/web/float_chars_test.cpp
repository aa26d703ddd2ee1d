// The web toolchain's floating-point to_chars and from_chars (compat/web/float_chars.h) against the
// desktop's standard library. On the desktop every value is compared with std::to_chars and
// std::from_chars directly; the texts of the whole table are also folded into one digest, pinned
// here, which is all the wasm build (where std:: is the shim itself) can check against.
#include "compat/web/float_chars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace procession::detail {
namespace {

// The digest of every text the table gives, recorded from the desktop's standard library (GCC 12's
// libstdc++). It changes only with the table.
constexpr uint64_t kTableDigest = 3917391326415151397ULL;

#if defined(__EMSCRIPTEN__)
constexpr bool kHaveNativeFloatChars = false;
#else
constexpr bool kHaveNativeFloatChars = true;
#endif

uint64_t Mix(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

template <class T>
T FromBits(uint64_t bits) {
  if constexpr (sizeof(T) == 4) {
    uint32_t narrow = static_cast<uint32_t>(bits);
    T v;
    std::memcpy(&v, &narrow, sizeof v);
    return v;
  } else {
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
}

// Values where shortest printing goes wrong when it goes wrong: random bit patterns over the whole
// range, integers around the exactly representable limit, powers of two (the uneven rounding
// interval), powers of ten, subnormals, decimal fractions as authors write them, and the limits.
template <class T>
std::vector<T> TableOf(int randomCount) {
  std::vector<T> values;
  uint64_t state = sizeof(T) == 4 ? 0x5eed0004 : 0x5eed0008;
  for (int i = 0; i < randomCount; ++i) {
    const T v = FromBits<T>(Mix(state));
    if (std::isfinite(v)) values.push_back(v);
  }
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<T>(i) / static_cast<T>(1000));
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<T>(i) * static_cast<T>(0.125) + static_cast<T>(0.1));
  for (int e = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits;
       e <= std::numeric_limits<T>::max_exponent; ++e) {
    const T p = std::ldexp(T(1), e);
    values.push_back(p);
    values.push_back(std::nextafter(p, T(0)));
    values.push_back(std::nextafter(p, std::numeric_limits<T>::infinity()));
  }
  for (int e = std::numeric_limits<T>::min_exponent10 - 8; e <= std::numeric_limits<T>::max_exponent10; ++e) {
    // Read from text by the C library (exact on both toolchains), not computed: long double is
    // 80 bits on the desktop and 128 on wasm.
    const std::string text = "1e" + std::to_string(e);
    const T p = sizeof(T) == 4 ? static_cast<T>(std::strtof(text.c_str(), nullptr))
                               : static_cast<T>(std::strtod(text.c_str(), nullptr));
    values.push_back(p);
    values.push_back(std::nextafter(p, T(0)));
    values.push_back(std::nextafter(p, std::numeric_limits<T>::infinity()));
  }
  const T exact = std::ldexp(T(1), std::numeric_limits<T>::digits);
  for (int i = -50; i <= 50; ++i) values.push_back(exact + static_cast<T>(i));
  for (int i = 1; i < 300; ++i)
    values.push_back(std::ldexp(static_cast<T>(i), std::numeric_limits<T>::min_exponent - 30));
  values.push_back(std::numeric_limits<T>::max());
  values.push_back(std::numeric_limits<T>::min());
  values.push_back(std::numeric_limits<T>::denorm_min());
  values.push_back(std::numeric_limits<T>::epsilon());
  values.push_back(T(0));
  values.push_back(-T(0));
  values.push_back(std::numeric_limits<T>::infinity());
  values.push_back(std::numeric_limits<T>::quiet_NaN());
  const size_t count = values.size();
  for (size_t i = 0; i < count; i += 3) values.push_back(-values[i]);
  return values;
}

struct Digest {
  uint64_t hash = 0xcbf29ce484222325ULL;
  void Add(const std::string& text) {
    for (const char c : text + '\n') hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  }
};

const std::chars_format kLayouts[] = {std::chars_format{}, std::chars_format::fixed, std::chars_format::scientific};

template <class T>
std::string Shim(T v, std::chars_format f) {
  char buf[512];
  const auto [end, ec] = FloatToChars(buf, buf + sizeof buf, v, f);
  return ec == std::errc() ? std::string(buf, end) : std::string("<error>");
}

#if !defined(__EMSCRIPTEN__)
std::string LayoutName(std::chars_format f) {
  return f == std::chars_format{} ? "plain" : f == std::chars_format::fixed ? "fixed" : "scientific";
}

template <class T>
std::string Native(T v, std::chars_format f) {
  char buf[512];
  const auto [end, ec] =
      f == std::chars_format{} ? std::to_chars(buf, buf + sizeof buf, v) : std::to_chars(buf, buf + sizeof buf, v, f);
  return ec == std::errc() ? std::string(buf, end) : std::string("<error>");
}
#endif

// Every value of the table in every layout: the shim's text, the native one's where there is one,
// and whether the text reads back as the value; returns the table's digest.
template <class T>
uint64_t CheckTable(int randomCount) {
  Digest digest;
  int mismatches = 0;
  for (const T v : TableOf<T>(randomCount)) {
    for (const std::chars_format f : kLayouts) {
      const std::string text = Shim(v, f);
      digest.Add(text);
#if !defined(__EMSCRIPTEN__)
      const std::string native = Native(v, f);
      if (text != native && ++mismatches <= 20) {
        ADD_FAILURE() << LayoutName(f) << " of " << std::hexfloat << v << ": '" << text << "', the standard library '"
                      << native << "'";
      }
#endif
      T back{};
      const auto [ptr, ec] = FloatFromChars(text.data(), text.data() + text.size(), back, std::chars_format::general);
      const bool same = std::isnan(v) ? std::isnan(back) && std::signbit(back) == std::signbit(v)
                                      : back == v && std::signbit(back) == std::signbit(v);
      if ((ec != std::errc() || ptr != text.data() + text.size() || !same) && ++mismatches <= 20) {
        ADD_FAILURE() << "'" << text << "' does not read back as " << std::hexfloat << v;
      }
    }
  }
  return digest.hash;
}

TEST(FloatCharsTest, EveryValueOfTheTableIsWrittenAsTheStandardLibraryWritesItAndReadsBack) {
  const uint64_t doubles = CheckTable<double>(30000);
  const uint64_t floats = CheckTable<float>(30000);
  const uint64_t both = doubles ^ (floats * 0x100000001b3ULL);
  EXPECT_EQ(both, kTableDigest) << "the table's texts differ from the desktop standard library's"
                                << (kHaveNativeFloatChars ? " (or the table changed: pin the new digest)" : "");
}

TEST(FloatCharsTest, ShortBuffersAreReportedAsTooSmall) {
  char buf[4];
  EXPECT_EQ(FloatToChars(buf, buf + sizeof buf, 12345.5, std::chars_format{}).ec, std::errc::value_too_large);
  EXPECT_EQ(FloatToChars(buf, buf + sizeof buf, 1e300, std::chars_format::fixed).ec, std::errc::value_too_large);
  const auto fits = FloatToChars(buf, buf + sizeof buf, 0.25f, std::chars_format{});
  EXPECT_EQ(fits.ec, std::errc());
  EXPECT_EQ(std::string(buf, fits.ptr), "0.25");
}

struct ReadCase {
  const char* text;
  std::chars_format format;
};

// What from_chars accepts, where it stops and what it reports, for texts at the pattern's edges.
const ReadCase kReadCases[] = {
    {"0", std::chars_format::general},
    {"-0", std::chars_format::general},
    {"1.5", std::chars_format::general},
    {"1.", std::chars_format::general},
    {".5", std::chars_format::general},
    {".", std::chars_format::general},
    {"-", std::chars_format::general},
    {"", std::chars_format::general},
    {"+1", std::chars_format::general},
    {" 1", std::chars_format::general},
    {"1e5", std::chars_format::general},
    {"1E-5", std::chars_format::general},
    {"1e", std::chars_format::general},
    {"1e+", std::chars_format::general},
    {"1e-x", std::chars_format::general},
    {"2.5e+3x", std::chars_format::general},
    {"0x1p3", std::chars_format::general},
    {"00012.50", std::chars_format::general},
    {"0.000000000000000000000000000000000000000000001", std::chars_format::general},
    {"1e400", std::chars_format::general},
    {"-1e400", std::chars_format::general},
    {"1e-400", std::chars_format::general},
    {"4.9e-324", std::chars_format::general},
    {"2.4703282292062327e-324", std::chars_format::general},
    {"2.4703282292062328e-324", std::chars_format::general},
    {"1.7976931348623157e308", std::chars_format::general},
    {"1.7976931348623159e308", std::chars_format::general},
    {"3.4028235e38", std::chars_format::general},
    {"3.4028236e38", std::chars_format::general},
    {"1e-46", std::chars_format::general},
    {"0.1000000000000000055511151231257827021181583404541015625", std::chars_format::general},
    {"9007199254740993", std::chars_format::general},
    {"9007199254740993.0000000000000000000000000000000000000000000000000000001", std::chars_format::general},
    {"16777217", std::chars_format::general},
    {"16777217.000000000000000001", std::chars_format::general},
    {"1e99999999999999999999", std::chars_format::general},
    {"1e-99999999999999999999", std::chars_format::general},
    {"0e99999999999999999999", std::chars_format::general},
    {"inf", std::chars_format::general},
    {"-INF", std::chars_format::general},
    {"Infinity", std::chars_format::general},
    {"infinit", std::chars_format::general},
    {"nan", std::chars_format::general},
    {"-NaN", std::chars_format::general},
    {"nan(123abc_)", std::chars_format::general},
    {"nan(12", std::chars_format::general},
    {"nan()", std::chars_format::general},
    {"in", std::chars_format::general},
    {"1e5", std::chars_format::fixed},
    {"1.25", std::chars_format::fixed},
    {"1.25", std::chars_format::scientific},
    {"1.25e2", std::chars_format::scientific},
    {"1.25e", std::chars_format::scientific},
};

// A reading as text: where it stopped, how it ended and the value's bits (a NaN by its sign alone,
// since the libraries differ in the payload they keep). Built the same way on both toolchains.
template <class T>
std::string ReadingText(ptrdiff_t consumed, std::errc ec, T v) {
  const char* outcome = ec == std::errc()                      ? "ok"
                        : ec == std::errc::invalid_argument    ? "invalid"
                        : ec == std::errc::result_out_of_range ? "out-of-range"
                                                               : "other";
  std::string value;
  if (std::isnan(v)) {
    value = std::signbit(v) ? "-nan" : "nan";
  } else {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(bits));
    value = buf;
  }
  return std::to_string(consumed) + " " + outcome + " " + value;
}

template <class T>
std::string ReadShim(const ReadCase& c, T start) {
  T v = start;
  const char* last = c.text + std::strlen(c.text);
  const auto [ptr, ec] = FloatFromChars(c.text, last, v, c.format);
  return ReadingText(ptr - c.text, ec, v);
}

#if !defined(__EMSCRIPTEN__)
template <class T>
std::string ReadNative(const ReadCase& c, T start) {
  T v = start;
  const char* last = c.text + std::strlen(c.text);
  const auto [ptr, ec] = std::from_chars(c.text, last, v, c.format);
  return ReadingText(ptr - c.text, ec, v);
}
#endif

TEST(FloatCharsTest, ReadingStopsAndFailsWhereTheStandardLibraryDoes) {
  Digest digest;
  for (const ReadCase& c : kReadCases) {
    const std::string asDouble = ReadShim<double>(c, 7.0);
    const std::string asFloat = ReadShim<float>(c, 7.0f);
    digest.Add(asDouble);
    digest.Add(asFloat);
#if !defined(__EMSCRIPTEN__)
    EXPECT_EQ(asDouble, ReadNative<double>(c, 7.0)) << "double from '" << c.text << "'";
    EXPECT_EQ(asFloat, ReadNative<float>(c, 7.0f)) << "float from '" << c.text << "'";
#endif
  }
  constexpr uint64_t kReadDigest = 17993781603538790288ULL;  // recorded as kTableDigest
  EXPECT_EQ(digest.hash, kReadDigest) << "the readings differ from the desktop standard library's";
}

}  // namespace
}  // namespace procession::detail
