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
// script's digits. Lines are never broken, and the text takes no parameters.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace procession {

class DataValue;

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
  };

  std::map<std::string, Table, std::less<>> tables_;
  std::string language_ = "en";
};

}  // namespace procession
