#include "tools/import/song_chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dance/marker_spacing.h"
#include "platform/io/data_file.h"

namespace procession {

namespace {

using PosType = DanceSheetData::PosType;

constexpr int kBeatsPerBar = 4;
constexpr int kPhraseBars = 4;           // sections are made of whole phrases of four bars
constexpr int kMaxSectionPhrases = 4;    // and change at least every sixteen bars
constexpr float kLoudnessStep = 3;       // dB between phrases that starts a new section
constexpr double kFirstMarker = 3.0;     // seconds: room to spawn the first marker after the run starts
constexpr double kLastMarkerRoom = 1.0;  // seconds between the last marker and the end of the run
constexpr double kSideMargin = 0.01;     // seconds beyond the spacing rule, so float rounding never breaks it
constexpr float kLowAccent = 10;         // dB the low band rises by on a kick or a bass note
// The cameras of the game's level list a section may show, in the order they take turns.
constexpr const char* kCameras[] = {"Wide", "Close", "Side", "High"};

std::string FloatText(float f) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// JSON text of a string, escaped as the game's own data files are.
std::string Quoted(const std::string& text) { return "\"" + DataKeyText(text) + "\""; }

std::string RangeText(Vec2 r) { return "[" + FloatText(r.x) + ", " + FloatText(r.y) + "]"; }

struct GridPoint {
  double time = 0;
  bool onBeat = false;
  int beatInBar = 0;   // 0 to 3 for a beat
  float strength = 0;  // the strongest onset near it, log scale; 0 for none
};

// How far the low band rises into `t`: its peak in the hops from t against its least just before.
float LowRise(const SongAnalysis& a, double t) {
  const auto i = static_cast<size_t>(std::llround(t / a.envelopeStep));
  if (i < 3 || i + 2 >= a.lowBand.size()) return 0;
  return std::max({a.lowBand[i], a.lowBand[i + 1], a.lowBand[i + 2]}) -
         std::min({a.lowBand[i - 1], a.lowBand[i - 2], a.lowBand[i - 3]});
}

}  // namespace

bool ParseChartDifficulty(const std::string& text, ChartDifficulty& out) {
  if (text == "easy")
    out = ChartDifficulty::Easy;
  else if (text == "normal")
    out = ChartDifficulty::Normal;
  else if (text == "hard")
    out = ChartDifficulty::Hard;
  else
    return false;
  return true;
}

const char* ChartDifficultyName(ChartDifficulty difficulty) {
  switch (difficulty) {
    case ChartDifficulty::Easy: return "easy";
    case ChartDifficulty::Normal: return "normal";
    case ChartDifficulty::Hard: return "hard";
  }
  return "normal";
}

SongChart ChartSong(const SongAnalysis& a, const ChartOptions& options) {
  SongChart chart;
  chart.musicFile = options.music;
  DanceData& level = chart.level;
  level.name = options.title;
  level.level = -1;  // no place in the game's level list: winning a song unlocks no level
  const double beat = a.beatPeriod, eighth = beat / 2, bar = beat * kBeatsPerBar;
  level.beatTime = static_cast<float>(beat);
  // Slow songs dance slowly: the shipped levels run from 0.8 at 96 BPM to 1.15 at 144.
  level.danceSpeed = static_cast<float>(std::clamp(std::round(a.Tempo() / 120 / 0.05) * 0.05, 0.7, 1.3));
  if (!(beat > 0)) return chart;

  // The grid of eighths from the first beat, each with the strongest onset near it.
  std::vector<GridPoint> grid;
  const double tolerance = std::min(0.035, eighth / 4);
  size_t from = 0;
  for (long j = 0;; ++j) {
    GridPoint g;
    g.time = a.beatPhase + static_cast<double>(j) * eighth;
    if (g.time > a.length) break;
    g.onBeat = j % 2 == 0;
    const long beatsFromBar = std::lround((a.beatPhase + static_cast<double>(j / 2) * beat - a.barPhase) / beat);
    g.beatInBar = static_cast<int>(((beatsFromBar % kBeatsPerBar) + kBeatsPerBar) % kBeatsPerBar);
    while (from < a.onsets.size() && a.onsets[from].time < g.time - tolerance) ++from;
    for (size_t k = from; k < a.onsets.size() && a.onsets[k].time <= g.time + tolerance; ++k)
      g.strength = std::max(g.strength, static_cast<float>(std::log1p(static_cast<double>(a.onsets[k].strength))));
    grid.push_back(g);
  }

  // Bars from the first bar line; the run ends with the last whole bar of the song.
  const double firstBar = a.barPhase;
  const long barCount = static_cast<long>(std::floor((a.length - firstBar) / bar + 1e-9));
  if (barCount < kPhraseBars) return chart;
  std::vector<float> barLoudness;
  for (long b = 0; b < barCount; ++b)
    barLoudness.push_back(
        a.LoudnessOver(firstBar + static_cast<double>(b) * bar, firstBar + static_cast<double>(b + 1) * bar));
  std::vector<float> sorted = barLoudness;
  std::sort(sorted.begin(), sorted.end());
  const float median = sorted[sorted.size() / 2];
  auto barOf = [&](double t) { return static_cast<long>(std::floor((t - firstBar) / bar + 1e-9)); };
  auto loudAt = [&](double t) {
    const long b = barOf(t);
    return b >= 0 && b < barCount && barLoudness[static_cast<size_t>(b)] >= median;
  };
  // Quiet passages (a fade, a break) carry no markers: a player should hear what is played.
  auto audible = [&](double t) {
    const long b = barOf(t);
    return b >= 0 && b < barCount && barLoudness[static_cast<size_t>(b)] >= median - 18;
  };

  // Which eighths carry a marker. A note between the beats counts when it is at least as strong as
  // the beats beside it (an accent the player feels); hard takes every note between the beats of
  // the loud bars.
  const double runEnd = firstBar + static_cast<double>(barCount) * bar;
  std::vector<size_t> chosen;
  for (size_t j = 0; j < grid.size(); ++j) {
    const GridPoint& g = grid[j];
    if (g.strength <= 0 || g.time < std::max(kFirstMarker, firstBar) ||
        g.time > runEnd - kLastMarkerRoom - kSideMargin || !audible(g.time))
      continue;
    bool take = false;
    if (g.onBeat) {
      take = options.difficulty != ChartDifficulty::Easy || g.beatInBar % 2 == 0;
    } else if (options.difficulty != ChartDifficulty::Easy) {
      const float before = j > 0 ? grid[j - 1].strength : 0, after = j + 1 < grid.size() ? grid[j + 1].strength : 0;
      take = g.strength >= std::max(before, after) || LowRise(a, g.time) >= kLowAccent ||
             (options.difficulty == ChartDifficulty::Hard && loudAt(g.time));
    }
    if (take) chosen.push_back(j);
  }

  // Sides take turns, which keeps two markers of one side at least a beat apart; should a side still
  // come too soon after its last marker, the other takes the note, or the note is left out.
  double last[2] = {-1e9, -1e9};
  PosType previous = PosType::R;
  for (size_t j : chosen) {
    const GridPoint& g = grid[j];
    PosType side = previous == PosType::L ? PosType::R : PosType::L;
    const double gap = MarkerSpacing::kMinSideGap + kSideMargin;
    if (g.time - last[static_cast<int>(side)] <= gap) side = side == PosType::L ? PosType::R : PosType::L;
    if (g.time - last[static_cast<int>(side)] <= gap) continue;  // both sides too soon: the note is left out
    last[static_cast<int>(side)] = g.time;
    previous = side;
    chart.markers.push_back({g.time, side});
  }
  if (chart.markers.empty()) return chart;

  // The intro runs to the bar line of the first marker; the run to the end of the last whole bar.
  const long startBar = std::max(0L, barOf(chart.markers.front().time));
  const double runStart = firstBar + static_cast<double>(startBar) * bar;
  level.timeRange = Vec2(static_cast<float>(runStart), static_cast<float>(runEnd));
  chart.bars = static_cast<int>(barCount - startBar);

  // Phrases of four bars (the last may be shorter), joined into sections while their loudness stays
  // within a step of the section's first.
  struct Section {
    long firstBar, bars;
    float loudness;
  };
  std::vector<Section> sections;
  for (long b = startBar; b < barCount; b += kPhraseBars) {
    const long bars = std::min<long>(kPhraseBars, barCount - b);
    const float loud =
        a.LoudnessOver(firstBar + static_cast<double>(b) * bar, firstBar + static_cast<double>(b + bars) * bar);
    if (!sections.empty() && std::fabs(loud - sections.back().loudness) < kLoudnessStep &&
        sections.back().bars < kPhraseBars * kMaxSectionPhrases) {
      sections.back().bars += bars;
    } else {
      sections.push_back({b, bars, loud});
    }
  }
  // Dances by energy: the quietest third of the sections dance the first number, the loudest the third.
  std::vector<float> energies;
  for (const Section& s : sections) energies.push_back(s.loudness);
  std::sort(energies.begin(), energies.end());
  const float low = energies[energies.size() / 3], high = energies[(2 * energies.size()) / 3];
  size_t camera = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    const int energy = s.loudness < low ? 0 : (s.loudness < high ? 1 : 2);
    DanceData::DanceSection dance;
    dance.dance = 1 + energy;
    dance.time = static_cast<float>(static_cast<double>(s.bars) * bar);
    dance.speed = 0.9f + 0.1f * static_cast<float>(energy);
    level.danceSections.push_back(dance);
    // A new shot with each phrase; the run opens on "F", the camera it starts with.
    for (long b = 0; b < s.bars; b += kPhraseBars) {
      DanceData::CameraSection shot;
      shot.name = i == 0 && b == 0 ? "F" : kCameras[camera++ % std::size(kCameras)];
      shot.time = static_cast<float>(static_cast<double>(std::min<long>(kPhraseBars, s.bars - b)) * bar);
      level.cameraSections.push_back(shot);
    }
  }
  level.UpdateSectionRange();
  return chart;
}

std::string SongChart::LevelText() const {
  std::string out = "{\n";
  out += "  \"name\": " + Quoted(level.name) + ",\n";
  out += "  \"level\": " + std::to_string(level.level) + ",\n";
  out += "  \"music\": " + Quoted(musicFile) + ",\n";
  out += "  \"timeRange\": " + RangeText(level.timeRange) + ",\n";
  out += "  \"beatTime\": " + FloatText(level.beatTime) + ",\n";
  out += "  \"danceSpeed\": " + FloatText(level.danceSpeed) + ",\n";
  out += "  \"danceSections\": [";
  for (size_t i = 0; i < level.danceSections.size(); ++i) {
    const auto& s = level.danceSections[i];
    out += std::string(i ? "," : "") + "\n    {\"dance\": " + std::to_string(s.dance) +
           ", \"time\": " + FloatText(s.time) + ", \"speed\": " + FloatText(s.speed) +
           ", \"timeRange\": " + RangeText(s.timeRange) + "}";
  }
  out += "\n  ],\n  \"cameraSections\": [";
  for (size_t i = 0; i < level.cameraSections.size(); ++i) {
    const auto& s = level.cameraSections[i];
    out += std::string(i ? "," : "") + "\n    {\"name\": " + Quoted(s.name) + ", \"time\": " + FloatText(s.time) +
           ", \"timeRange\": " + RangeText(s.timeRange) + "}";
  }
  out += "\n  ]\n}\n";
  return out;
}

std::string SongChart::SheetText() const {
  std::string out = "{\n  \"beats\": [";
  for (size_t i = 0; i < markers.size(); ++i)
    out += std::string(i ? "," : "") + "\n    {\"pos\": \"" + PosTypeName(markers[i].pos) +
           "\", \"time\": " + FloatText(static_cast<float>(markers[i].time)) + "}";
  out += "\n  ]\n}\n";
  return out;
}

}  // namespace procession
