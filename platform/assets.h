#pragma once
// Where the authored data (assets/) is found at run time, first match wins:
//   1. the folder given to SetAssetDirectory (a command-line option);
//   2. the environment variable PROCESSION_ASSETS;
//   3. the source tree's assets/ folder the program was built from, when it still exists;
//   4. ../share/procession/assets beside the running executable (an installed copy).
#include <filesystem>

namespace procession {

std::filesystem::path AssetDirectory();
void SetAssetDirectory(std::filesystem::path dir);  // empty: back to the lookup above
// A file or folder inside the asset directory.
inline std::filesystem::path AssetPath(const std::filesystem::path& relative) { return AssetDirectory() / relative; }

}  // namespace procession
