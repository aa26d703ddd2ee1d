/*
 * Finds the folder the game's authored data is read from, and looks in a second folder of built
 * files for a path missing from the first. A folder named by SetAssetDirectory or
 * PROCESSION_ASSETS is taken without a look at the disk, so CheckNamedAssetDirectory is what
 * reports a wrong one. The lookup runs afresh on every call, so a new override takes effect at
 * once.
 */
#include "platform/io/assets.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace procession {
namespace {
std::filesystem::path& Override() {
  static std::filesystem::path dir;
  return dir;
}
bool IsDir(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}
}  // namespace

void SetAssetDirectory(std::filesystem::path dir) { Override() = std::move(dir); }

bool CheckAssetDirectory(const std::filesystem::path& dir, std::string& error) {
  if (!IsDir(dir)) {
    error = "assets: " + dir.string() + " is not a folder";
    return false;
  }
  std::string missing;
  for (const char* folder : kAssetTreeFolders) {
    if (IsDir(dir / folder)) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(folder) + "/";
  }
  if (missing.empty()) return true;
  error = "assets: " + dir.string() + " does not hold the game's assets (no " + missing + " in it)";
  return false;
}

bool CheckNamedAssetDirectory(std::string& error) {
  if (!Override().empty()) return CheckAssetDirectory(Override(), error);
  if (const char* env = std::getenv("PROCESSION_ASSETS"); env && *env) return CheckAssetDirectory(env, error);
  return true;
}

std::filesystem::path AssetDirectory() {
  if (!Override().empty()) return Override();
  if (const char* env = std::getenv("PROCESSION_ASSETS"); env && *env) return env;
#ifdef PROCESSION_ASSET_DIR
  if (IsDir(PROCESSION_ASSET_DIR)) return PROCESSION_ASSET_DIR;
#endif
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two levels up from the executable: /opt/game/bin/run gives
    // /opt/game/share/procession/assets.
    auto installed = exe.parent_path().parent_path() / "share" / "procession" / "assets";
    if (IsDir(installed)) return installed;
  }
  // The last resort is relative to the working directory and is returned whether or not it exists.
  return "assets";
}

std::filesystem::path GeneratedAssetDirectory() {
  if (const char* env = std::getenv("PROCESSION_GENERATED_ASSETS"); env && *env) return env;
#ifdef PROCESSION_GENERATED_ASSET_DIR
  if (IsDir(PROCESSION_GENERATED_ASSET_DIR)) return PROCESSION_GENERATED_ASSET_DIR;
#endif
  return {};
}

std::filesystem::path ResolveAssetFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  const std::filesystem::path generated = GeneratedAssetDirectory();
  if (generated.empty()) return path;
  const auto root = std::filesystem::weakly_canonical(AssetDirectory(), ec);
  const auto full = std::filesystem::weakly_canonical(path, ec);
  if (ec) return path;
  const std::filesystem::path relative = full.lexically_relative(root);
  // With the root /a/assets, /a/assets/levels/x gives levels/x, while /a/other gives ../other and
  // is left alone.
  if (relative.empty() || *relative.begin() == "..") return path;
  std::filesystem::path candidate = generated / relative;
  return std::filesystem::exists(candidate, ec) ? candidate : path;
}

bool IsNameInsideFolder(const std::string& name) {
  const std::filesystem::path p(name);
  if (name.empty() || p.is_absolute() || p.has_root_name()) return false;
  // Compares whole components, so a..b passes while a/../b does not.
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace procession
