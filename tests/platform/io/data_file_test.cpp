/*
 * Checks the JSON reader and writer from text to DataValue tree and back, and the file reading on
 * top of them. Parsing fills a caller's value and returns false with a one-line error that begins
 * with the origin. Hostile shapes such as deep nesting, huge numbers and broken UTF-8 must end in
 * that error. Formatting has to keep numbers as they were written, so several tests parse, format
 * and compare the text.
 */
#include "platform/io/data_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/audio_fixtures.h"

namespace procession {
namespace {

// "z" stands before "a" in the text, so a reader that sorted its keys would fail here. Find
// returns a pointer into the tree, or null for an absent key, so a chained Find needs the outer
// key to exist.
TEST(DataFile, ParsesEveryKindAndKeepsMemberOrder) {
  DataValue v;
  std::string error;
  ASSERT_TRUE(ParseDataText(R"({"z": 1, "a": [true, 2.5, "s", null], "m": {"k": -3}})", "text", v, error)) << error;
  ASSERT_TRUE(v.IsObject());
  ASSERT_EQ(v.members.size(), 3u);
  EXPECT_EQ(v.members[0].key, "z");
  EXPECT_EQ(v.members[1].key, "a");
  EXPECT_TRUE(v.Find("z")->integral);
  const DataValue& a = *v.Find("a");
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_TRUE(a.items[0].IsBool() && a.items[0].boolean);
  EXPECT_EQ(a.items[1].number, 2.5);
  // The integral flag tells 1 from 2.5, though both are held in the same number field.
  EXPECT_FALSE(a.items[1].integral);
  EXPECT_EQ(a.items[2].text, "s");
  EXPECT_EQ(a.items[3].kind, DataValue::Kind::Null);
  EXPECT_EQ(v.Find("m")->Find("k")->number, -3);
  EXPECT_EQ(v.Find("absent"), nullptr);
}

TEST(DataFile, SyntaxErrorNamesTheOriginLineAndColumn) {
  DataValue v;
  std::string error;
  EXPECT_FALSE(ParseDataText("{\n  \"a\": 1,\n  oops\n}", "sounds.json", v, error));
  EXPECT_NE(error.find("sounds.json"), std::string::npos) << error;
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(DataFile, MissingFileIsAnErrorNamingIt) {
  testing::ScratchDir dir;
  DataValue v;
  std::string error;
  EXPECT_FALSE(ReadDataFile(dir.File("none.json"), v, error));
  EXPECT_NE(error.find(dir.File("none.json")), std::string::npos) << error;
  // The same value and error objects are used again after the failed read, which must not spoil
  // the next one.
  dir.Write("ok.json", {'[', '1', ']'});
  ASSERT_TRUE(ReadDataFile(dir.File("ok.json"), v, error));
  EXPECT_TRUE(v.IsArray());
}

// Builds arrays inside each other: Nested(3) is "[[[]]]". The text is valid JSON at any positive
// depth, so only the depth limit can refuse it.
std::string Nested(int levels) { return std::string(static_cast<size_t>(levels), '[') + std::string(levels, ']'); }

struct BadText {
  // Becomes part of the gtest name, so it must be unique and made of letters and digits.
  std::string label;
  std::string text;
  std::string expected;  // a part of the one error line
};

class DataFileRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(DataFileRefuses, WithOneLineNamingTheOriginAndTheFault) {
  DataValue v;
  std::string error;
  EXPECT_FALSE(ParseDataText(GetParam().text, "data.json", v, error));
  // Searching backwards from position 0 can match only at the start, so this means "begins with
  // the origin".
  EXPECT_EQ(error.rfind("data.json: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  // A field name may itself hold a line break, as "a\nb" does once decoded. The message has to
  // escape it to stay on one line.
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The expected places follow from the texts. In {"a": {"b": [0, 1e400]}} the bad number is the
// second item, so its path is a.b[1]. With 64 levels allowed, the bracket that goes too deep is
// the 65th character, column 65. In "{} x" the stray letter is the fourth character. A double ends
// near 1.8e308, so 400 nines are out of range without any exponent. In the last case the outer
// bracket plus kMaxDataDepth nested ones make one level too many.
INSTANTIATE_TEST_SUITE_P(
    CraftedFiles, DataFileRefuses,
    ::testing::Values(BadText{"HugeExponent", R"({"a": {"b": [0, 1e400]}})", "field \"a.b[1]\" holds a number beyond"},
                      BadText{"HugeNegative", R"({"AudioBufferFrames": -1e400})", "field \"AudioBufferFrames\""},
                      BadText{"LineBreakInFieldName", R"({"a\nb": 1e999})", "field \"a\\nb\" holds"},
                      BadText{"FourHundredDigits", std::string(400, '9'), "beyond the range"},
                      BadText{"DeepNesting", Nested(30000), "nested deeper than 64 levels at line 1, column 65"},
                      BadText{"OneLevelTooDeep", Nested(kMaxDataDepth + 1), "nested deeper"},
                      BadText{"CutShort", "{\"a\": [1, 2", "not valid JSON at line 1"},
                      BadText{"CutInString", "{\"a\": \"ab", "not valid JSON"}, BadText{"Empty", "", "not valid JSON"},
                      BadText{"TrailingText", "{} x", "not valid JSON at line 1, column 4"},
                      BadText{"BadUtf8", "[\"\xff\"]", "not valid JSON"},
                      BadText{"BracketsInStringsDoNotCountButStillTooDeep",
                              "[\"[[[[\\\"]]]\"," + Nested(kMaxDataDepth) + "]", "nested deeper"}),
    [](const auto& param) { return param.param.label; });

// The counterpart of OneLevelTooDeep: exactly kMaxDataDepth levels must still parse, which fixes
// the limit from both sides.
TEST(DataFile, AcceptsTheDeepestAllowedNestingAndBracketsInsideStrings) {
  DataValue v;
  std::string error;
  EXPECT_TRUE(ParseDataText(Nested(kMaxDataDepth), "data.json", v, error)) << error;
  EXPECT_TRUE(ParseDataText(R"({"a": "[[[[[[[[\"{{{{"})", "data.json", v, error)) << error;
  EXPECT_EQ(v.Find("a")->text, "[[[[[[[[\"{{{{");
}

// The second "a" overwrites the value in the first slot instead of adding a member, so the order
// stays a, b and the value becomes 3.
TEST(DataFile, RepeatedKeyKeepsItsFirstPlaceAndLastValue) {
  DataValue v;
  std::string error;
  ASSERT_TRUE(ParseDataText(R"({"a": 1, "b": 2, "a": 3})", "data.json", v, error)) << error;
  ASSERT_EQ(v.members.size(), 2u);
  EXPECT_EQ(v.members[0].key, "a");
  EXPECT_EQ(v.members[0].value.number, 3);
}

// 1.50 must not shrink to 1.5, and the 24-digit integer must not be rounded to what a double can
// hold, so the writer has to use the original spelling and not the parsed number.
TEST(DataFile, FormatWritesBackWhatItReadWithNumbersAsWritten) {
  const std::string text =
      R"({"n": 1.50, "big": 123456789012345678901234, "s": "a\"\\\n\u0001é", "l": [], "o": {"x": [true, null]}})";
  DataValue v;
  std::string error;
  ASSERT_TRUE(ParseDataText(text, "data.json", v, error)) << error;
  EXPECT_TRUE(v.Find("big")->integral);
  const std::string formatted = FormatDataText(v);
  EXPECT_NE(formatted.find("\"n\": 1.50"), std::string::npos) << formatted;
  EXPECT_NE(formatted.find("123456789012345678901234"), std::string::npos) << formatted;
  DataValue again;
  ASSERT_TRUE(ParseDataText(formatted, "again", again, error)) << error;
  // Formatting is stable: a second pass through parser and writer gives the same bytes.
  EXPECT_EQ(FormatDataText(again), formatted);
  EXPECT_EQ(again.Find("s")->text, "a\"\\\n\x01\xc3\xa9");

  // A value built in code has no original spelling, so the writer must fall back on the number
  // itself. The integral flag is set by hand, as the parser would set it for -7.
  DataValue built;
  built.kind = DataValue::Kind::Object;
  DataValue n;
  n.kind = DataValue::Kind::Number;
  n.number = -7;
  n.integral = true;
  built.members.push_back({"k", n});
  EXPECT_EQ(FormatDataText(built), "{\n  \"k\": -7\n}");
}

// With Kept, a number too large for a double is no error: it reads as infinity with its sign.
// Infinity has no JSON form, so writing back depends on the kept spelling.
TEST(DataFile, KeptOutOfRangeNumbersReadAsInfiniteAndWriteBackAsWritten) {
  DataValue v;
  std::string error;
  const std::string text = R"({"a": 1e400, "b": [-1e999, "\u0001"], "c": 2})";
  ASSERT_TRUE(ParseDataText(text, "settings.json", v, error, OutOfRangeNumbers::Kept)) << error;
  EXPECT_TRUE(v.Find("a")->IsNumber());
  EXPECT_EQ(v.Find("a")->number, HUGE_VAL);
  EXPECT_EQ(v.Find("b")->items[0].number, -HUGE_VAL);
  EXPECT_EQ(v.Find("b")->items[1].text, "\x01");
  EXPECT_EQ(v.Find("c")->number, 2);
  const std::string formatted = FormatDataText(v);
  EXPECT_NE(formatted.find("\"a\": 1e400"), std::string::npos) << formatted;
  EXPECT_NE(formatted.find("-1e999"), std::string::npos) << formatted;
}

// The status lets a caller treat an absent file differently from a damaged one. One variable
// serves all the calls, so each refusal must set it anew.
TEST(DataFile, ReadTellsMissingUnreadableAndInvalidApart) {
  testing::ScratchDir dir;
  DataValue v;
  std::string error;
  DataFileStatus status = DataFileStatus::Ok;
  EXPECT_FALSE(ReadDataFile(dir.File("none.json"), v, error, &status));
  EXPECT_EQ(status, DataFileStatus::Missing);
  EXPECT_FALSE(ReadDataFile(dir.Path(), v, error, &status));
  EXPECT_EQ(status, DataFileStatus::Unreadable);
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  dir.Write("bad.json", {'{'});
  EXPECT_FALSE(ReadDataFile(dir.File("bad.json"), v, error, &status));
  EXPECT_EQ(status, DataFileStatus::Invalid);
  // Over the limit is refused from its size alone, without reading it.
  { std::ofstream(dir.File("huge.json")) << ""; }
  // Growing the empty file by resizing gives the size without writing that much data from the
  // test.
  std::filesystem::resize_file(dir.File("huge.json"), kMaxDataFileBytes + 1);
  EXPECT_FALSE(ReadDataFile(dir.File("huge.json"), v, error, &status));
  EXPECT_EQ(status, DataFileStatus::Invalid);
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  // A device that yields bytes without end and reports no useful size. It must be refused by its
  // kind, since reading to the end would not finish.
  EXPECT_FALSE(ReadDataFile("/dev/zero", v, error, &status));
  EXPECT_EQ(status, DataFileStatus::Unreadable);
}

}  // namespace
}  // namespace procession
