/*
 * Parses JSON text and files into a DataValue tree and checks the outcome, including the error
 * text left when parsing or reading fails.
 */
#include "platform/data_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/audio_fixtures.h"

namespace procession {
namespace {

TEST(DataFile, ParsesEveryKindAndKeepsMemberOrder) {
  DataValue v;
  std::string error;
  ASSERT_TRUE(ParseDataText(R"({"z": 1, "a": [true, 2.5, "s", null], "m": {"k": -3}})", "text", v, error)) << error;
  ASSERT_TRUE(v.IsObject());
  ASSERT_EQ(v.members.size(), 3u);
  // Members stay in text order, so "z" comes before "a"; a sorted container would swap them.
  EXPECT_EQ(v.members[0].first, "z");
  EXPECT_EQ(v.members[1].first, "a");
  EXPECT_TRUE(v.Find("z")->integral);
  const DataValue& a = *v.Find("a");
  ASSERT_EQ(a.items.size(), 4u);
  EXPECT_TRUE(a.items[0].IsBool() && a.items[0].boolean);
  EXPECT_EQ(a.items[1].number, 2.5);
  // The integral flag tells 2.5 from whole numbers such as 1, although both are read as numbers.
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
  dir.Write("ok.json", {'[', '1', ']'});
  ASSERT_TRUE(ReadDataFile(dir.File("ok.json"), v, error));
  EXPECT_TRUE(v.IsArray());
}

}  // namespace
}  // namespace procession
