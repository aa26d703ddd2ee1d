#pragma once
// Where the authored data (assets/) is found at run time, first match wins:
//   1. the folder given to SetAssetDirectory (a command-line option);
//   2. the environment variable PROCESSION_ASSETS;
//   3. the source tree's assets/ folder the program was built from, when it still exists;
//   4. ../share/procession/assets beside the running executable (an installed copy).
// Files the build makes (music, beat sheets, sound effects) live in a second folder laid out the
// same way: PROCESSION_GENERATED_ASSETS, else the build tree's generated_assets/. An installed copy
// holds both in one folder.
#include <filesystem>
#include <string>

namespace procession {

std::filesystem::path AssetDirectory();
void SetAssetDirectory(std::filesystem::path dir);  // empty: back to the lookup above
// The folders every asset directory holds; a folder without them is not one.
inline constexpr const char* kAssetTreeFolders[] = {"sounds", "localisation", "levels"};

// False with `error` set to one line when `dir` does not hold the asset tree (kAssetTreeFolders).
bool CheckAssetDirectory(const std::filesystem::path& dir, std::string& error);
// Checks the folder the command line or PROCESSION_ASSETS names, if any, with CheckAssetDirectory;
// a program refuses to start on a false result rather than run silent and blank.
bool CheckNamedAssetDirectory(std::string& error);

// A file or folder inside the asset directory.
inline std::filesystem::path AssetPath(const std::filesystem::path& relative) { return AssetDirectory() / relative; }

// The folder of the files the build makes; empty when there is none.
std::filesystem::path GeneratedAssetDirectory();
// `path` when it exists; else, for a path inside the asset directory, the file at the same place in
// the generated folder when that exists; else `path` unchanged.
std::filesystem::path ResolveAssetFile(const std::filesystem::path& path);
// ResolveAssetFile(AssetPath(relative)).
inline std::filesystem::path FindAsset(const std::filesystem::path& relative) {
  return ResolveAssetFile(AssetPath(relative));
}

// Whether a file name that a data file gives (a level list's level, a machine's clip) stays inside
// the folder it is read against: relative, no root and no "..", so that a file handed around cannot
// make the game read anything else on the system.
bool IsNameInsideFolder(const std::string& name);

}  // namespace procession
