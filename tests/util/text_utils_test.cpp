/*
 * Checks how TextUtils shortens numbers and looks up terms. Both depend on process-wide state, the
 * current Culture and the current Localisation, so each test that sets one puts it back before the
 * next test runs.
 */
#include "util/text_utils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/io/localisation.h"

namespace procession {
namespace {

// Values below 1000, negative ones included, are printed in full; larger ones get one decimal and
// a letter. The largest int64_t is the exception and is printed in full, while the value just
// below it is shortened.
TEST(TextUtilsParse, WritesCompactNumbers) {
  struct Case {
    int64_t n;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0, "0"},
      {999, "999"},
      {-5000, "-5000"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {1000, "1.0K"},
      {1050, "1.1K"},  // 1.05f lies just below 1.05 but reads as 1.05
      {1150, "1.2K"},
      {1250, "1.3K"},  // half away from zero, not to even
      {1500, "1.5K"},
      {12345, "12.3K"},
      {999999, "1000.0K"},  // no carry into the next letter
      {1000000, "1.0M"},
      {2500000, "2.5M"},
      {999999999, "1000.0M"},  // the float of n is 1e9
      {1000000000, "1.0B"},
      {1000000000000, "1.0T"},
      {std::numeric_limits<int64_t>::max() - 1, "9223372.0T"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(TextUtils::Parse(c.n), c.text);
  }
}

TEST(TextUtilsParse, UsesTheCurrentCulturesDecimalSeparator) {
  Culture::SetCurrent(Culture{","});
  EXPECT_EQ(TextUtils::Parse(1500), "1,5K");
  EXPECT_EQ(TextUtils::Parse(999), "999");
  Culture::SetCurrent(Culture{"\u066B"});
  EXPECT_EQ(TextUtils::Parse(2500000), "2\u066B5M");
  // Back to the default culture; otherwise the separator would carry over into later tests.
  Culture::SetCurrent(Culture{});
  EXPECT_EQ(TextUtils::Parse(1500), "1.5K");
}

class TextUtilsLocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loc.LoadText("en", R"({"terms": {"Play": "Go on", "Level": "level"}})", "en.json"));
    ASSERT_TRUE(loc.LoadText("he", R"({"direction": "rtl", "terms": {"Level": "שלב 12"}})", "he.json"));
    Localisation::SetCurrent(&loc);
  }
  // The current localisation points at this fixture's member, so it is cleared before loc is
  // destroyed.
  void TearDown() override { Localisation::SetCurrent(nullptr); }

  Localisation loc;
};

TEST_F(TextUtilsLocTest, TranslatesThroughTheCurrentLocalisation) {
  EXPECT_EQ(TextUtils::Loc("Play"), "Go on");
  // A term without a translation comes back as it is.
  EXPECT_EQ(TextUtils::Loc("MISS"), "MISS");
  ASSERT_TRUE(loc.SetLanguage("he"));
  // Right-to-left text is returned in display order: the letters are reversed and the word order
  // swapped, but the digits still read 12.
  EXPECT_EQ(TextUtils::Loc("Level"), "12 בלש");
}

TEST_F(TextUtilsLocTest, LocUpperUpperCasesTheTranslation) {
  // Upper-casing comes after the lookup; done before it, "PLAY" would not match the term "Play".
  EXPECT_EQ(TextUtils::LocUpper("Play"), "GO ON");
  EXPECT_EQ(TextUtils::LocUpper("unknown"), "UNKNOWN");
  ASSERT_TRUE(loc.SetLanguage("he"));
  EXPECT_EQ(TextUtils::LocUpper("Level"), "12 בלש");
}

}  // namespace
}  // namespace procession
