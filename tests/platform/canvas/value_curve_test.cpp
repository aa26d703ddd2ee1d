/*
 * Checks how a ValueCurve is evaluated, kept in order and read from data. The first tests build
 * curves in code and compare Evaluate with values worked out by hand, inside a span, on keys and
 * beyond the ends. The later ones send JSON text through Parse and ReadValueCurve, then look at
 * the resulting keys or the error text.
 */
#include "platform/canvas/value_curve.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/io/data_file.h"

namespace procession {
namespace {

TEST(ValueCurve, EvaluatesHermiteBetweenKeysAndHoldsTheEndsOutside) {
  const ValueCurve none;
  const ValueCurve one = ValueCurve::Constant(0.7f);
  const ValueCurve line = ValueCurve::Linear(1, 10, 3, 20);
  // A quarter of the way along, flat tangents leave 3 * 0.25^2 - 2 * 0.25^3 = 0.15625 of the rise
  // from 0 to 1.
  const ValueCurve smooth({{1, 1, 0, 0}, {0, 0, 0, 0}});  // flat tangents, given out of order
  // Halfway, the leaving tangent weighs 0.125, so slope 2 over a span of 1 gives 0.25 although
  // both values are 0.
  const ValueCurve sloped({{0, 0, 0, 2}, {1, 0, 0, 0}});  // leaves 0 rising at slope 2
  // Tangents are slopes per unit of time, so they scale with the span: at time 1 the value 4
  // contributes 2 and the tangent -0.125 * 8 * 2 = -2, together 0. Without the span factor the
  // result would be 1.
  const ValueCurve bent({{0, 0, 0, 0}, {2, 4, 8, 0}});    // arrives with slope 8 over a span of 2
  struct Case {
    const ValueCurve* curve;
    float time;
    float expected;
  } cases[] = {
      {&none, 0.5f, 0}, {&none, -3, 0},       {&one, -100, 0.7f},     {&one, 100, 0.7f},     {&line, 0, 10},
      {&line, 2, 15},   {&line, 2.5f, 17.5f}, {&line, 4, 20},         {&smooth, 0.5f, 0.5f}, {&smooth, 0.25f, 0.15625f},
      {&smooth, -1, 0}, {&smooth, 2, 1},      {&sloped, 0.5f, 0.25f}, {&sloped, 1, 0},       {&bent, 1, 2 - 2},
      {&bent, 2, 4},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.time), c.expected, 1e-5f) << "t = " << c.time;
  // NaN is unordered against any key time, yet a one-key curve must still give its value.
  EXPECT_EQ(one.Evaluate(std::numeric_limits<float>::quiet_NaN()), 0.7f);
}

TEST(ValueCurve, InfiniteTangentHoldsTheEarlierKeyUntilTheNext) {
  const float inf = std::numeric_limits<float>::infinity();
  const ValueCurve step({{0, 1, 0, inf}, {1, 5, 0, 0}});
  EXPECT_EQ(step.Evaluate(0.99f), 1);
  EXPECT_EQ(step.Evaluate(1), 5);
}

TEST(ValueCurve, AddedKeysKeepTimeOrder) {
  ValueCurve c;
  c.AddKey({2, 20});
  c.AddKey({0, 0});
  c.AddKey({1, 10});
  ASSERT_EQ(c.Keys().size(), 3u);
  EXPECT_EQ(c.Keys()[0].time, 0);
  EXPECT_EQ(c.Keys()[1].time, 1);
  EXPECT_EQ(c.Keys()[2].time, 2);
}

DataValue Parse(const char* text) {
  DataValue v;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT can only return from a void function.
  EXPECT_TRUE(ParseDataText(text, "test", v, error)) << error;
  return v;
}

TEST(ValueCurve, ReadsKeysAsObjectsOrArrays) {
  ValueCurve c;
  std::string error;
  ASSERT_TRUE(ReadValueCurve(Parse(R"([{"time": 0, "value": 1}, [1, 3], [2, 4, 0.5, -0.5],
                                       {"time": 3, "value": 0, "inTangent": 1, "outTangent": 2}])"),
                             "trail.json", "sizeCurve", c, error))
      << error;
  ASSERT_EQ(c.Keys().size(), 4u);
  EXPECT_EQ(c.Keys()[0], (CurveKey{0, 1, 0, 0}));
  EXPECT_EQ(c.Keys()[1], (CurveKey{1, 3, 0, 0}));
  EXPECT_EQ(c.Keys()[2], (CurveKey{2, 4, 0.5f, -0.5f}));
  EXPECT_EQ(c.Keys()[3], (CurveKey{3, 0, 1, 2}));
}

TEST(ValueCurve, BadDataIsRefusedWithTheFileTheFieldAndWhatWasExpected) {
  // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it is refused as not
  // finite.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"time": 0})", "trail.json: sizeCurve: expected a list of curve keys, found an object"},
      {R"([{"time": 0, "value": 1}, {"time": "1", "value": 2}])",
       "trail.json: sizeCurve[1].time: expected a finite number, found a string"},
      {R"([{"value": 2}])", "trail.json: sizeCurve[0].time: expected a finite number, found nothing"},
      {R"([[0, 1], [1, 1e39]])", "trail.json: sizeCurve[1][1]: expected a finite number, found 1e+39"},
      {R"([[0, 1, 2]])", "trail.json: sizeCurve[0]: expected [time, value] or [time, value, inTangent, outTangent]"},
      {R"([{"time": 0, "value": 1, "tangent": 0}])", "trail.json: sizeCurve[0].tangent: unknown member"},
      {R"([true])", "trail.json: sizeCurve[0]: expected a curve key"},
  };
  for (const Case& c : cases) {
    // No input has a value of 9, so a partly stored list, such as one whose first key was valid,
    // would show up at time 0.
    ValueCurve curve = ValueCurve::Constant(9);
    std::string error;
    EXPECT_FALSE(ReadValueCurve(Parse(c.json), "trail.json", "sizeCurve", curve, error)) << c.json;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(curve.Evaluate(0), 9) << "a refused curve leaves the old one";
  }
}

}  // namespace
}  // namespace procession
