#include "app/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/assets.h"
#include "platform/settings.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

struct Applied {
  std::optional<int> status;
  std::string out, err;
};

Applied Apply(const CommonOptions& options) {
  std::ostringstream out, err;
  auto status = ApplyCommonOptions(options, "procession-headless", "usage\n", out, err);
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
  EXPECT_EQ(fs::file_size(notes), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  // The environment variable names a file as the option does.
  ::setenv("PROCESSION_SETTINGS", notes.c_str(), 1);
  EXPECT_EQ(Apply(CommonOptions{}).status, 2);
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
  options.settingsFile = dir.File("new-settings.json");
  EXPECT_EQ(Apply(options).status, std::nullopt);
}

}  // namespace
}  // namespace procession
