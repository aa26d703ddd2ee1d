#include "tools/import/song_analysis.h"

#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace procession {

namespace {

constexpr uint_t kTempoWindow = 1024;
constexpr uint_t kTempoHop = 512;
constexpr uint_t kOnsetWindow = 1024;
constexpr uint_t kOnsetHop = 256;  // finer than the beat hop: onsets are what markers are judged by
constexpr sf_count_t kReadFrames = 8192;
constexpr float kFloorDb = -100;
constexpr int kBeatsPerBar = 4;
constexpr double kMinTempo = 70;
constexpr double kMaxTempo = 190;
constexpr double kPi = 3.14159265358979323846;

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct TempoDeleter {
  void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
};
struct OnsetDeleter {
  void operator()(aubio_onset_t* o) const { del_aubio_onset(o); }
};
struct FilterDeleter {
  void operator()(aubio_filter_t* f) const { del_aubio_filter(f); }
};
struct VecDeleter {
  void operator()(fvec_t* v) const { del_fvec(v); }
};

// Seconds with one decimal; the unit is the term's.
std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Least squares of time = t0 + period × index, weighted; false when the indices do not spread.
bool FitLine(const std::vector<double>& index, const std::vector<double>& time, const std::vector<double>& weight,
             double& t0, double& period) {
  double sw = 0, sx = 0, sy = 0;
  for (size_t i = 0; i < index.size(); ++i) {
    sw += weight[i];
    sx += weight[i] * index[i];
    sy += weight[i] * time[i];
  }
  if (sw <= 0) return false;
  const double mx = sx / sw, my = sy / sw;
  double sxx = 0, sxy = 0;
  for (size_t i = 0; i < index.size(); ++i) {
    sxx += weight[i] * (index[i] - mx) * (index[i] - mx);
    sxy += weight[i] * (index[i] - mx) * (time[i] - my);
  }
  if (sxx <= 0) return false;
  period = sxy / sxx;
  t0 = my - period * mx;
  return period > 0;
}

// How well the onsets line up on a beat of `period`: the length of the mean of their phases as unit
// vectors, weighted, from 0 (spread evenly) to 1 (all on the beat).
double Coherence(const std::vector<SongOnset>& onsets, const std::vector<double>& weight, double period) {
  double re = 0, im = 0, total = 0;
  for (size_t i = 0; i < onsets.size(); ++i) {
    const double angle = 2 * kPi * onsets[i].time / period;
    re += weight[i] * std::cos(angle);
    im += weight[i] * std::sin(angle);
    total += weight[i];
  }
  return total > 0 ? std::hypot(re, im) / total : 0;
}

// The time in [0, period) the onsets' mean phase points at.
double PhaseOf(const std::vector<SongOnset>& onsets, const std::vector<double>& weight, double period) {
  double re = 0, im = 0;
  for (size_t i = 0; i < onsets.size(); ++i) {
    const double angle = 2 * kPi * onsets[i].time / period;
    re += weight[i] * std::cos(angle);
    im += weight[i] * std::sin(angle);
  }
  double phase = std::atan2(im, re) / (2 * kPi) * period;
  if (phase < 0) phase += period;
  return phase;
}

}  // namespace

std::string SongProblem::Value(std::string_view name) const {
  for (const auto& [n, v] : values)
    if (n == name) return v;
  return {};
}

std::string SongProblem::Line() const {
  std::string line = term;
  // Values are put in from the left and never searched again, so a value holding braces stays as it is.
  for (size_t at = line.find('{'); at != std::string::npos; at = line.find('{', at)) {
    const size_t end = line.find('}', at);
    if (end == std::string::npos) break;
    const std::string_view name(line.data() + at + 1, end - at - 1);
    const auto given = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (given == values.end()) {
      ++at;
      continue;
    }
    const std::string value = given->second;
    line.replace(at, end - at + 1, value);
    at += value.size();
  }
  return line;
}

bool SongProblem::Refuse(std::string& error, std::string t, std::vector<std::pair<std::string, std::string>> v) {
  term = std::move(t);
  values = std::move(v);
  error = Line();
  return false;
}

float SongAnalysis::LoudnessOver(double from, double to) const {
  if (envelopeStep <= 0 || loudness.empty()) return kFloorDb;
  const auto first = static_cast<int64_t>(std::max(0.0, std::floor(from / envelopeStep)));
  const auto last = std::min(static_cast<int64_t>(loudness.size()), static_cast<int64_t>(std::ceil(to / envelopeStep)));
  if (last <= first) return kFloorDb;
  // The mean of the powers, not of the decibels, so that a loud hit among rests counts as loud.
  double power = 0;
  for (int64_t i = first; i < last; ++i) power += std::pow(10.0, loudness[static_cast<size_t>(i)] / 10.0);
  return std::max(kFloorDb, static_cast<float>(10.0 * std::log10(power / static_cast<double>(last - first) + 1e-12)));
}

bool FitBeatGrid(SongAnalysis& a) {
  const std::vector<double>& beats = a.beats;
  if (beats.size() < 8 || a.onsets.size() < 16) return false;
  std::vector<double> gaps;
  for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
  const double tracked = Median(gaps);
  if (!(tracked > 0)) return false;

  // aubio's tracker counts its period in whole hops (10.7 ms at 48 kHz: 96 BPM reads as 97) and may
  // lock on a relative of the felt beat (two thirds of it, or half). Its tempo and those relatives
  // inside the range dances are made for are the candidates; each is refined to the period whose
  // eighth notes the onsets line up on best (eighths, since the notes between the beats are often
  // as strong as those on them), and aubio's own is kept unless another lines up clearly better.
  std::vector<double> weight;
  for (const SongOnset& o : a.onsets) weight.push_back(std::log1p(static_cast<double>(o.strength)));
  double best = -1, period = 0;
  for (double ratio : {1.0, 2.0, 0.5, 2.0 / 3, 1.5, 4.0 / 3, 0.75}) {
    const double candidate = tracked * ratio;
    if (candidate < 60.0 / kMaxTempo || candidate > 60.0 / kMinTempo) continue;
    double p = candidate, score = Coherence(a.onsets, weight, p / 2);
    for (double span : {0.04, 0.004, 0.0004}) {
      const double centre = p;
      for (int k = -20; k <= 20; ++k) {
        const double trial = centre * (1 + span * k / 20);
        const double c = Coherence(a.onsets, weight, trial / 2);
        if (c > score) {
          score = c;
          p = trial;
        }
      }
    }
    if (ratio == 1.0) score *= 1.1;
    if (score > best) {
      best = score;
      period = p;
    }
  }
  if (period <= 0) return false;

  // The onsets near the eighths, by strength, fix the period and the phase by least squares.
  double eighth = period / 2;
  double t0 = PhaseOf(a.onsets, weight, eighth);
  for (double window : {eighth / 6, eighth / 8, eighth / 10}) {
    std::vector<double> oi, ot, ow;
    for (size_t i = 0; i < a.onsets.size(); ++i) {
      const double k = std::round((a.onsets[i].time - t0) / eighth);
      if (std::fabs(a.onsets[i].time - (t0 + k * eighth)) < window) {
        oi.push_back(k);
        ot.push_back(a.onsets[i].time);
        ow.push_back(weight[i]);
      }
    }
    if (oi.size() < 16) break;
    double nt0 = t0, np = eighth;
    if (!FitLine(oi, ot, ow, nt0, np) || std::fabs(np - eighth) > eighth / 100) break;
    t0 = nt0;
    eighth = np;
  }
  period = 2 * eighth;
  // Which eighths are the beats: those on which the low band (kick, bass) is loudest, summed over
  // the song; aubio's beats drift too far to tell. Of those, the bar's first beat is the one the low
  // band rises on most (a new chord, a crash), over bars of four beats.
  const double bar = period * kBeatsPerBar;
  double level[2 * kBeatsPerBar] = {}, rise[2 * kBeatsPerBar] = {};
  double firstAt[2 * kBeatsPerBar] = {};
  for (int j = 0; j < 2 * kBeatsPerBar; ++j) {
    const double first = t0 + j * eighth - std::floor((t0 + j * eighth) / bar) * bar;
    firstAt[j] = first;
    for (double t = first; t < a.length; t += bar) {
      const auto i = static_cast<size_t>(std::llround(t / a.envelopeStep));
      if (i < 3 || i + 2 >= a.lowBand.size()) continue;
      const float peak = std::max({a.lowBand[i], a.lowBand[i + 1], a.lowBand[i + 2]});
      const float before = std::min({a.lowBand[i - 1], a.lowBand[i - 2], a.lowBand[i - 3]});
      level[j] += std::pow(10.0, peak / 10.0);
      rise[j] += std::max(0.f, peak - before);
    }
  }
  double parity[2] = {};
  for (int j = 0; j < 2 * kBeatsPerBar; ++j) parity[j % 2] += level[j];
  const int beatParity = parity[1] > parity[0] ? 1 : 0;
  int downbeat = beatParity;
  for (int j = beatParity; j < 2 * kBeatsPerBar; j += 2)
    if (rise[j] > rise[downbeat]) downbeat = j;
  a.beatPeriod = period;
  a.barPhase = firstAt[downbeat];
  a.beatPhase = a.barPhase - std::floor(a.barPhase / period) * period;
  return true;
}

bool AnalyseSong(const std::string& path, const SongLimits& limits, SongAnalysis& out, std::string& error,
                 const std::function<void(double)>& progress) {
  out = SongAnalysis();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    return out.problem.Refuse(error, "{file}: cannot be read: no such file", {{"file", path}});
  }
  if (!std::filesystem::is_regular_file(status)) {
    return out.problem.Refuse(error, "{file}: cannot be read: not a file", {{"file", path}});
  }
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) {
    return out.problem.Refuse(error, "{file}: cannot be read: {reason}", {{"file", path}, {"reason", ec.message()}});
  }
  if (static_cast<int64_t>(bytes) > limits.maxBytes) {
    return out.problem.Refuse(error, "{file}: is larger than the {limit} MiB a song may be",
                              {{"file", path}, {"limit", std::to_string(limits.maxBytes >> 20)}});
  }
  if (!std::ifstream(path, std::ios::binary)) {
    return out.problem.Refuse(error, "{file}: cannot be read: permission denied", {{"file", path}});
  }
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file || info.samplerate <= 0 || info.channels <= 0) {
    return out.problem.Refuse(error, "{file}: is not audio that can be decoded (WAV, FLAC, Ogg Vorbis, Opus or MP3)",
                              {{"file", path}});
  }
  const bool lengthKnown = info.frames > 0 && info.frames < SF_COUNT_MAX;
  const auto tooShort = [&](double s) { return s < limits.minSeconds; };
  const auto tooLong = [&](double s) { return s > limits.maxSeconds; };
  const auto lengthProblem = [&](double s) {
    return out.problem.Refuse(error, "{file}: lasts {length} s; a song should last {shortest} s to {longest} s",
                              {{"file", path},
                               {"length", Seconds(s)},
                               {"shortest", Seconds(limits.minSeconds)},
                               {"longest", Seconds(limits.maxSeconds)}});
  };
  if (lengthKnown) {
    const double s = static_cast<double>(info.frames) / info.samplerate;
    if (tooShort(s) || tooLong(s)) return lengthProblem(s);
  }

  out.sampleRate = info.samplerate;
  out.channels = info.channels;
  const auto rate = static_cast<uint_t>(info.samplerate);
  std::unique_ptr<aubio_tempo_t, TempoDeleter> tempo(new_aubio_tempo("default", kTempoWindow, kTempoHop, rate));
  std::unique_ptr<aubio_onset_t, OnsetDeleter> onset(new_aubio_onset("default", kOnsetWindow, kOnsetHop, rate));
  std::unique_ptr<fvec_t, VecDeleter> tempoIn(new_fvec(kTempoHop)), tempoOut(new_fvec(2));
  std::unique_ptr<fvec_t, VecDeleter> onsetIn(new_fvec(kOnsetHop)), onsetOut(new_fvec(1));
  // A second-order low pass at 150 Hz (the audio cookbook's Butterworth form) for the low band.
  const double w = 2 * kPi * 150 / info.samplerate, alpha = std::sin(w) / std::sqrt(2.0), a0 = 1 + alpha;
  std::unique_ptr<aubio_filter_t, FilterDeleter> lowPass(
      new_aubio_filter_biquad((1 - std::cos(w)) / 2 / a0, (1 - std::cos(w)) / a0, (1 - std::cos(w)) / 2 / a0,
                              -2 * std::cos(w) / a0, (1 - alpha) / a0));
  std::unique_ptr<fvec_t, VecDeleter> lowIn(new_fvec(kTempoHop));
  if (!tempo || !onset || !lowPass || !lowIn || !tempoIn || !tempoOut || !onsetIn || !onsetOut) {
    return out.problem.Refuse(error, "{file}: the analysis cannot run at {rate} Hz",
                              {{"file", path}, {"rate", std::to_string(info.samplerate)}});
  }
  aubio_onset_set_minioi_ms(onset.get(), 50);
  out.envelopeStep = static_cast<double>(kTempoHop) / info.samplerate;

  std::vector<float> block(static_cast<size_t>(kReadFrames) * static_cast<size_t>(info.channels));
  uint_t fill = 0;  // mono frames waiting in tempoIn
  double power = 0;
  const double maxFrames = limits.maxSeconds * info.samplerate;
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), block.data(), kReadFrames);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      float sum = 0;
      for (int c = 0; c < info.channels; ++c) {
        const float v = block[static_cast<size_t>(f * info.channels + c)];
        // A decoder may hand out non-finite samples from a damaged file; they count as silence.
        const float s = std::isfinite(v) ? v : 0.f;
        out.peak = std::max(out.peak, std::fabs(s));
        sum += s;
      }
      const float mono = sum / static_cast<float>(info.channels);
      tempoIn->data[fill++] = mono;
      power += static_cast<double>(mono) * mono;
      if (fill < kTempoHop) continue;
      fill = 0;
      aubio_tempo_do(tempo.get(), tempoIn.get(), tempoOut.get());
      if (tempoOut->data[0] != 0) out.beats.push_back(aubio_tempo_get_last_s(tempo.get()));
      for (uint_t half = 0; half < kTempoHop; half += kOnsetHop) {
        std::copy(tempoIn->data + half, tempoIn->data + half + kOnsetHop, onsetIn->data);
        aubio_onset_do(onset.get(), onsetIn.get(), onsetOut.get());
        if (onsetOut->data[0] != 0) {
          const float strength = aubio_onset_get_thresholded_descriptor(onset.get());
          out.onsets.push_back({aubio_onset_get_last_s(onset.get()), std::max(strength, 1e-6f)});
        }
      }
      std::copy(tempoIn->data, tempoIn->data + kTempoHop, lowIn->data);
      aubio_filter_do(lowPass.get(), lowIn.get());
      double lowPower = 0;
      for (uint_t k = 0; k < kTempoHop; ++k) lowPower += static_cast<double>(lowIn->data[k]) * lowIn->data[k];
      out.lowBand.push_back(std::max(kFloorDb, static_cast<float>(10.0 * std::log10(lowPower / kTempoHop + 1e-12))));
      out.loudness.push_back(std::max(kFloorDb, static_cast<float>(10.0 * std::log10(power / kTempoHop + 1e-12))));
      power = 0;
    }
    out.frames += got;
    if (static_cast<double>(out.frames) > maxFrames + info.samplerate) break;  // told below; no need to read on
    if (progress && lengthKnown) progress(std::min(1.0, static_cast<double>(out.frames) / info.frames));
  }
  out.length = static_cast<double>(out.frames) / info.samplerate;
  if (out.frames == 0) {
    return out.problem.Refuse(error, "{file}: is not audio that can be decoded (no samples)", {{"file", path}});
  }
  if (tooShort(out.length) || tooLong(out.length)) return lengthProblem(out.length);
  if (out.peak < limits.silentPeak) {
    return out.problem.Refuse(error, "{file}: is silent", {{"file", path}});
  }
  // Onsets come out in time order; the tracker's beats may not when it corrects itself.
  std::sort(out.beats.begin(), out.beats.end());
  out.beats.erase(std::unique(out.beats.begin(), out.beats.end()), out.beats.end());
  if (!FitBeatGrid(out)) {
    return out.problem.Refuse(error, "{file}: has no beat steady enough to play to", {{"file", path}});
  }
  if (progress) progress(1.0);
  return true;
}

}  // namespace procession
