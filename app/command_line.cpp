#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>

#include "platform/assets.h"
#include "platform/settings.h"

namespace procession {

bool TakeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& value, std::string& error) {
  if (i + 1 >= args.size()) {
    error = args[i] + " needs a value";
    return false;
  }
  value = args[++i];
  return true;
}

OptionRead ReadCommonOption(const std::vector<std::string>& args, size_t& i, CommonOptions& o, std::string& error) {
  const std::string& a = args[i];
  if (a == "--help" || a == "-h") {
    o.help = true;
  } else if (a == "--version") {
    o.version = true;
  } else if (a == "--settings") {
    if (!TakeOptionValue(args, i, o.settingsFile, error)) return OptionRead::Bad;
    if (o.settingsFile.empty()) {
      error = "--settings takes a file path";
      return OptionRead::Bad;
    }
  } else if (a == "--assets") {
    if (!TakeOptionValue(args, i, o.assetDir, error)) return OptionRead::Bad;
    std::error_code ec;
    if (!std::filesystem::is_directory(o.assetDir, ec)) {
      error = "--assets takes an existing folder, not '" + o.assetDir + "'";
      return OptionRead::Bad;
    }
  } else {
    return OptionRead::NotCommon;
  }
  return OptionRead::Taken;
}

bool ParseDouble(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParsePixelSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto number = [](const char* begin, const char* end, int& out) {
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && out >= 1 && out <= 8192;
  };
  return number(text.data(), text.data() + x, width) && number(text.data() + x + 1, text.data() + text.size(), height);
}

std::optional<int> ApplyCommonOptions(const CommonOptions& options, const char* program, const char* usage,
                                      std::ostream& out, std::ostream& err) {
  if (options.help) {
    out << usage;
    return 0;
  }
  if (options.version) {
    out << program << " " << PROCESSION_VERSION << "\n";
    return 0;
  }
  if (!options.settingsFile.empty()) Settings::SetFileOverride(options.settingsFile);
  if (!options.assetDir.empty()) SetAssetDirectory(options.assetDir);
  std::string error;
  if (!Settings::CheckNamedFile(error) || !CheckNamedAssetDirectory(error)) {
    err << program << ": " << error << "\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace procession
