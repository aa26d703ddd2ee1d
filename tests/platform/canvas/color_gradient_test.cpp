/*
 * Checks that a gradient blends its colour keys and alpha keys independently, refuses bad keys
 * without losing the ones it holds, and can be read from JSON text. Gradients come either from
 * SetKeys and TwoColor or from text that goes through Parse into ReadColorGradient, and are then
 * judged by sampling Evaluate or counting keys. Both ways in share one rule: a refusal returns
 * false and leaves the gradient as it was.
 */
#include "platform/canvas/color_gradient.h"

#include <gtest/gtest.h>

#include "platform/io/data_file.h"

namespace procession {
namespace {

// Channels are compared to 1e-5 because blending and the hex conversion work in floats; the label
// tells which sample failed, since one test takes several.
void ExpectColor(Color actual, Color expected, const char* where) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f) << where;
  EXPECT_NEAR(actual.g, expected.g, 1e-5f) << where;
  EXPECT_NEAR(actual.b, expected.b, 1e-5f) << where;
  EXPECT_NEAR(actual.a, expected.a, 1e-5f) << where;
}

TEST(ColorGradient, BlendsColourAndAlphaKeysApartAndHoldsTheEnds) {
  ColorGradient g;
  // Colour keys hold a colour and then its position, alpha keys an alpha and then its position.
  // The two lists need neither equal lengths nor shared positions.
  ASSERT_TRUE(g.SetKeys({{{0, 0, 1}, 1}, {{1, 0, 0}, 0.5f}, {{0, 1, 0}, 0}},  // given out of order
                        {{0.8f, 0.25f}, {0.2f, 0.75f}}));
  ExpectColor(g.Evaluate(-1), {0, 1, 0, 0.8f}, "before the first keys");
  ExpectColor(g.Evaluate(0.25f), {0.5f, 0.5f, 0, 0.8f}, "between green and red; alpha still at its first key");
  ExpectColor(g.Evaluate(0.5f), {1, 0, 0, 0.5f}, "alpha halfway between its keys");
  // Position 0.9 lies (0.9 - 0.5) / (1 - 0.5) = 0.8 of the way from red to blue, hence 0.2 red and
  // 0.8 blue.
  ExpectColor(g.Evaluate(0.9f), {0.2f, 0, 0.8f, 0.2f}, "alpha past its last key");
  ExpectColor(g.Evaluate(2), {0, 0, 1, 0.2f}, "after the last keys");
  ExpectColor(ColorGradient().Evaluate(0.3f), {1, 1, 1, 1}, "no keys: opaque white");
  ExpectColor(ColorGradient::TwoColor({1, 0, 0, 0}, {0, 0, 1, 1}).Evaluate(0.5f), {0.5f, 0, 0.5f, 0.5f}, "two colours");
}

// The limits are eight keys in each list and positions from 0 to 1. An empty list is accepted for
// either kind, so each refusal here comes from the other list alone.
TEST(ColorGradient, RefusesTooManyKeysOrPositionsOutsideTheUnitRangeAndKeepsItsKeys) {
  ColorGradient g = ColorGradient::TwoColor({1, 0, 0, 1}, {0, 1, 0, 1});
  std::vector<GradientColorKey> nine(9, GradientColorKey{{1, 1, 1}, 0.5f});
  EXPECT_FALSE(g.SetKeys(nine, {}));
  EXPECT_FALSE(g.SetKeys({{{1, 1, 1}, 1.5f}}, {}));
  EXPECT_FALSE(g.SetKeys({}, {{1, -0.1f}}));
  EXPECT_TRUE(g.SetKeys(std::vector<GradientColorKey>(8, GradientColorKey{{1, 1, 1}, 1}), {}));
  EXPECT_EQ(g.ColorKeys().size(), 8u);
  // The empty colour list in this call would be valid by itself, so still finding eight colour
  // keys shows that neither list is replaced when one of them is refused.
  EXPECT_FALSE(g.SetKeys({}, std::vector<GradientAlphaKey>(9)));
  EXPECT_EQ(g.ColorKeys().size(), 8u);
}

// A parse failure is reported but does not stop the test, so the value returned may then be
// incomplete and later checks can fail as a consequence.
DataValue Parse(const char* text) {
  DataValue v;
  std::string error;
  EXPECT_TRUE(ParseDataText(text, "test", v, error)) << error;
  return v;
}

TEST(ColorGradient, ReadsColourKeysAsChannelsOrHexAndAlphaKeys) {
  ColorGradient g;
  std::string error;
  ASSERT_TRUE(ReadColorGradient(Parse(R"({"colorKeys": [{"time": 0, "color": [1, 0.5, 0]},
                                                         {"time": 1, "color": "#00FF33"}],
                                          "alphaKeys": [{"time": 0.5, "alpha": 0.25}]})"),
                                "trail.json", "gradient", g, error))
      << error;
  ASSERT_EQ(g.ColorKeys().size(), 2u);
  ExpectColor(g.Evaluate(0), {1, 0.5f, 0, 0.25f}, "first key");
  // Hex channels are divided by 255: 0x33 is 51, and 51 / 255 = 0.2. The single alpha key at 0.5
  // holds on both sides, so alpha is 0.25 here too.
  ExpectColor(g.Evaluate(1), {0, 1, 0.2f, 0.25f}, "hex key");
  // An object without members is valid and replaces the keys read before with none, rather than
  // leaving them in place.
  ASSERT_TRUE(ReadColorGradient(Parse("{}"), "trail.json", "gradient", g, error)) << error;
  EXPECT_TRUE(g.ColorKeys().empty());
}

TEST(ColorGradient, BadDataIsRefusedWithTheFileTheFieldAndWhatWasExpected) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"[]", "b.json: gradient: expected a gradient object with colorKeys and alphaKeys, found a list"},
      {R"({"colourKeys": []})", "b.json: gradient.colourKeys: unknown member"},
      {R"({"colorKeys": {}})", "b.json: gradient.colorKeys: expected a list of at most 8 keys, found an object"},
      {R"({"alphaKeys": [{"time":0,"alpha":1},{"time":0,"alpha":1},{"time":0,"alpha":1},{"time":0,"alpha":1},
                         {"time":0,"alpha":1},{"time":0,"alpha":1},{"time":0,"alpha":1},{"time":0,"alpha":1},
                         {"time":0,"alpha":1}]})",
       "b.json: gradient.alphaKeys: expected a list of at most 8 keys, found a list of 9 keys"},
      {R"({"colorKeys": [{"time": 1.5, "color": [1, 1, 1]}]})",
       "b.json: gradient.colorKeys[0].time: expected a number from 0 to 1, found 1.5"},
      {R"({"colorKeys": [{"color": [1, 1, 1]}]})", "b.json: gradient.colorKeys[0].time: expected a number from 0 to 1"},
      {R"({"colorKeys": [{"time": 0, "color": [1, 1]}]})",
       "b.json: gradient.colorKeys[0].color: expected a colour [r, g, b] or \"#rrggbb\", found a list of 2 items"},
      {R"({"colorKeys": [{"time": 0, "color": [1, 2, 0]}]})",
       "b.json: gradient.colorKeys[0].color[1]: expected a number from 0 to 1, found 2"},
      {R"({"colorKeys": [{"time": 0, "color": "#12345g"}]})",
       "b.json: gradient.colorKeys[0].color: expected a colour \"#rrggbb\", found \"#12345g\""},
      {R"({"alphaKeys": [{"time": 0}]})", "b.json: gradient.alphaKeys[0].alpha: expected a number from 0 to 1"},
      {R"({"alphaKeys": [3]})", "b.json: gradient.alphaKeys[0]: expected an object, found 3"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh gradient with two keys, so the count below shows that a
    // refusal part way through the data changed nothing.
    ColorGradient g = ColorGradient::TwoColor({1, 0, 0, 1}, {1, 0, 0, 1});
    std::string error;
    EXPECT_FALSE(ReadColorGradient(Parse(c.json), "b.json", "gradient", g, error)) << c.json;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(g.ColorKeys().size(), 2u) << "a refused gradient leaves the old one";
  }
}

}  // namespace
}  // namespace procession
