/*
 * Chooses the folder for authored assets and maps a path missing on disk to its counterpart in a
 * generated folder. Only the override is stored; environment and folders are looked up again by
 * later calls.
 */
#include "platform/assets.h"

#include <cstdlib>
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

std::filesystem::path AssetDirectory() {
  if (!Override().empty()) return Override();
  // An empty value counts as unset; any other is taken without checking that the folder exists.
  if (const char* env = std::getenv("PROCESSION_ASSETS"); env && *env) return env;
#ifdef PROCESSION_ASSET_DIR
  if (IsDir(PROCESSION_ASSET_DIR)) return PROCESSION_ASSET_DIR;
#endif
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two parents up drops the file name and its folder: /usr/bin/x leads to
    // /usr/share/procession/assets.
    auto installed = exe.parent_path().parent_path() / "share" / "procession" / "assets";
    if (IsDir(installed)) return installed;
  }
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
  // Inside the root, a/b.png maps to a/b.png under the generated folder; a path leading out of the
  // root has no counterpart and comes back unchanged.
  if (relative.empty() || *relative.begin() == "..") return path;
  std::filesystem::path candidate = generated / relative;
  return std::filesystem::exists(candidate, ec) ? candidate : path;
}

}  // namespace procession
