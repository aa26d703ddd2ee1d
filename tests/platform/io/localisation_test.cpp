/*
 * Checks the translation tables from JSON text to the string a player sees. Loading a table checks
 * it, stores it under its language code and prepares right-to-left text for display; Translate
 * then looks a term up in the language chosen with SetLanguage and fills its placeholders. Refused
 * input must leave the held table and language untouched and put a line in the log, which
 * LogCapture lets the tests count. The current Localisation and Culture are shared by the process,
 * so tests that set them put them back.
 */
#include "platform/io/localisation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/core/engine.h"
#include "platform/io/data_file.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

const char* const kEnglish = R"({"name": "English", "terms": {"Play": "Play", "Level": "Level"}})";
// Has no "Level" term, unlike the English table, so tests can tell which table answered.
const char* const kHebrew = R"({"direction": "rtl", "terms": {"Play": "שחק", "Level 2": "שלב 12"}})";

TEST(Localisation, TranslatesInTheCurrentLanguage) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("en", kEnglish, "en.json"));
  ASSERT_TRUE(loc.LoadText("he", kHebrew, "he.json"));
  // Loading a second table does not switch the language; that takes SetLanguage.
  EXPECT_EQ(loc.Language(), "en");
  EXPECT_EQ(loc.Translate("Play"), "Play");
  EXPECT_TRUE(loc.HasTerm("Level"));

  ASSERT_TRUE(loc.SetLanguage("he"));
  // The table holds the word in reading order, but Translate gives its letters reversed, ready to
  // be drawn from left to right.
  EXPECT_EQ(loc.Translate("Play"), "קחש");
  // A term missing from the current table is not looked for in the English one.
  EXPECT_FALSE(loc.HasTerm("Level"));
  EXPECT_TRUE(loc.IsRightToLeft("he"));
  EXPECT_FALSE(loc.IsRightToLeft("en"));
  EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"en", "he"}));
}

TEST(Localisation, UnknownLanguageKeepsTheCurrentOneWithAWarning) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("en", kEnglish, "en.json"));
  LogCapture log;
  // The return value alone reports the refusal to the caller, and the warning names the code that
  // was asked for.
  EXPECT_FALSE(loc.SetLanguage("fr"));
  EXPECT_EQ(loc.Language(), "en");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(log.Contains("\"fr\""));
}

// The term doubles as the fallback text, so a lookup yields something to show even with no table
// loaded.
TEST(Localisation, UnknownTermComesBackAsItIs) {
  Localisation loc;
  EXPECT_EQ(loc.Translate("Play"), "Play");  // no table at all
  ASSERT_TRUE(loc.LoadText("he", kHebrew, "he.json"));
  ASSERT_TRUE(loc.SetLanguage("he"));
  EXPECT_EQ(loc.Translate("Not a term"), "Not a term");  // not reordered either
  EXPECT_EQ(loc.Translate(""), "");
}

// Without a "direction" field a table counts as left to right, and its text is left alone even
// when its letters are Hebrew.
TEST(Localisation, LeftToRightTableKeepsTextAsWritten) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("en", R"({"terms": {"Name": "שלב (1) x"}})", "en.json"));
  EXPECT_EQ(loc.Translate("Name"), "שלב (1) x");
}

// Display order is the order in which glyphs are drawn from left to right. Letters of a
// right-to-left run are reversed, while a run of digits or Latin letters moves as a block: "שלב
// 12" puts 12 on the left but does not turn it into 21. Arabic letters are also replaced by their
// joined forms, so the two letters of "من" become an initial and a final form in swapped places,
// and lam with alef becomes one glyph.
TEST(Localisation, RightToLeftTextIsInDisplayOrder) {
  struct Case {
    const char* what;
    const char* logical;
    const char* shown;
  };
  // clang-format off
  const Case cases[] = {
      {"word", "שלב", "בלש"},
      {"digits keep their order", "שלב 12", "12 בלש"},
      {"number inside", "א 305 ב", "ב 305 א"},
      {"latin run keeps its order", "אב CD", "CD בא"},
      {"brackets mirrored", "(שלב)", "(בלש)"},
      {"lines reordered one by one", "אב\nגד הו", "בא\nוה דג"},
      {"arabic letters joined", "من", "\uFEE6\uFEE3"},
      {"lam alef ligature", "لا", "\uFEFB"},
      {"bad utf-8 shown as replacement", "א\xff", "\uFFFDא"},
      {"empty", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Localisation::ReorderRightToLeft(c.logical), c.shown);
  }
}

// The table text goes through the same reordering as ReorderRightToLeft, so callers must not
// reorder a translated string again.
TEST(Localisation, RightToLeftTableStoresDisplayOrder) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("he", kHebrew, "he.json"));
  ASSERT_TRUE(loc.SetLanguage("he"));
  EXPECT_EQ(loc.Translate("Level 2"), "12 בלש");
}

struct BadTable {
  const char* what;
  const char* text;
  const char* fault;  // a fragment the error line must hold
};
// gtest finds this overload by the argument's type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadTable& c, std::ostream* os) { *os << c.what; }

// Kept as a named string because BadTable stores only a pointer to its characters; a temporary
// would be gone before the test runs.
const std::string kDeepTable = "{\"terms\": " + std::string(30000, '[') + std::string(30000, ']') + "}";

class LocalisationBadTableTest : public ::testing::TestWithParam<BadTable> {};

// A good table is loaded first under the same code, so that a refusal can be told from a partial
// overwrite.
TEST_P(LocalisationBadTableTest, IsRefusedWithOneErrorAndTheHeldTableStays) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("en", kEnglish, "en.json"));
  LogCapture log;
  EXPECT_FALSE(loc.LoadText("en", GetParam().text, "assets/localisation/en.json"));
  // Exactly one line is expected, so a fault must not be reported again by each layer that passes
  // it on.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_TRUE(log.Contains("assets/localisation/en.json")) << log.Lines()[0].text;
  EXPECT_TRUE(log.Contains(GetParam().fault)) << log.Lines()[0].text;
  // Some bad tables start out well: TermNotText gives "rtl" and a new text for "Play" before its
  // bad term. The old text and direction must survive, so a table may take effect only once it has
  // been checked whole.
  EXPECT_EQ(loc.Translate("Play"), "Play");
  EXPECT_TRUE(loc.HasTerm("Level"));
  EXPECT_FALSE(loc.IsRightToLeft("en"));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LocalisationBadTableTest,
    ::testing::Values(BadTable{"CutShort", R"({"terms": {"Play": "Jou)", "not valid JSON"},
                      BadTable{"NotUtf8", "{\"terms\": {\"Play\": \"\xff\"}}", "not valid JSON"},
                      BadTable{"NotAnObject", R"(["Play"])", "expected a JSON object"},
                      BadTable{"NoTerms", R"({"direction": "rtl"})", "missing \"terms\""},
                      BadTable{"TermsNotObject", R"({"terms": ["Play"]})", "\"terms\" must be an object"},
                      BadTable{"TermNotText", R"({"direction": "rtl", "terms": {"Play": "x", "Level": 2}})",
                               "term \"Level\" must have text, not 2"},
                      BadTable{"BadDirection", R"({"direction": "up", "terms": {}})", "\"direction\" must be"},
                      BadTable{"NameNotText", R"({"name": 1, "terms": {}})", "\"name\" must be text"},
                      BadTable{"UnknownField", R"({"term": {"Play": "x"}})", "unknown field \"term\""},
                      BadTable{"HugeNumber", R"({"terms": {"Play": -1e400}})",
                               "field \"terms.Play\" holds a number beyond the range"},
                      BadTable{"LineBreakInFieldName", R"({"te\nrm": {}, "terms": {}})", "unknown field \"te\\nrm\""},
                      BadTable{"DeepNesting", kDeepTable.c_str(), "nested deeper than 64 levels"}),
    [](const auto& param) { return std::string(param.param.what); });

// The text itself is good here; the empty code is the sole reason for the refusal, and no nameless
// language may appear in the list.
TEST(Localisation, TableWithoutLanguageCodeIsRefused) {
  Localisation loc;
  LogCapture log;
  EXPECT_FALSE(loc.LoadText("", kEnglish, "x/.json"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(loc.Languages().empty());
}

class LocalisationFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::temp_directory_path() / "procession-loc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }

  fs::path folder;
};

// One bad table does not stop the others. The result counts the tables loaded, and notes.txt is
// passed over without a log line, since the single line there is names he.json.
TEST_F(LocalisationFilesTest, FolderLoadsGoodFilesAndNamesTheBadOne) {
  Write("en.json", kEnglish);
  Write("he.json", R"({"terms": 1})");
  Write("notes.txt", "not a table");
  Localisation loc;
  LogCapture log;
  EXPECT_EQ(loc.LoadFolder(folder), 1);
  EXPECT_EQ(loc.Languages(), std::vector<std::string>{"en"});
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains((folder / "he.json").string()));
}

// The two calls give one error each, so the total of two also shows that neither is silent or
// reports twice.
TEST_F(LocalisationFilesTest, MissingFileOrFolderGivesOneError) {
  Localisation loc;
  LogCapture log;
  EXPECT_FALSE(loc.LoadFile(folder / "fr.json"));
  EXPECT_EQ(loc.LoadFolder(folder / "absent"), 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Contains((folder / "fr.json").string()));
  EXPECT_TRUE(log.Contains((folder / "absent").string()));
}

TEST(LocalisationAssets, EveryTableLoadsAndCoversTheEnglishTerms) {
  Localisation loc;
  LogCapture log;
  const fs::path tables = fs::path(PROCESSION_ASSET_DIR) / "localisation";
  // The count covers en, he and ar. A new shipped language needs this number, the one in the next
  // test and both language lists changed together.
  EXPECT_EQ(loc.LoadFolder(tables), 3);
  // Checked before any lookup, so an empty log here speaks for the loading alone.
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(loc.IsRightToLeft("he"));
  EXPECT_TRUE(loc.IsRightToLeft("ar"));

  for (const char* language : {"en", "he", "ar"}) {
    ASSERT_TRUE(loc.SetLanguage(language));
    for (const char* term :
         {"Play", "Level", "Locked", "Restart", "Success", "Failed", "Perfect", "Good", "Combo", "Best Combo"})
      EXPECT_TRUE(loc.HasTerm(term)) << language << " " << term;
  }
}

// A translation that drops, misspells or adds a placeholder shows "{name}" to its players.
TEST(LocalisationAssets, EveryTranslationHasTheEnglishTermsPlaceholders) {
  Localisation loc;
  ASSERT_EQ(loc.LoadFolder(fs::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  // Collects each "{...}" with its braces. A multiset keeps repeats, so "{n} and {n}" gives two
  // entries and a translation that uses {n} once does not match. An opening brace with no closing
  // one adds nothing.
  auto placeholders = [](const std::string& text) {
    std::multiset<std::string> names;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
      const size_t close = text.find('}', open);
      if (close != std::string::npos) names.insert(text.substr(open, close - open + 1));
    }
    return names;
  };
  // The English file is read directly as data because its list of terms drives the comparison; a
  // term added there is checked in both translations without a change here.
  DataValue english;
  std::string error;
  ASSERT_TRUE(ReadDataFile((fs::path(PROCESSION_ASSET_DIR) / "localisation" / "en.json").string(), english, error));
  for (const char* language : {"he", "ar"}) {
    ASSERT_TRUE(loc.SetLanguage(language));
    // The logical form is compared, as the display form has its characters moved around.
    for (const auto& [term, text] : english.Find("terms")->members)
      EXPECT_EQ(placeholders(loc.TranslateLogical(term)), placeholders(text.text)) << language << " " << term;
  }
}

// SetCurrent keeps the address it is given, not a copy, so it must be cleared before the object
// goes out of scope. After that Current falls back on another instance, never a null one.
TEST(Localisation, CurrentIsTheOneSetUntilCleared) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("en", R"({"terms": {"Play": "Go"}})", "en.json"));
  Localisation::SetCurrent(&loc);
  EXPECT_EQ(&Localisation::Current(), &loc);
  EXPECT_EQ(Localisation::Current().Translate("Play"), "Go");
  Localisation::SetCurrent(nullptr);
  EXPECT_NE(&Localisation::Current(), &loc);
  EXPECT_EQ(Localisation::Current().Translate("Play"), "Play");  // the shipped English table
}

// A reader can keep the revision next to a text it has cached and translate again only when the
// number differs. That works only if no two states share a number, even in different objects.
TEST(Localisation, TheRevisionChangesWithEveryChangeOfTextAndNeverRepeatsAcrossInstances) {
  Localisation loc;
  std::vector<uint64_t> seen{loc.Revision()};
  ASSERT_TRUE(loc.LoadText("en", kEnglish, "en.json"));
  seen.push_back(loc.Revision());
  ASSERT_TRUE(loc.LoadText("he", kHebrew, "he.json"));
  seen.push_back(loc.Revision());
  ASSERT_TRUE(loc.SetLanguage("he"));
  seen.push_back(loc.Revision());

  // Successful calls that alter no text must not move the revision, or cached text would be
  // rebuilt for nothing.
  const uint64_t held = loc.Revision();
  EXPECT_EQ(loc.Translate("Play"), "קחש");
  EXPECT_TRUE(loc.HasTerm("Play"));
  EXPECT_TRUE(loc.SetLanguage("he"));
  EXPECT_EQ(loc.Revision(), held) << "reading, or setting the language already current, changes nothing";
  {
    LogCapture log;
    EXPECT_FALSE(loc.SetLanguage("fr"));
    EXPECT_FALSE(loc.LoadText("he", "{", "he.json"));
  }
  EXPECT_EQ(loc.Revision(), held) << "a refused language or table changes nothing";

  // A second, empty object must have a number of its own, otherwise swapping the current instance
  // could go unnoticed.
  Localisation other;
  seen.push_back(other.Revision());
  Localisation::SetCurrent(&other);
  EXPECT_EQ(Localisation::CurrentRevision(), other.Revision());
  Localisation::SetCurrent(nullptr);
  // Sorting brings equal numbers together for adjacent_find and puts the smallest first, so one
  // look at the front rules out a zero anywhere.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a revision repeated";
  EXPECT_NE(seen.front(), 0u) << "0 is left for readers that have read nothing yet";
}

// Placeholders are matched by name, so the order of the parameters does not matter, one value may
// fill several places and an unused value is ignored. Only a closed pair of braces around a proper
// name counts: "{a-b}" and the unclosed "{x" stay as written even though a and x are supplied.
TEST(Localisation, ParametersFillTheirPlaceholdersInEveryLanguage) {
  Localisation loc;
  ASSERT_TRUE(loc.LoadText("en", R"({"terms": {
      "bound": "{key} is bound to {action}",
      "twice": "{n} and {n}",
      "braces": "{ {} {a-b} {x",
      "none": "Plain"}})",
                           "en.json"));
  ASSERT_TRUE(loc.LoadText("he", R"({"direction": "rtl", "terms": {"bound": "{key} משויך ל{action}"}})", "he.json"));
  struct Case {
    const char* language;
    const char* term;
    std::initializer_list<TermParameter> parameters;
    const char* shown;
    bool warns;
  };
  const Case cases[] = {
      {"en", "bound", {{"key", "J"}, {"action", "RIGHT"}}, "J is bound to RIGHT", false},
      {"en", "bound", {{"action", "RIGHT"}, {"key", "J"}}, "J is bound to RIGHT", false},  // any order
      {"en", "twice", {{"n", "7"}}, "7 and 7", false},
      {"en", "braces", {{"a", "no"}, {"x", "no"}}, "{ {} {a-b} {x", false},  // no placeholder in there
      {"en", "none", {{"extra", "ignored"}}, "Plain", false},
      {"en", "bound", {{"key", "J"}}, "J is bound to {action}", true},  // missing: left as written
      {"en", "Not a term {n}", {{"n", "3"}}, "Not a term 3", false},    // the term is its own text
      // The value goes in in reading order, then the line is laid out: the Latin key and the
      // Hebrew action land where a reader of Hebrew expects them.
      {"he", "bound", {{"key", "J"}, {"action", "ימין"}}, "ןימיל ךיושמ J", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(loc.SetLanguage(c.language));
    // A fresh capture for each case keeps the warning counts apart.
    LogCapture log;
    EXPECT_EQ(loc.Translate(c.term, c.parameters), c.shown) << c.term;
    EXPECT_EQ(log.Lines().size(), c.warns ? 1u : 0u) << c.term;
    if (c.warns) {
      EXPECT_TRUE(log.Contains("{action}")) << "the warning names the placeholder";
      // The same call again must give the same text but add no second line to the log.
      EXPECT_EQ(loc.Translate(c.term, c.parameters), c.shown);
      EXPECT_EQ(log.Lines().size(), 1u) << "one warning per term and placeholder, not one a frame";
    }
  }
  ASSERT_TRUE(loc.SetLanguage("he"));
  // In this form J comes first, as it is read; in the display form above it stands last, at the
  // right-hand edge.
  EXPECT_EQ(loc.TranslateLogical("bound", {{"key", "J"}, {"action", "ימין"}}), "J משויך לימין")
      << "the logical form is the text as written, filled";
}

// Each character maps to at most one other, so the number of characters stays the same. "ß" and
// "ŉ" are left alone because their full capitals need two characters. Letters cannot be shifted
// blindly by a fixed distance: "÷" (0xF7) less 0x20 would become "×" (0xD7), and the capital of
// "ÿ" lies outside Latin-1. Both "ı" and "i" give a plain I, whatever the language.
TEST(Localisation, ToUpperUsesInvariantOneForOneRules) {
  struct Case {
    const char* text;
    const char* upper;
  };
  // clang-format off
  const Case cases[] = {
      {"level 2", "LEVEL 2"}, {"straße", "STRAßE"}, {"été ÿ", "ÉTÉ Ÿ"},   {"ıi", "II"},
      {"łĺžŋ", "ŁĹŽŊ"},       {"σοφός", "ΣΟΦΌΣ"},   {"привет ё", "ПРИВЕТ Ё"}, {"שלב", "שלב"},
      {"µ", "Μ"},             {"ÀÉ÷", "ÀÉ÷"},
      // Beyond Latin-1 and the basic Greek and Cyrillic letters.
      {"thương", "THƯƠNG"},   {"știți", "ȘTIȚI"},   {"nǐ hǎo", "NǏ HǍO"},   {"ərz ɛ ɔ", "ƏRZ Ɛ Ɔ"},
      {"ǆ ǅ", "Ǆ Ǆ"},         {"ἀᾳ ϐ", "Ἀᾼ Β"},     {"ⅻ", "Ⅻ"},             {"ꙁ ᲀ", "Ꙁ В"},
      {"ŉ ΐ", "ŉ ΐ"},         {"ა", "ა"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Localisation::ToUpper(c.text), c.upper);
  }
}

TEST(Culture, DecimalSeparatorIsAPointUntilSet) {
  EXPECT_EQ(Culture::Current().decimalSeparator, ".");
  Culture::SetCurrent(Culture{","});
  EXPECT_EQ(Culture::Current().decimalSeparator, ",");
  // A default Culture has the point as separator, so this also restores the process-wide setting
  // for later tests.
  Culture::SetCurrent(Culture{});
  EXPECT_EQ(Culture::Current().decimalSeparator, ".");
}

}  // namespace
}  // namespace procession
