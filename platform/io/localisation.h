#pragma once
// Localisation: a term table per language, a current language, right-to-left text prepared for
// display, and the culture that formats numbers.
//
// A table is one JSON file named after its language code (assets/localisation/en.json holds "en"):
//   {
//     "name": "English",          optional, the language's own name
//     "direction": "ltr",         optional, "ltr" (the default) or "rtl"
//     "terms": { "Play": "Play", "Level": "Level" }
//   }
// Every term maps to text. A file with any fault is refused whole with one error line naming the
// file and the fault; the table already held for that language stays as it was.
//
// Text of a right-to-left table is stored in display order: reordered by the Unicode
// bidirectional algorithm with a right-to-left base, one line at a time, with Arabic letters in
// their joined forms and mirrored brackets, for renderers that draw glyphs left to right as given.
// Numbers are left as written: their digits keep reading order and are not exchanged for another
// script's digits. Lines are never broken.
//
// Parameters: a term's text may hold placeholders, a name of ASCII letters, digits and '_' in
// braces ("{key} is bound to {action}"); Translate with parameters puts each value in the place of
// its name, in reading (logical) order, and only then prepares the whole line for display, so a
// left-to-right value inside right-to-left text lands where the reader expects it. A placeholder
// no parameter names stays as written, with one warning per term and name; a parameter the text
// does not use is ignored (a language may leave a value out). Any other brace is plain text.
// Values are logical-order text: to pass a translated term as a value use TranslateLogical.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace procession {

class DataValue;

// A value for the placeholder "{name}" of a term's text.
struct TermParameter {
  std::string_view name;
  std::string_view value;  // logical order
};

// How numbers are written for the player.
struct Culture {
  std::string decimalSeparator = ".";

  static const Culture& Current();
  static void SetCurrent(Culture culture);
};

class Localisation {
 public:
  Localisation() = default;

  // Loads every *.json file of `folder`, in name order; returns how many were loaded.
  int LoadFolder(const std::filesystem::path& folder);
  // Loads one table; the language code is the file name without ".json".
  bool LoadFile(const std::filesystem::path& file);
  // Loads a table from text; `sourceName` names it in error lines.
  bool LoadText(std::string_view language, std::string_view text, std::string_view sourceName);

  bool HasLanguage(std::string_view language) const;
  std::vector<std::string> Languages() const;
  bool IsRightToLeft(std::string_view language) const;

  // The current language, "en" until set. Setting a language without a table logs a warning and
  // keeps the current one.
  const std::string& Language() const { return language_; }
  bool SetLanguage(std::string_view language);

  bool HasTerm(std::string_view term) const;
  // The term's text in the current language, ready for display; an unknown term comes back as
  // it is.
  std::string Translate(std::string_view term) const;
  // The term's text with its placeholders filled (see the top of this file), ready for display.
  std::string Translate(std::string_view term, std::initializer_list<TermParameter> parameters) const;
  // As Translate, but in reading order, not prepared for display: the form a value takes.
  std::string TranslateLogical(std::string_view term, std::initializer_list<TermParameter> parameters = {}) const;

  // Changes whenever a text this instance gives may have changed (a table loaded, the language
  // set); no two instances of the process ever share one, so a reader that keeps what it derived
  // from the current instance tells a switch of instance from no change by this number alone.
  uint64_t Revision() const { return revision_; }
  // Current().Revision().
  static uint64_t CurrentRevision();

  // The instance game code uses. Unless one is set, a default loads the tables under the asset
  // folder's localisation/ on first use.
  static Localisation& Current();
  // Makes `localisation` current (tests); nullptr returns to the default. The caller keeps it
  // alive while it is current.
  static void SetCurrent(Localisation* localisation);

  // Logical-order UTF-8 text in display order for a right-to-left paragraph (see above).
  static std::string ReorderRightToLeft(std::string_view text);
  // Upper case by the invariant culture's rules: Latin, Greek, Cyrillic and Armenian letters
  // change one for one by their simple Unicode mappings (so "ß" stays); other scripts, Georgian
  // among them, are unchanged.
  static std::string ToUpper(std::string_view text);

 private:
  bool LoadValue(std::string_view language, const DataValue* doc, const std::string& error,
                 std::string_view sourceName);

  struct Table {
    std::string name;
    bool rightToLeft = false;
    std::map<std::string, std::string, std::less<>> terms;  // display-ready text
    // The text as written, for right-to-left tables (a left-to-right table's display text is it).
    std::map<std::string, std::string, std::less<>> written;
  };

  std::map<std::string, Table, std::less<>> tables_;
  std::string language_ = "en";
  uint64_t revision_ = NextRevision();
  mutable std::set<std::string, std::less<>> warnedPlaceholders_;  // "language/term/name" warned of

  static uint64_t NextRevision();
};

}  // namespace procession
