/*
 * Loads one table of terms per language from JSON and looks up the text of a term in the chosen
 * language. Right-to-left text is put into display order once, while its table loads, so a lookup
 * is a plain copy with no layout work. LoadFolder feeds LoadFile, which feeds LoadText, and a
 * table is stored only after its whole document has passed the checks. A language must be loaded
 * before SetLanguage accepts it. The current culture and the current localisation are process-wide
 * state, created on first use.
 */
#include "platform/localisation.h"

#include "platform/assets.h"

#include <fribidi.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "platform/engine.h"

namespace procession {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Culture

namespace {
Culture& CurrentCultureStore() {
  static Culture culture;
  return culture;
}
}  // namespace

// Hands out a reference to the one shared object, so a reference taken earlier shows the new
// values after SetCurrent.
const Culture& Culture::Current() { return CurrentCultureStore(); }
void Culture::SetCurrent(Culture culture) { CurrentCultureStore() = std::move(culture); }

// ---------------------------------------------------------------------------------------------
// UTF-8

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8; each malformed sequence becomes one U+FFFD so that bad input never stops display.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence. Zero marks a byte that cannot start one: a
    // stray continuation byte (0x80 to 0xBF) or 0xF8 and above.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The shift keeps just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
    // and 4. For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
    char32_t cp = length == 1 ? byte : byte & (0x7F >> length);
    bool ok = true;
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    // The smallest value each length may carry, indexed by length. It rejects overlong forms such
    // as C0 80, which decodes to 0 where two bytes need at least 0x80.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Steps over one byte, not the whole length, so a good character right after a broken
      // sequence survives: E2 82 41 gives two replacements and then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// Does no checking of its own: the code point must be a valid one, as those from DecodeUtf8 are.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One line, logical order in, display order out.
void AppendLineRightToLeft(std::string& out, const std::u32string& line) {
  if (line.empty()) return;
  std::vector<FriBidiChar> logical(line.begin(), line.end());
  std::vector<FriBidiChar> visual(logical.size());
  // The base direction is fixed, not detected from the text, so a line that opens with a Latin
  // word or a number is still laid out from the right.
  FriBidiParType base = FRIBIDI_PAR_RTL;
  // The result is the highest embedding level plus one, so a successful call cannot return zero.
  FriBidiLevel levels = fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base,
                                        visual.data(), nullptr, nullptr, nullptr);
  const std::vector<FriBidiChar>& shown = levels == 0 ? logical : visual;  // 0: out of memory
  for (FriBidiChar c : shown) {
    // A ligature (lam with alef) leaves a zero-width U+FEFF where its second letter stood.
    if (c != 0xFEFF) AppendUtf8(out, c);
  }
}

// Maps one code point to one code point, whatever the culture, and returns it unchanged when no
// rule fits; 0xDF, whose capital form is two letters, stays as it is. Where capitals and small
// letters alternate, parity tells them apart, but which is odd depends on the range: 0x101 becomes
// 0x100, while 0x13A becomes 0x139.
char32_t UpperOf(char32_t c) {
  auto odd = [c] { return (c & 1) != 0; };
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c == 0xB5) return 0x39C;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x12F) return odd() ? c - 1 : c;
  if (c == 0x131) return 'I';
  if (c >= 0x132 && c <= 0x137) return odd() ? c - 1 : c;
  if (c >= 0x139 && c <= 0x148) return odd() ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return odd() ? c - 1 : c;
  if (c >= 0x179 && c <= 0x17E) return odd() ? c : c - 1;
  if (c == 0x17F) return 'S';
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  // Final sigma shares its capital with the ordinary sigma. This must stand before the next range,
  // whose subtraction would give 0x3A2, which is not a letter.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return odd() ? c - 1 : c;
  if (c >= 0x4C1 && c <= 0x4CE) return odd() ? c : c - 1;
  if (c == 0x4CF) return 0x4C0;
  if (c >= 0x561 && c <= 0x586) return c - 0x30;
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return odd() ? c - 1 : c;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return c;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest is the useful part.
std::string WithoutExceptionTag(const char* what) {
  std::string_view text(what);
  if (!text.empty() && text.front() == '[') {
    size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

}  // namespace

// Reorders each line separately, so the lines keep their order from top to bottom, and empty lines
// and a final newline survive. Apply it once: a second pass would take display order for logical
// order.
std::string Localisation::ReorderRightToLeft(std::string_view text) {
  std::u32string all = DecodeUtf8(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (;;) {
    size_t end = all.find(U'\n', start);
    AppendLineRightToLeft(out, all.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start));
    if (end == std::u32string::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

// Works on single code points and keeps their order, so text already in display order can be
// passed. The byte length may change: 0x131 takes two bytes, its capital 'I' one.
std::string Localisation::ToUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : DecodeUtf8(text)) AppendUtf8(out, UpperOf(c));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Tables

bool Localisation::LoadText(std::string_view language, std::string_view text, std::string_view sourceName) {
  const std::string where = "localisation: " + std::string(sourceName) + ": ";
  auto refuse = [&](const std::string& why) {
    Log::Error(where + why + "; the file was not loaded");
    return false;
  };
  if (language.empty()) return refuse("no language code (the file name without \".json\" gives it)");

  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    return refuse("not valid JSON (" + WithoutExceptionTag(e.what()) + ")");
  }
  if (!doc.is_object()) return refuse("expected a JSON object with \"terms\", found " + std::string(doc.type_name()));

  // Filled on the side and stored at the end, so a refused file leaves an earlier table for the
  // same language untouched.
  Table table;
  // The terms wait for a second loop because the direction must be known before their text is
  // stored, wherever the file puts that field.
  for (auto& [field, value] : doc.items()) {
    if (field == "name") {
      if (!value.is_string()) return refuse("\"name\" must be text, not " + value.dump());
      table.name = value.get<std::string>();
    } else if (field == "direction") {
      // A value that is not text equals neither word, so it is refused here as well.
      if (value != "ltr" && value != "rtl") return refuse("\"direction\" must be \"ltr\" or \"rtl\", not " + value.dump());
      table.rightToLeft = value == "rtl";
    } else if (field != "terms") {
      return refuse("unknown field \"" + field + "\" (expected \"name\", \"direction\" and \"terms\")");
    }
  }
  auto terms = doc.find("terms");
  if (terms == doc.end()) return refuse("missing \"terms\", an object of term to text");
  if (!terms->is_object()) return refuse("\"terms\" must be an object of term to text, not " + terms->dump());
  for (auto& [term, value] : terms->items()) {
    if (!value.is_string()) return refuse("term \"" + term + "\" must have text, not " + value.dump());
    const auto& logical = value.get_ref<const std::string&>();
    table.terms.emplace(term, table.rightToLeft ? ReorderRightToLeft(logical) : logical);
  }
  // Replaces the language's whole table; terms that only the old one had are gone, not merged.
  tables_.insert_or_assign(std::string(language), std::move(table));
  return true;
}

bool Localisation::LoadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    const char* why = fs::exists(file, ec) ? "cannot be read" : "does not exist";
    Log::Error("localisation: " + file.string() + ": " + why + "; the file was not loaded");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    Log::Error("localisation: " + file.string() + ": a read failed; the file was not loaded");
    return false;
  }
  // The file name without its extension is the language code, so "de.json" loads as "de".
  return LoadText(file.stem().string(), text.str(), file.string());
}

int Localisation::LoadFolder(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  // A failure while stepping through the folder ends the loop with the error set, and then nothing
  // is loaded, not a part of the list.
  if (ec) {
    Log::Error("localisation: cannot list the folder " + folder.string() + ": " + ec.message());
    return 0;
  }
  // Folder order is unspecified; sorting makes the order of loading and of log lines repeatable.
  std::sort(files.begin(), files.end());
  int loaded = 0;
  for (const auto& file : files) loaded += LoadFile(file) ? 1 : 0;
  return loaded;
}

bool Localisation::HasLanguage(std::string_view language) const { return tables_.find(language) != tables_.end(); }

std::vector<std::string> Localisation::Languages() const {
  std::vector<std::string> out;
  for (const auto& [code, table] : tables_) out.push_back(code);
  return out;
}

bool Localisation::IsRightToLeft(std::string_view language) const {
  auto it = tables_.find(language);
  return it != tables_.end() && it->second.rightToLeft;
}

bool Localisation::SetLanguage(std::string_view language) {
  if (!HasLanguage(language)) {
    Log::Warning("localisation: no table for the language \"" + std::string(language) + "\"; keeping \"" +
                 language_ + "\"");
    return false;
  }
  language_ = std::string(language);
  return true;
}

bool Localisation::HasTerm(std::string_view term) const {
  auto table = tables_.find(language_);
  return table != tables_.end() && table->second.terms.find(term) != table->second.terms.end();
}

// Falls back to the term itself when the language has no table or the table lacks the term, so a
// gap shows up as the raw key. HasTerm tells that case from a text that equals its term.
std::string Localisation::Translate(std::string_view term) const {
  auto table = tables_.find(language_);
  if (table == tables_.end()) return std::string(term);
  auto it = table->second.terms.find(term);
  return it == table->second.terms.end() ? std::string(term) : it->second;
}

namespace {
// The fallback is owned here; current is borrowed, so whoever sets it must keep it alive until it
// is replaced.
struct CurrentLocalisation {
  std::unique_ptr<Localisation> fallback;
  Localisation* current = nullptr;
};
CurrentLocalisation& TheCurrent() {
  static CurrentLocalisation state;
  return state;
}
}  // namespace

// The folder is read on the first call made while no other object is set. The fallback is then
// kept even if nothing loaded, so the folder is not tried again, and SetCurrent(nullptr) returns
// to the same object with its chosen language.
Localisation& Localisation::Current() {
  CurrentLocalisation& state = TheCurrent();
  if (state.current) return *state.current;
  if (!state.fallback) {
    state.fallback = std::make_unique<Localisation>();
    state.fallback->LoadFolder(AssetPath("localisation"));
  }
  return *state.fallback;
}

void Localisation::SetCurrent(Localisation* localisation) { TheCurrent().current = localisation; }

}  // namespace procession
