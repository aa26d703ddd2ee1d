/*
 * Walks CheckAssetDirectory from an absent folder through a partly filled one to a complete one,
 * checking the message at each refusal.
 */
#include "platform/assets.h"

#include <gtest/gtest.h>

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
  // With only sounds/ present, the message must list the other two folders, in this order.
  fs::create_directory(dir.File("sounds"));
  EXPECT_FALSE(CheckAssetDirectory(dir.Path(), error));
  EXPECT_NE(error.find("(no localisation/, levels/ in it)"), std::string::npos) << error;
  fs::create_directory(dir.File("localisation"));
  fs::create_directory(dir.File("levels"));
  EXPECT_TRUE(CheckAssetDirectory(dir.Path(), error));
}

}  // namespace
}  // namespace procession
