/*
 * Checks how an asset folder is recognised, how an asset path is redirected to the build's
 * generated folder, and which names count as staying inside a folder. The asset folder setting and
 * the environment variable hold for the whole process, so the lookup test sets both before it
 * builds any path and clears both at its end.
 */
#include "platform/io/assets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/audio_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

TEST(AssetDirectory, CheckNamesWhatIsMissing) {
  testing::ScratchDir dir;
  std::string error;
  EXPECT_FALSE(CheckAssetDirectory(dir.File("absent"), error));
  EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
  // With sounds/ in place the message may list just the two folders still absent, which is why the
  // expected text leaves it out.
  fs::create_directory(dir.File("sounds"));
  EXPECT_FALSE(CheckAssetDirectory(dir.Path(), error));
  EXPECT_NE(error.find("(no localisation/, levels/ in it)"), std::string::npos) << error;
  fs::create_directory(dir.File("localisation"));
  fs::create_directory(dir.File("levels"));
  EXPECT_TRUE(CheckAssetDirectory(dir.Path(), error));
}

TEST(AssetDirectory, AFileTheBuildMakesIsFoundInTheGeneratedFolderOnlyForPathsInsideTheAssets) {
  testing::ScratchDir dir;
  for (const char* folder : {"assets/sounds", "generated/sounds", "elsewhere/sounds"})
    fs::create_directories(dir.File(folder));
  for (const char* file : {"assets/sounds/Both.ogg", "generated/sounds/Both.ogg", "generated/sounds/Built.ogg"})
    dir.Write(file, {1});
  // Must come before the table of cases, because AssetPath builds their paths from this setting.
  SetAssetDirectory(dir.File("assets"));
  ::setenv("PROCESSION_GENERATED_ASSETS", dir.File("generated").c_str(), 1);
  EXPECT_EQ(GeneratedAssetDirectory(), fs::path(dir.File("generated")));
  struct Case {
    fs::path path, expected;
  };
  const Case cases[] = {
      {AssetPath("sounds/Both.ogg"), AssetPath("sounds/Both.ogg")},                      // the authored file wins
      {AssetPath("sounds/Built.ogg"), dir.File("generated/sounds/Built.ogg")},           // made by the build
      {AssetPath("sounds/Absent.ogg"), AssetPath("sounds/Absent.ogg")},                  // nowhere: left for the error
      {dir.File("elsewhere/sounds/Built.ogg"), dir.File("elsewhere/sounds/Built.ogg")},  // outside the assets
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveAssetFile(c.path), c.expected) << c.path;
  EXPECT_EQ(FindAsset("sounds/Built.ogg"), fs::path(dir.File("generated/sounds/Built.ogg")));
  ::unsetenv("PROCESSION_GENERATED_ASSETS");
  // Undoes the process-wide setting, so that later tests do not resolve against a deleted scratch
  // folder.
  SetAssetDirectory({});
}

// The one check every loader of named files shares: a name stays inside its folder.
TEST(AssetDirectory, ANameIsInsideItsFolderOnlyWhenRelativeAndWithoutParentSteps) {
  struct Case {
    const char* name;
    bool inside;
  };
  // Any ".." step is refused, even in "a/../b.json", which would end up inside. "..hidden.json"
  // passes because its dots are only the start of a longer name.
  for (const Case& c : {Case{"clip.json", true}, Case{"clips/walk.json", true}, Case{"a/../b.json", false},
                        Case{"../../etc/hostname", false}, Case{"..", false}, Case{"/etc/hostname", false},
                        Case{"", false}, Case{"./clip.json", true}, Case{"clips/..hidden.json", true}})
    EXPECT_EQ(IsNameInsideFolder(c.name), c.inside) << c.name;
}

}  // namespace
}  // namespace procession
