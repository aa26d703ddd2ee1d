/*
 * Turns a song file into a playable level: an Ogg of the music, a beat sheet and a level file, all
 * named after the song in one songs folder. ImportSong drives the work: it settles the name and
 * folder, has the song analysed and charted, and only then touches the disk. The song is decoded
 * twice, once for the analysis and once in EncodeSong, so it must stay readable throughout. Each
 * refusal fills both the caller's error line and the SongProblem in the result, and one progress
 * callback spans analysis and encoding.
 */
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

// Counted in bytes. SongNameFor cuts at the same length that SongNameProblem allows, so a derived
// name is never refused as too long.
constexpr size_t kMaxNameLength = 64;
constexpr float kOggQuality = 0.5f;
constexpr double kAnalysisShare = 0.6;  // of the progress bar; the encoding takes the rest
// Frames, not samples: a stereo block holds 16384 floats.
constexpr sf_count_t kEncodeFrames = 8192;

// unique_ptr skips its deleter for a null pointer, so a failed sf_open never reaches sf_close.
struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// A write's own error line is the system's; it is passed on whole as the reason.
bool WriteText(const fs::path& path, const std::string& text, std::string& error, SongProblem& problem) {
  OutputFile file;
  std::string reason;
  bool ok = file.Open(path.string(), reason);
  if (ok) {
    file.Write(text.data(), text.size());  // a failed write is kept by the file and reported by Commit
    ok = file.Commit(reason);
  }
  // Refuse returns false, so a failure fills the error and yields false in one expression.
  return ok || problem.Refuse(error, "{reason}", {{"file", path.string()}, {"reason", reason}});
}

// Decodes the song again and encodes it, in blocks, as one or two channels of Ogg Vorbis at its own rate.
bool EncodeSong(const fs::path& song, const fs::path& out, const std::function<void(double)>& progress,
                std::string& error, SongProblem& problem) {
  // libsndfile expects the format field to be zero when it opens a file for reading, hence the
  // braces.
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(song.c_str(), SFM_READ, &info));
  if (!file || info.channels <= 0) {
    return problem.Refuse(error, "{file}: could not be read again to encode it", {{"file", song.string()}});
  }
  const int channels = info.channels == 1 ? 1 : 2;
  OggWriter writer;
  std::string reason;
  if (!writer.Open(out.string(), channels, info.samplerate, kOggQuality, reason))
    return problem.Refuse(error, "{file}: {reason}", {{"file", out.string()}, {"reason", reason}});
  // The read buffer is sized by the source's channels, because libsndfile delivers whole frames;
  // the second holds only the channels kept.
  std::vector<float> in(static_cast<size_t>(kEncodeFrames * info.channels));
  std::vector<float> kept(static_cast<size_t>(kEncodeFrames * channels));
  sf_count_t done = 0;
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), in.data(), kEncodeFrames);
    if (got <= 0) break;
    // Beyond two channels the first two (front left and right) are kept.
    for (sf_count_t f = 0; f < got; ++f)
      for (int c = 0; c < channels; ++c) {
        // Samples are interleaved: in a six-channel song, channel 1 of frame 2 is read from index
        // 13 and lands at index 5 of the stereo block.
        const float v = in[static_cast<size_t>(f * info.channels + c)];
        // The finite test has to come first, since clamp passes a NaN through. Infinities become
        // silence too, not full scale.
        kept[static_cast<size_t>(f * channels + c)] = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
      }
    if (!writer.Write(kept.data(), got)) break;
    done += got;
    // A header may give no frame count or one too low, hence the test and the cap. Half the frames
    // encoded reports 0.6 + 0.4 × 0.5 = 0.8.
    if (progress && info.frames > 0)
      progress(kAnalysisShare + (1 - kAnalysisShare) * std::min(1.0, static_cast<double>(done) / info.frames));
  }
  if (!writer.Finish(reason))
    return problem.Refuse(error, "{file}: {reason}", {{"file", out.string()}, {"reason", reason}});
  return true;
}

}  // namespace

// Returns an empty string for a good name, otherwise the reason as an English phrase that
// ImportSong puts after the name.
std::string SongNameProblem(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength)
    return "a song name has 1 to " + std::to_string(kMaxNameLength) + " characters";
  if (name.front() == ' ' || name.front() == '-') return "a song name does not start with a space or '-'";
  // Unsigned, because isalnum is undefined for negative values. Bytes above 0x7f are refused even
  // if the locale calls them letters, so names stay ASCII.
  for (unsigned char c : name)
    if (!std::isalnum(c) || c > 0x7f)
      if (c != '_' && c != '-' && c != ' ')
        return "a song name holds only letters, digits, '_', '-' and spaces (no '/', '.' or '\\')";
  return {};
}

// Works byte by byte on the name without its extension: "Night Drive.flac" gives "night_drive",
// and an accented letter of two UTF-8 bytes gives two underscores. Spaces and '-' become '_' as
// well, so the result always passes SongNameProblem.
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
    return out.problem.Refuse(error, "\"{name}\": {reason}", {{"name", out.name}, {"reason", problem}});
  }
  const fs::path folder = options.folder.empty() ? DefaultSongsFolder() : options.folder;
  if (folder.empty()) {
    return out.problem.Refuse(error, "no songs folder is known: set HOME or XDG_DATA_HOME, or give --out", {});
  }
  out.music = folder / (out.name + ".ogg");
  out.level = folder / (out.name + ".json");
  out.sheet = folder / (out.name + "_beats.json");
  std::error_code ec;
  // Done before the slow analysis, so a taken name is refused at once. symlink_status does not
  // follow links, so even a dangling link counts as taken.
  if (!options.replace)
    for (const fs::path& p : {out.music, out.level, out.sheet})
      if (fs::exists(fs::symlink_status(p, ec))) {
        return out.problem.Refuse(error, "{file}: a song named \"{name}\" exists; give --replace to replace it",
                                  {{"file", p.string()}, {"name", out.name}});
      }

  // Scales the analysis into the first part of the bar: half analysed reports 0.3. The wrapper
  // itself is never empty, so the caller's callback is tested inside it.
  auto analysisProgress = [&](double f) {
    if (progress) progress(kAnalysisShare * f);
  };
  if (!AnalyseSong(song.string(), options.limits, out.analysis, error, analysisProgress)) {
    out.problem = out.analysis.problem;
    return false;
  }
  ChartOptions chartOptions;
  chartOptions.difficulty = options.difficulty;
  chartOptions.title = out.name;
  chartOptions.music = out.music.filename().string();
  out.chart = ChartSong(out.analysis, chartOptions);
  if (out.chart.markers.empty() || out.chart.level.danceSections.empty()) {
    return out.problem.Refuse(error, "{file}: has no notes to play to inside its bars", {{"file", song.string()}});
  }

  // create_directories also returns false when the folder already exists, so success is judged by
  // the error code and by what is there afterwards.
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    return out.problem.Refuse(error, "{file}: the songs folder cannot be made: {reason}",
                              {{"file", folder.string()}, {"reason", ec ? ec.message() : "not a folder"}});
  }
  // The three files are written whole into a staging folder beside the song and renamed into place only
  // then, the level last, so a failure on the way leaves a replaced song as it was. A name holds no '.',
  // so the staging folder never meets a song's files; one a killed import left is cleared first.
  const fs::path stage = folder / ("." + out.name + ".import");
  fs::remove_all(stage, ec);
  if (!fs::create_directory(stage, ec)) {
    return out.problem.Refuse(error, "{file}: cannot be made: {reason}",
                              {{"file", stage.string()}, {"reason", ec ? ec.message() : "it exists"}});
  }
  // The writes below use these by index and the renames follow their order, so reordering them
  // changes which file appears last.
  const std::pair<fs::path, fs::path> moves[] = {{stage / out.music.filename(), out.music},
                                                 {stage / out.sheet.filename(), out.sheet},
                                                 {stage / out.level.filename(), out.level}};
  auto fail = [&] {
    fs::remove_all(stage, ec);
    return false;
  };
  if (!EncodeSong(song, moves[0].first, progress, error, out.problem) ||
      !WriteText(moves[1].first, out.chart.SheetText(), error, out.problem) ||
      !WriteText(moves[2].first, out.chart.LevelText(), error, out.problem))
    return fail();
  // All three targets are checked before the first rename, so a folder in the way of the level
  // does not leave the music already replaced. A symbolic link is refused too, as it is not a
  // regular file itself.
  for (const auto& [from, to] : moves)
    if (const fs::file_status st = fs::symlink_status(to, ec); fs::exists(st) && !fs::is_regular_file(st)) {
      out.problem.Refuse(error, "{file}: is in the way of the song and not a file; nothing was replaced",
                         {{"file", to.string()}});
      return fail();
    }
  for (const auto& [from, to] : moves)
    if (fs::rename(from, to, ec); ec) {
      // The message is taken before fail runs, because its clean-up overwrites the same error
      // code.
      out.problem.Refuse(error, "{file}: cannot be put in place: {reason}",
                         {{"file", to.string()}, {"reason", ec.message()}});
      return fail();
    }
  // The result is ignored: the song is already in place, and the next import of this name clears
  // any leftover.
  fs::remove_all(stage, ec);
  if (progress) progress(1.0);
  return true;
}

}  // namespace procession
