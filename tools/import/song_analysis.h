#pragma once
// What the importer learns of a song: decoded with libsndfile (WAV, FLAC, Ogg Vorbis, Opus, MP3) and
// listened to with aubio's beat tracker and onset detector, plus a loudness envelope. aubio's beats
// wander by a hop or two and its tracker may lose a beat; a steady tempo is fitted over them and its
// phase refined on the strong onsets (FitBeatGrid), which is what the charting snaps to.
//
// Contents: SongOnset, SongProblem, SongAnalysis, SongLimits, AnalyseSong, FitBeatGrid.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace procession {

struct SongOnset {
  double time = 0;     // seconds from the start of the song
  float strength = 0;  // aubio's onset descriptor at the detection, above its threshold; > 0
};

// Why a song was refused or could not be written, for a reader of any language: `term` is a text of
// the translation tables with placeholders ("{file}: is silent") and `values` fill them, the path a
// line names as "file". Line() is the English line the error holds, word for word. A reason the
// system gives (an errno's message) is passed on as "reason", as the system wrote it.
struct SongProblem {
  std::string term;
  std::vector<std::pair<std::string, std::string>> values;

  // The value of `name`; empty when none is given.
  std::string Value(std::string_view name) const;
  // The term with every placeholder a value names replaced by it.
  std::string Line() const;
  bool Empty() const { return term.empty(); }
  // Becomes `term` with `values`, and `error` its line; false, for the refusing function to return.
  bool Refuse(std::string& error, std::string term, std::vector<std::pair<std::string, std::string>> values);
};

struct SongAnalysis {
  int sampleRate = 0;
  int channels = 0;
  int64_t frames = 0;
  double length = 0;              // seconds
  float peak = 0;                 // largest absolute sample
  std::vector<double> beats;      // aubio's beat times, seconds
  std::vector<SongOnset> onsets;  // aubio's onsets, in time order
  double envelopeStep = 0;        // seconds between loudness values
  std::vector<float> loudness;    // dB full scale of each step's mean square, at least -100
  std::vector<float> lowBand;     // the same below 150 Hz, where kick and bass mark the beat
  // The fitted steady beat: beat k lies at beatPhase + k × beatPeriod; beatPhase is in [0, beatPeriod).
  double beatPeriod = 0;
  double beatPhase = 0;
  double barPhase = 0;  // the first bar line, in [0, 4 × beatPeriod): bars of four beats are assumed
  double Tempo() const { return beatPeriod > 0 ? 60.0 / beatPeriod : 0; }
  // Mean loudness, dB, over [from, to) seconds; -100 outside the song.
  float LoudnessOver(double from, double to) const;
  SongProblem problem;  // why AnalyseSong refused the song; empty after a success
};

// What the importer takes. A song outside them is refused with one line.
struct SongLimits {
  int64_t maxBytes = int64_t{1} << 30;
  double minSeconds = 30;
  double maxSeconds = 600;
  float silentPeak = 0.001f;  // -60 dBFS: quieter than this throughout is silence
};

// Decodes and analyses the song at `path`. False with `error` (one line naming the file) when the
// file cannot be read, is not audio, or is outside `limits`, with the same in `out.problem`. `progress` (may be empty)
// is told the fraction done, from 0 to 1, now and then.
bool AnalyseSong(const std::string& path, const SongLimits& limits, SongAnalysis& out, std::string& error,
                 const std::function<void(double)>& progress = {});

// Fits the steady beat of `analysis` from its beats and onsets (beatPeriod and beatPhase); false
// when there are too few beats to tell a tempo. Called by AnalyseSong.
bool FitBeatGrid(SongAnalysis& analysis);

}  // namespace procession
