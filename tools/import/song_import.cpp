#include "tools/import/song_import.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/io/output_file.h"
#include "platform/io/settings.h"
#include "tools/compose/ogg_writer.h"

namespace procession {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameLength = 64;
constexpr float kOggQuality = 0.5f;
constexpr double kAnalysisShare = 0.6;  // of the progress bar; the encoding takes the rest
constexpr sf_count_t kEncodeFrames = 8192;

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
  OutputFile file;
  if (!file.Open(path.string(), error)) return false;
  file.Write(text.data(), text.size());  // a failed write is kept by the file and reported by Commit
  return file.Commit(error);
}

// Decodes the song again and encodes it, in blocks, as one or two channels of Ogg Vorbis at its own rate.
bool EncodeSong(const fs::path& song, const fs::path& out, const std::function<void(double)>& progress,
                std::string& error) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(song.c_str(), SFM_READ, &info));
  if (!file || info.channels <= 0) {
    error = song.string() + ": could not be read again to encode it";
    return false;
  }
  const int channels = info.channels == 1 ? 1 : 2;
  OggWriter writer;
  if (!writer.Open(out.string(), channels, info.samplerate, kOggQuality, error)) {
    error = out.string() + ": " + error;
    return false;
  }
  std::vector<float> in(static_cast<size_t>(kEncodeFrames * info.channels));
  std::vector<float> kept(static_cast<size_t>(kEncodeFrames * channels));
  sf_count_t done = 0;
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), in.data(), kEncodeFrames);
    if (got <= 0) break;
    // Beyond two channels the first two (front left and right) are kept.
    for (sf_count_t f = 0; f < got; ++f)
      for (int c = 0; c < channels; ++c) {
        const float v = in[static_cast<size_t>(f * info.channels + c)];
        kept[static_cast<size_t>(f * channels + c)] = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
      }
    if (!writer.Write(kept.data(), got)) break;
    done += got;
    if (progress && info.frames > 0)
      progress(kAnalysisShare + (1 - kAnalysisShare) * std::min(1.0, static_cast<double>(done) / info.frames));
  }
  if (!writer.Finish(error)) {
    error = out.string() + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

std::string SongNameProblem(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength)
    return "a song name has 1 to " + std::to_string(kMaxNameLength) + " characters";
  if (name.front() == ' ' || name.front() == '-') return "a song name does not start with a space or '-'";
  for (unsigned char c : name)
    if (!std::isalnum(c) || c > 0x7f)
      if (c != '_' && c != '-' && c != ' ')
        return "a song name holds only letters, digits, '_', '-' and spaces (no '/', '.' or '\\')";
  return {};
}

std::string SongNameFor(const fs::path& song) {
  std::string name;
  for (unsigned char c : song.stem().string()) {
    if (name.size() == kMaxNameLength) break;
    name += c < 0x80 && std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
  }
  return name.empty() ? "song" : name;
}

fs::path DefaultSongsFolder() {
  const std::string home = AccountHome();
  const fs::path settings = ResolveSettingsPath({}, nullptr, std::getenv("XDG_DATA_HOME"), home.c_str());
  return settings.empty() ? fs::path() : settings.parent_path() / "songs";
}

bool ImportSong(const fs::path& song, const SongImportOptions& options, SongImport& out, std::string& error,
                const std::function<void(double)>& progress) {
  out = SongImport();
  out.name = options.name.empty() ? SongNameFor(song) : options.name;
  if (std::string problem = SongNameProblem(out.name); !problem.empty()) {
    error = "\"" + out.name + "\": " + problem;
    return false;
  }
  const fs::path folder = options.folder.empty() ? DefaultSongsFolder() : options.folder;
  if (folder.empty()) {
    error = "no songs folder is known: set HOME or XDG_DATA_HOME, or give --out";
    return false;
  }
  out.music = folder / (out.name + ".ogg");
  out.level = folder / (out.name + ".json");
  out.sheet = folder / (out.name + "_beats.json");
  std::error_code ec;
  if (!options.replace)
    for (const fs::path& p : {out.music, out.level, out.sheet})
      if (fs::exists(fs::symlink_status(p, ec))) {
        error = p.string() + ": a song named \"" + out.name + "\" exists; give --replace to replace it";
        return false;
      }

  auto analysisProgress = [&](double f) {
    if (progress) progress(kAnalysisShare * f);
  };
  if (!AnalyseSong(song.string(), options.limits, out.analysis, error, analysisProgress)) return false;
  ChartOptions chartOptions;
  chartOptions.difficulty = options.difficulty;
  chartOptions.title = out.name;
  chartOptions.music = out.music.filename().string();
  out.chart = ChartSong(out.analysis, chartOptions);
  if (out.chart.markers.empty() || out.chart.level.danceSections.empty()) {
    error = song.string() + ": has no notes to play to inside its bars";
    return false;
  }

  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    error = folder.string() + ": the songs folder cannot be made: " + (ec ? ec.message() : "not a folder");
    return false;
  }
  // The three files are written whole into a staging folder beside the song and renamed into place only
  // then, the level last, so a failure on the way leaves a replaced song as it was. A name holds no '.',
  // so the staging folder never meets a song's files; one a killed import left is cleared first.
  const fs::path stage = folder / ("." + out.name + ".import");
  fs::remove_all(stage, ec);
  if (!fs::create_directory(stage, ec)) {
    error = stage.string() + ": cannot be made: " + (ec ? ec.message() : "it exists");
    return false;
  }
  const std::pair<fs::path, fs::path> moves[] = {{stage / out.music.filename(), out.music},
                                                 {stage / out.sheet.filename(), out.sheet},
                                                 {stage / out.level.filename(), out.level}};
  auto fail = [&] {
    fs::remove_all(stage, ec);
    return false;
  };
  if (!EncodeSong(song, moves[0].first, progress, error) || !WriteText(moves[1].first, out.chart.SheetText(), error) ||
      !WriteText(moves[2].first, out.chart.LevelText(), error))
    return fail();
  for (const auto& [from, to] : moves)
    if (const fs::file_status st = fs::symlink_status(to, ec); fs::exists(st) && !fs::is_regular_file(st)) {
      error = to.string() + ": is in the way of the song and not a file; nothing was replaced";
      return fail();
    }
  for (const auto& [from, to] : moves)
    if (fs::rename(from, to, ec); ec) {
      error = to.string() + ": cannot be put in place: " + ec.message();
      return fail();
    }
  fs::remove_all(stage, ec);
  if (progress) progress(1.0);
  return true;
}

}  // namespace procession
