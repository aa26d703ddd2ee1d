#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace procession {
namespace {

// A program with one option of its own that takes a value and one that takes none.
struct Parsed {
  bool ok;
  CommonOptions common;
  std::string size;
  bool loud = false;
  std::string error;
};

Parsed Parse(const std::vector<std::string>& args) {
  Parsed p;
  auto own = [&p](ArgReader& r, std::string& error) {
    if (r.Name() == "--size") return r.Value(p.size, error) ? OptionRead::Taken : OptionRead::Bad;
    if (r.Name() == "--loud") {
      p.loud = true;
      return OptionRead::Taken;
    }
    return OptionRead::Unknown;
  };
  p.ok = ParseCommandLine(args, p.common, own, p.error);
  return p;
}

TEST(CommandLine, ReadsValuesAfterTheOptionOrAfterAnEqualsSign) {
  const Parsed p = Parse({"--scene=metronome", "--size", "2x3", "--settings=a=b.json", "--loud", "--list-scenes"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.common.scene, "metronome");
  EXPECT_EQ(p.size, "2x3");
  EXPECT_EQ(p.common.settingsFile, "a=b.json") << "only the first '=' ends the name";
  EXPECT_TRUE(p.loud);
  EXPECT_TRUE(p.common.listScenes);
  EXPECT_EQ(Parse({"--size=", "--scene", "x"}).size, "") << "an empty value is a value";
}

TEST(CommandLine, BadInputIsOneLineNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--size"}, "--size needs a value"},
      {{"--loud=yes"}, "--loud takes no value"},
      {{"--help=me"}, "--help takes no value"},
      {{"--quiet"}, "unknown option '--quiet' (see --help)"},
      {{"--quiet=1"}, "unknown option '--quiet' (see --help)"},
      {{"--scene="}, "--scene takes a scene name (see --list-scenes)"},
      {{"--settings", ""}, "--settings takes a file path"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(CommandLine, CountsReadRight) {
  EXPECT_EQ(Counted(0, "picture", "pictures"), "0 pictures");
  EXPECT_EQ(Counted(1, "picture", "pictures"), "1 picture");
  EXPECT_EQ(Counted(2, "picture", "pictures"), "2 pictures");
}

}  // namespace
}  // namespace procession
