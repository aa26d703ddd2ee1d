/*
 * Turns a score description, with a tempo, named step patterns and a list of sections, into timed
 * notes and left/right markers. Text and file input both end in the Parse() that takes a
 * DataValue, which checks all fields through a Reader before it makes a note, so bad input gives a
 * logged error and a null score. Patterns are read first, because sections name them and keep
 * pointers to them. Each section then repeats its patterns and chords over its bars, starting
 * where the previous one ended, and the notes are finally sorted by time.
 */
#include "dance/score.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>

#include "platform/core/log.h"
#include "platform/io/assets.h"
#include "platform/io/data_fields.h"
#include "platform/io/data_file.h"

namespace procession {

namespace {

using Instrument = ScoreNote::Instrument;

// A pattern after layout characters are dropped: one entry per step.
using Steps = std::vector<std::string>;

// One checked section, ready to be expanded. The pointers refer to entries of the pattern maps
// local to Parse(), so a Section must not outlive them; a null pointer means the section leaves
// that part out.
struct Section {
  int bars = 0;
  std::vector<std::vector<int>> chords;  // per chord: root pitch class, then the intervals above it
  const std::map<std::string, Steps>* drums = nullptr;
  const Steps* bass = nullptr;
  const Steps* arp = nullptr;
  const Steps* lead = nullptr;
  const Steps* markers = nullptr;
  bool pad = true;
  bool crash = false;
};

// Paired by index with kDrumInstruments, so both lists must keep the same order and length.
// DrumSet() repeats these names in its list of known lanes; a lane added here alone would be
// refused there.
constexpr const char* kDrumLanes[] = {"kick", "snare", "hat", "open", "clap"};
constexpr Instrument kDrumInstruments[] = {Instrument::Kick, Instrument::Snare, Instrument::Hat, Instrument::OpenHat,
                                           Instrument::Clap};

// The letter must be A to G, as it indexes the table unchecked; both callers test that first.
int PitchClass(char letter) {
  static constexpr int kClasses[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return kClasses[letter - 'A'];
}

// "F#4" → 66; false for anything else.
bool ParseNoteName(const std::string& text, int& pitch) {
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
  int pc = PitchClass(text[0]);
  size_t at = 1;
  // An accidental moves the pitch by one without wrapping, so "Cb4" is 59, just below C4 at 60,
  // and "B#4" is 72.
  if (text[at] == '#' || text[at] == 'b') pc += text[at++] == '#' ? 1 : -1;
  // Exactly one digit must remain. For "F#" the position is already at the end, and the length
  // test rejects it before the digit is read.
  if (at + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
  pitch = 12 * (text[at] - '0' + 1) + pc;
  // The bounds catch the edges of the digit range: "Cb0" would be 11 and "G#9" 128, and both are
  // refused. `pitch` has already been written by then, so callers must go by the return value.
  return pitch >= 12 && pitch <= 127;
}

// "Bbm7" → {10, 0, 3, 7, 10}; false for a name outside the small chord vocabulary.
bool ParseChordName(const std::string& text, std::vector<int>& chord) {
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
  int pc = PitchClass(text[0]);
  size_t at = 1;
  if (at < text.size() && (text[at] == '#' || text[at] == 'b')) pc += text[at++] == '#' ? 1 : -1;
  static const std::map<std::string, std::vector<int>> kQualities = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},     {"sus4", {0, 5, 7}},  {"dim", {0, 3, 6}},
      {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}}};
  // What follows the root must match a quality exactly, and an empty remainder is the major triad,
  // so "D" is accepted and "Dmin" is not.
  auto it = kQualities.find(text.substr(at));
  if (it == kQualities.end()) return false;
  // Wraps the root into 0 to 11, since "Cb" arrives as -1 and "B#" as 12.
  chord = {(pc + 12) % 12};
  chord.insert(chord.end(), it->second.begin(), it->second.end());
  return true;
}

// A chord tone of "1" "3" "5" "7" "8" as a pitch, the root placed at or above `low`.
int ChordTone(const std::vector<int>& chord, char tone, int low) {
  // Lifts `low` to the nearest pitch of the root's class, at most 11 above it. With `low` 33, a C
  // root gives 33 + (0 - 9 + 12) % 12 = 36, and an A root stays at 33.
  const int root = low + (chord[0] - low % 12 + 12) % 12;
  const std::vector<int> intervals(chord.begin() + 1, chord.end());
  switch (tone) {
    case '1': return root + intervals[0];
    // Tones are picked by place in the chord, so '3' on a sus2 or sus4 chord gives its second or
    // fourth. Every quality in ParseChordName() has at least three intervals, which keeps these
    // three lookups in range.
    case '3': return root + intervals[1];
    case '5': return root + intervals[2];
    // A chord of three notes has no fourth tone, so '7' falls back to the octave; on an add9 chord
    // it gives the ninth, 14 above the root.
    case '7': return intervals.size() > 3 ? root + intervals[3] : root + 12;
    default: return root + 12;  // '8'
  }
}

// Checks fields of the data tree and remembers what went wrong. Its checks return true on success
// and false after recording an error, so Parse() can chain them with || and stop at the first
// failure.
class Reader {
 public:
  explicit Reader(const std::string& origin) : origin_(origin) {}

  bool Fail(const std::string& field, const std::string& expected, const DataValue* found) {
    // Keeps the first error and ignores later ones, so the message names the earliest problem met.
    // A null `found` stands for an absent field.
    if (error_.empty()) error_ = detail::FieldError("Score " + origin_, field, expected, found);
    return false;
  }
  const std::string& Error() const { return error_; }

  bool Known(const DataValue& object, const std::string& field, std::initializer_list<const char*> names) {
    for (const auto& [key, value] : object.members) {
      bool known = false;
      for (const char* n : names) known = known || key == n;
      if (!known) return Fail(detail::Member(field, key), "no such field (a typo?)", &value);
    }
    return true;
  }

  bool Int(const DataValue& object, const char* name, int low, int high, int& out, bool required) {
    const DataValue* v = object.Find(name);
    // An absent optional field leaves `out` untouched, so the caller's default stands.
    if (!v) return required ? Fail(name, "a whole number", nullptr) : true;
    // The range is tested before the cast below, so a number too large for an int is reported and
    // not converted.
    if (!v->IsNumber() || !v->integral || v->number < low || v->number > high)
      return Fail(name, "a whole number from " + std::to_string(low) + " to " + std::to_string(high), v);
    out = static_cast<int>(v->number);
    return true;
  }

  // Steps of one pattern in `field`; `wordy` splits on whitespace (a lead), else per character.
  bool Pattern(const DataValue& v, const std::string& field, int stepsPerBar, const std::string& allowed, bool wordy,
               Steps& out) {
    // Appends to `out`, which must come in empty, because the bar check at the end counts all the
    // steps in it. `allowed` is not used when `wordy` is true.
    if (!v.IsString()) return Fail(field, "a pattern string", &v);
    if (wordy) {
      std::istringstream in(v.text);
      std::string word;
      while (in >> word) {
        int pitch = 0;
        if (word == "|") continue;
        if (word != "-" && word != "." && !ParseNoteName(word, pitch))
          return Fail(field, "note names such as \"F#4\", \"-\" (hold) or \".\" (rest), not \"" + word + "\"", &v);
        out.push_back(word);
      }
    } else {
      for (char c : v.text) {
        if (c == ' ' || c == '|') continue;
        if (allowed.find(c) == std::string::npos)
          return Fail(field, "only the characters \"" + allowed + "\" (and spaces or \"|\" for layout)", &v);
        out.push_back(std::string(1, c));
      }
    }
    // Whole bars keep a repeated pattern aligned with the bar lines: at 16 steps a bar, 32 steps
    // pass and 24 do not. Refusing an empty pattern also matters later, when step numbers are
    // taken modulo the pattern's length.
    if (out.empty() || out.size() % static_cast<size_t>(stepsPerBar) != 0)
      return Fail(field,
                  "a whole number of bars of " + std::to_string(stepsPerBar) + " steps, found " +
                      std::to_string(out.size()) + " steps",
                  &v);
    return true;
  }

  bool PatternSet(const DataValue& patterns, const char* kind, int stepsPerBar, const std::string& allowed, bool wordy,
                  std::map<std::string, Steps>& out) {
    const DataValue* set = patterns.Find(kind);
    // A missing kind is no error; the map stays empty, and a section that names a pattern of that
    // kind then fails in Named().
    if (!set) return true;
    const std::string field = detail::Member("patterns", kind);
    if (!set->IsObject()) return Fail(field, "an object of named patterns", set);
    for (const auto& [name, value] : set->members)
      if (!Pattern(value, detail::Member(field, name), stepsPerBar, allowed, wordy, out[name])) return false;
    return true;
  }

  bool DrumSet(const DataValue& patterns, int stepsPerBar, std::map<std::string, std::map<std::string, Steps>>& out) {
    const DataValue* set = patterns.Find("drums");
    if (!set) return true;
    if (!set->IsObject()) return Fail("patterns.drums", "an object of named drum patterns", set);
    for (const auto& [name, value] : set->members) {
      const std::string field = detail::Member("patterns.drums", name);
      if (!value.IsObject()) return Fail(field, "an object of drum lanes", &value);
      if (!Known(value, field, {"kick", "snare", "hat", "open", "clap"})) return false;
      for (const auto& [lane, text] : value.members)
        if (!Pattern(text, detail::Member(field, lane), stepsPerBar, "xX.", false, out[name][lane])) return false;
    }
    return true;
  }

  template <typename T>
  bool Named(const DataValue& section, const std::string& field, const char* name, const std::map<std::string, T>& set,
             const T*& out) {
    // A section that omits the part leaves `out` null, which makes it silent there. Otherwise
    // `out` points into `set`, so the map has to stay alive and keep that entry while the section
    // is in use.
    const DataValue* v = section.Find(name);
    if (!v) return true;
    if (!v->IsString()) return Fail(detail::Member(field, name), "the name of a pattern", v);
    auto it = set.find(v->text);
    if (it == set.end())
      return Fail(detail::Member(field, name), std::string("the name of a pattern in patterns.") + name, v);
    out = &it->second;
    return true;
  }

 private:
  std::string origin_;
  std::string error_;
};

// Notes of one monophonic line: a note sounds from its step through the holds after it.
void ResolveLine(const Steps& steps, int firstStep, int stepCount, double stepSeconds, Instrument instrument,
                 const std::function<int(int step, const std::string& token)>& pitchOf, std::vector<ScoreNote>& out) {
  // Points at the last note in `out` while it can still be held. It is cleared before each
  // push_back, which may move the vector's elements, and set again after it.
  ScoreNote* open = nullptr;
  for (int s = 0; s < stepCount; ++s) {
    // The pattern restarts when it is shorter than the section, and `open` survives the restart,
    // so a pattern that begins with "-" prolongs the last note of the previous round.
    const std::string& token = steps[static_cast<size_t>(s) % steps.size()];
    if (token == "-") {
      // With steps of 0.125 s, "1--." gives one note of 0.375 s. A hold after a rest, or at the
      // very start of a section, has no open note and does nothing.
      if (open) open->length += stepSeconds;
      continue;
    }
    open = nullptr;
    if (token == ".") continue;
    ScoreNote note;
    note.instrument = instrument;
    note.time = (firstStep + s) * stepSeconds;
    note.length = stepSeconds;
    // The pitch is fixed at the step where the note starts, so a note held across a chord change
    // keeps the old chord's pitch.
    note.pitch = pitchOf(s, token);
    out.push_back(note);
    open = &out.back();
  }
}

}  // namespace

// Beats and MarkerTimes() both follow the order of `markers`, so item i of one belongs to item i
// of the other.
DanceSheetData Score::BeatSheet() const {
  DanceSheetData sheet;
  for (const ScoreMarker& m : markers) sheet.beats.push_back({m.pos});
  return sheet;
}

std::vector<float> Score::MarkerTimes() const {
  std::vector<float> times;
  times.reserve(markers.size());
  for (const ScoreMarker& m : markers) times.push_back(static_cast<float>(m.time));
  return times;
}

std::shared_ptr<Score> Score::LoadFile(const std::string& path) {
  DataValue root;
  std::string error;
  if (!ReadDataFile(path, root, error)) {
    Log::Error("Score " + error);
    return nullptr;
  }
  return Parse(root, path);
}

std::shared_ptr<Score> Score::Parse(const std::string& text, const std::string& origin) {
  DataValue root;
  std::string error;
  if (!ParseDataText(text, origin, root, error)) {
    Log::Error("Score " + error);
    return nullptr;
  }
  return Parse(root, origin);
}

// Works in two passes: check and collect the sections, then expand them. The maps that sections
// point into are complete before the first section is read and live until the function returns.
std::shared_ptr<Score> Score::Parse(const DataValue& root, const std::string& origin) {
  Reader r(origin);
  auto score = std::make_shared<Score>();
  auto failed = [&]() -> std::shared_ptr<Score> {
    Log::Error(r.Error());
    return nullptr;
  };
  if (!root.IsObject()) {
    r.Fail("(top)", "an object", &root);
    return failed();
  }
  if (!r.Known(root, "", {"tempo", "beatsPerBar", "stepsPerBeat", "lead", "patterns", "sections"})) return failed();
  const DataValue* tempo = root.Find("tempo");
  float tempoValue = 0;
  if (!tempo || !detail::AsFiniteFloat(*tempo, tempoValue) || tempoValue < 40 || tempoValue > 240) {
    r.Fail("tempo", "beats per minute from 40 to 240", tempo);
    return failed();
  }
  score->tempo = tempoValue;
  // Both values must be settled before the patterns are read, as their product is the bar length
  // each pattern is checked against.
  if (!r.Int(root, "beatsPerBar", 1, 16, score->beatsPerBar, false) ||
      !r.Int(root, "stepsPerBeat", 1, 8, score->stepsPerBeat, false))
    return failed();
  if (const DataValue* lead = root.Find("lead")) {
    if (!lead->IsString() || (lead->text != "flute" && lead->text != "square" && lead->text != "bell")) {
      r.Fail("lead", "\"flute\", \"square\" or \"bell\"", lead);
      return failed();
    }
    score->leadVoice = lead->text;
  }

  const int stepsPerBar = score->beatsPerBar * score->stepsPerBeat;
  std::map<std::string, std::map<std::string, Steps>> drums;
  std::map<std::string, Steps> bass, arp, lead, markers;
  static const DataValue kNone;
  const DataValue* patterns = root.Find("patterns");
  if (patterns && !patterns->IsObject()) {
    r.Fail("patterns", "an object", patterns);
    return failed();
  }
  // Gives `p` something to refer to when there are no patterns; the test below then skips all
  // reading of it.
  const DataValue& p = patterns ? *patterns : kNone;
  if (patterns && (!r.Known(p, "patterns", {"drums", "bass", "arp", "lead", "markers"}) ||
                   !r.DrumSet(p, stepsPerBar, drums) || !r.PatternSet(p, "bass", stepsPerBar, "13578-.", false, bass) ||
                   !r.PatternSet(p, "arp", stepsPerBar, "13578-.", false, arp) ||
                   !r.PatternSet(p, "lead", stepsPerBar, "", true, lead) ||
                   !r.PatternSet(p, "markers", stepsPerBar, "LR.", false, markers)))
    return failed();

  const DataValue* list = root.Find("sections");
  if (!list || !list->IsArray() || list->items.empty()) {
    r.Fail("sections", "a list of at least one section", list);
    return failed();
  }
  std::vector<Section> sections;
  for (size_t i = 0; i < list->items.size(); ++i) {
    const DataValue& v = list->items[i];
    const std::string field = detail::Item("sections", i);
    if (!v.IsObject()) {
      r.Fail(field, "a section object", &v);
      return failed();
    }
    Section s;
    if (!r.Known(v, field, {"bars", "chords", "drums", "bass", "arp", "lead", "markers", "pad", "crash"}))
      return failed();
    const DataValue* bars = v.Find("bars");
    if (!bars || !bars->IsNumber() || !bars->integral || bars->number < 1 || bars->number > 256) {
      r.Fail(detail::Member(field, "bars"), "a whole number of bars from 1 to 256", bars);
      return failed();
    }
    s.bars = static_cast<int>(bars->number);
    const DataValue* chords = v.Find("chords");
    if (!chords || !chords->IsArray() || chords->items.empty()) {
      r.Fail(detail::Member(field, "chords"), "a list of chord names, one a bar, repeated over the section", chords);
      return failed();
    }
    // The list may be shorter than the section, in which case chordAt() starts it again: two
    // chords over five bars play first, second, first, second, first.
    for (size_t c = 0; c < chords->items.size(); ++c) {
      const DataValue& name = chords->items[c];
      std::vector<int> chord;
      if (!name.IsString() || !ParseChordName(name.text, chord)) {
        r.Fail(detail::Item(detail::Member(field, "chords"), c),
               "a chord such as \"Dm\", \"Bb\", \"F#m7\", \"Cmaj7\", \"Gsus4\"", &name);
        return failed();
      }
      s.chords.push_back(chord);
    }
    // An omitted flag keeps the default in Section, so the pad plays unless it is switched off and
    // the crash is silent unless it is switched on.
    for (auto [name, flag] : {std::pair<const char*, bool*>{"pad", &s.pad}, {"crash", &s.crash}}) {
      const DataValue* value = v.Find(name);
      if (!value) continue;
      if (!value->IsBool()) {
        r.Fail(detail::Member(field, name), "true or false", value);
        return failed();
      }
      *flag = value->boolean;
    }
    if (!r.Named(v, field, "drums", drums, s.drums) || !r.Named(v, field, "bass", bass, s.bass) ||
        !r.Named(v, field, "arp", arp, s.arp) || !r.Named(v, field, "lead", lead, s.lead) ||
        !r.Named(v, field, "markers", markers, s.markers))
      return failed();
    sections.push_back(s);
  }

  // Start times are a whole step number times this length, not a running sum, so rounding errors
  // do not build up along the song.
  const double step = score->StepSeconds();
  // The step at which the current section starts, counted from the beginning of the score.
  int first = 0;
  for (const Section& s : sections) {
    const int count = s.bars * stepsPerBar;
    auto chordAt = [&](int sectionStep) -> const std::vector<int>& {
      return s.chords[static_cast<size_t>(sectionStep / stepsPerBar) % s.chords.size()];
    };
    if (s.drums) {
      // Each lane repeats at its own length, so a one-bar kick can run under a two-bar hat. What
      // does not fit in the section is cut off.
      for (size_t lane = 0; lane < std::size(kDrumLanes); ++lane) {
        auto it = s.drums->find(kDrumLanes[lane]);
        if (it == s.drums->end()) continue;
        for (int k = 0; k < count; ++k) {
          const std::string& token = it->second[static_cast<size_t>(k) % it->second.size()];
          if (token == ".") continue;
          ScoreNote note;
          note.instrument = kDrumInstruments[lane];
          note.time = (first + k) * step;
          note.velocity = token == "X" ? 1.0f : 0.7f;
          score->notes.push_back(note);
        }
      }
    }
    if (s.crash) {
      ScoreNote note;
      note.instrument = Instrument::Crash;
      note.time = first * step;
      score->notes.push_back(note);
    }
    if (s.pad) {
      for (int bar = 0; bar < s.bars; ++bar) {
        const std::vector<int>& chord = chordAt(bar * stepsPerBar);
        // Starts at 1 because chord[0] is the root, not a voice. Each voice is folded by octaves
        // into 55 to 66, a span of twelve pitches, so a note name has just one place there: a C
        // major chord, from 48, 52 and 55, becomes 60, 64 and 55.
        for (size_t t = 1; t < chord.size(); ++t) {
          ScoreNote note;
          note.instrument = Instrument::Pad;
          note.time = (first + bar * stepsPerBar) * step;
          note.length = stepsPerBar * step;
          // Voices stay in one compact register, so that chord changes move by small steps.
          int pitch = 48 + chord[0] + chord[t];
          while (pitch >= 67) pitch -= 12;
          while (pitch < 55) pitch += 12;
          note.pitch = pitch;
          note.velocity = 0.6f;
          score->notes.push_back(note);
        }
      }
    }
    // The bass root lies from 33 to 44 and the arp root below from 60 to 71, which keeps the two
    // lines in separate registers.
    if (s.bass)
      ResolveLine(
          *s.bass, first, count, step, Instrument::Bass,
          [&](int k, const std::string& token) { return ChordTone(chordAt(k), token[0], 33); }, score->notes);
    if (s.arp)
      ResolveLine(
          *s.arp, first, count, step, Instrument::Arp,
          [&](int k, const std::string& token) { return ChordTone(chordAt(k), token[0], 60); }, score->notes);
    if (s.lead)
      ResolveLine(
          *s.lead, first, count, step, Instrument::Lead,
          [](int, const std::string& token) {
            // The result can be ignored because Pattern() has already accepted this word as a note
            // name, and ResolveLine() handles "-" and "." itself.
            int pitch = 0;
            ParseNoteName(token, pitch);
            return pitch;
          },
          score->notes);
    if (s.markers) {
      for (int k = 0; k < count; ++k) {
        const std::string& token = (*s.markers)[static_cast<size_t>(k) % s.markers->size()];
        if (token == ".") continue;
        // Sections and steps are walked in order, so markers come out sorted by time and need no
        // sorting later.
        score->markers.push_back(
            {(first + k) * step, token == "L" ? DanceSheetData::PosType::L : DanceSheetData::PosType::R});
      }
    }
    score->sectionBars.push_back(s.bars);
    // Must come after all parts of the section are written, since they all place their notes from
    // `first`.
    first += count;
  }
  score->length = first * step;
  // Notes were added part by part, so they are out of time order within a section. A stable sort
  // keeps notes of equal time in the order they were added: drums, crash, pad, bass, arp, lead.
  std::stable_sort(score->notes.begin(), score->notes.end(),
                   [](const ScoreNote& a, const ScoreNote& b) { return a.time < b.time; });
  return score;
}

// "Night Parade" becomes "scores/night_parade.json". The cast to unsigned char is needed because
// std::tolower is undefined for negative values.
std::string Score::AssetFor(const std::string& music) {
  std::string stem;
  for (char c : music) stem += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "scores/" + stem + ".json";
}

std::shared_ptr<Score> Score::LoadGameScore(const std::string& music) {
  return LoadFile(FindAsset(AssetFor(music)).string());
}

std::string Score::BeatSheetAssetFor(const std::string& music) {
  // Drops the 7 characters of "scores/", and the next line drops the 5 of ".json", so both numbers
  // depend on the form AssetFor() builds. "Night Parade" gives "levels/night_parade_beats.json".
  std::string stem = AssetFor(music).substr(7);
  return "levels/" + stem.substr(0, stem.size() - 5) + "_beats.json";
}

}  // namespace procession
