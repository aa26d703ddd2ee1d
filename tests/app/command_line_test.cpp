/*
 * Checks the options the programs share in two stages: parsing arguments into CommonOptions, then
 * applying these to the settings file, asset folder, language and judging mode. Parse adds two
 * options of its own through the callback a program would supply. Apply captures the output and
 * undoes the file and folder choices, while tests that change the language or the settings store
 * put those back themselves. An empty status means the program may go on starting; a number is its
 * exit status.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dance/run_tally.h"
#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "support/audio_fixtures.h"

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
  // The callback's answer steers the parser: Taken moves on, Bad stops with the error that Value
  // has filled in, and Unknown leaves the option to be reported as such.
  auto own = [&p](ArgReader& r, std::string& error) {
    if (r.Name() == "--size") return r.Value(p.size, error) ? OptionRead::Taken : OptionRead::Bad;
    // No value is looked for here, yet "--loud=yes" is refused: a value that an option leaves
    // unread is an error.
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
  // The equals sign settles that the value is empty. Were the next argument used instead, the size
  // would read "--scene".
  EXPECT_EQ(Parse({"--size=", "--scene", "x"}).size, "") << "an empty value is a value";
}

TEST(CommandLine, BadInputIsOneLineNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // An unknown option is named without its value, so "--quiet" and "--quiet=1" give the same line.
  // Whether an empty value will do is up to the option: --size accepts one above, --scene and
  // --settings do not.
  const Case cases[] = {
      {{"--size"}, "--size needs a value"},
      {{"--loud=yes"}, "--loud takes no value"},
      {{"--help=me"}, "--help takes no value"},
      {{"--quiet"}, "unknown option '--quiet' (see --help)"},
      {{"--quiet=1"}, "unknown option '--quiet' (see --help)"},
      {{"--scene="}, "--scene takes a scene name (see --list-scenes)"},
      {{"--settings", ""}, "--settings takes a file path"},
      {{"--language", "EN"}, "--language takes a language code such as 'en' or 'ar', not 'EN'"},
      {{"--language=../en"}, "--language takes a language code such as 'en' or 'ar', not '../en'"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(CommandLine, TheSystemLanguageIsTheFirstLocaleVariableSet) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    std::string language;
  };
  // The order is LC_ALL, LC_MESSAGES, LANG. An empty variable counts as unset, so "" gives way to
  // "fil_PH@latin" and yields "fil"; "POSIX" is set and ends the search with no language, though
  // LANG holds en_GB. A word such as "english" is not taken for a code.
  const Case cases[] = {
      {nullptr, nullptr, "ar_EG.UTF-8", "ar"}, {"he_IL", nullptr, "ar_EG.UTF-8", "he"},
      {"", "fil_PH@latin", "en_GB", "fil"},    {nullptr, nullptr, "C.UTF-8", ""},
      {"POSIX", nullptr, "en_GB", ""},         {nullptr, nullptr, nullptr, ""},
      {nullptr, nullptr, "english", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language) << (c.lang ? c.lang : "(none)");
}

TEST(CommandLine, CountsReadRight) {
  // Zero takes the plural; the singular is for 1.
  EXPECT_EQ(Counted(0, "picture", "pictures"), "0 pictures");
  EXPECT_EQ(Counted(1, "picture", "pictures"), "1 picture");
  EXPECT_EQ(Counted(2, "picture", "pictures"), "2 pictures");
}

namespace fs = std::filesystem;

struct Applied {
  std::optional<int> status;
  std::string out, err;
};

Applied Apply(const CommonOptions& options) {
  std::ostringstream out, err;
  auto status = ApplyCommonOptions(options, "procession-headless", "usage\n", out, err);
  // Both choices outlive the call, so they are dropped before returning and the next test starts
  // without them.
  Settings::SetFileOverride({});
  SetAssetDirectory({});
  return {status, out.str(), err.str()};
}

TEST(CommonOptions, NamedSettingsFileThatIsNotOneStopsTheStartWithOneLineAndStaysAsItWas) {
  testing::ScratchDir dir;
  const std::string notes = dir.Write("notes.txt", {'h', 'i', '\n'});
  CommonOptions options;
  options.settingsFile = notes;
  const Applied applied = Apply(options);
  EXPECT_EQ(applied.status, 2);
  EXPECT_EQ(applied.err, "procession-headless: settings: " + notes +
                             " is not a settings file (not valid JSON at line 1, column 1); it was left as it is\n");
  EXPECT_TRUE(applied.out.empty());
  // Still the three bytes written above, and the entry count after it shows that no backup or new
  // settings file was put beside them.
  EXPECT_EQ(fs::file_size(notes), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  // The environment variable names a file as the option does.
  const char* previous = std::getenv("PROCESSION_SETTINGS");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous ? previous : "";
  ::setenv("PROCESSION_SETTINGS", notes.c_str(), 1);
  // The options are empty here, so the refusal can come from the environment variable alone.
  EXPECT_EQ(Apply(CommonOptions{}).status, 2);
  if (previous)
    ::setenv("PROCESSION_SETTINGS", saved.c_str(), 1);
  else
    ::unsetenv("PROCESSION_SETTINGS");
}

TEST(CommonOptions, NamedAssetFolderWithoutTheAssetsStopsTheStartWithOneLine) {
  testing::ScratchDir dir;
  CommonOptions options;
  options.assetDir = dir.Path();
  const Applied empty = Apply(options);
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "procession-headless: assets: " + dir.Path() +
                           " does not hold the game's assets (no sounds/, localisation/, levels/ in it)\n");

  options.assetDir = PROCESSION_ASSET_DIR;
  // This file does not exist yet, and the start goes ahead: a named settings file may be absent,
  // but not hold something else.
  options.settingsFile = dir.File("new-settings.json");
  EXPECT_EQ(Apply(options).status, std::nullopt);
}

TEST(CommonOptions, ALanguageSetsTheTextsAndOneWithoutTextsStopsTheStartWithOneLine) {
  CommonOptions options;
  options.language = "he";
  EXPECT_EQ(Apply(options).status, std::nullopt);
  EXPECT_EQ(Localisation::Current().Language(), "he");

  options.language = "xx";
  const Applied unknown = Apply(options);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "procession-headless: --language: the game has no text in 'xx' (it has ar, en, he)\n");
  EXPECT_EQ(Localisation::Current().Language(), "he") << "a refused language changes nothing";
  // The localisation is shared and Apply leaves it alone, so later tests would otherwise run in
  // Hebrew.
  Localisation::Current().SetLanguage("en");
}

TEST(CommonOptions, JudgingChoosesTheModeForThisRunOverTheSettingWithoutStoringIt) {
  SettingsStore store{fs::path()};
  Settings::SetCurrent(&store);
  // 1 stands for precise, the opposite of the option below, so the two sources cannot be confused.
  store.SetInt(kJudgingKey, 1);
  CommonOptions options;
  options.judging = "classic";
  EXPECT_EQ(Apply(options).status, std::nullopt);
  EXPECT_EQ(CurrentJudging(), Judging::Classic);
  EXPECT_EQ(store.GetInt(kJudgingKey, -1), 1) << "the setting is left as it is";
  // Applying options without a judging mode also clears the choice made by the earlier call.
  EXPECT_EQ(Apply(CommonOptions{}).status, std::nullopt);
  EXPECT_EQ(CurrentJudging(), Judging::Precise) << "without the option, the setting";
  // The store is local to this test, so the shared pointer has to be cleared before it goes out of
  // scope.
  Settings::SetCurrent(nullptr);

  CommonOptions parsed;
  std::string error;
  auto none = [](ArgReader&, std::string&) { return OptionRead::Unknown; };
  ASSERT_TRUE(ParseCommandLine({"--judging=precise"}, parsed, none, error)) << error;
  EXPECT_EQ(parsed.judging, "precise");
  EXPECT_FALSE(ParseCommandLine({"--judging", "loose"}, parsed, none, error));
  EXPECT_EQ(error, "--judging takes 'classic' or 'precise', not 'loose'");
}

}  // namespace
}  // namespace procession
