/*
 * Holds a table of translated terms for each language and looks terms up in the current one,
 * giving the term itself when there is no text. LoadValue checks a source whole before storing its
 * table, so a refused file leaves an earlier table in place. Right-to-left tables keep each term
 * both reordered for display and as written, because placeholders must be filled before a line is
 * reordered. Storing a table or changing the language takes a new revision number, by which
 * callers can tell that text may have changed. UTF-8 conversion and upper-casing are done here
 * too.
 */
#include "platform/io/localisation.h"

#include "platform/io/assets.h"

#include <fribidi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <system_error>

#include "platform/core/engine.h"
#include "platform/io/data_file.h"

namespace procession {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Culture

namespace {
// A static inside a function is made on first use, so code that runs during static initialisation
// can ask for it too.
Culture& CurrentCultureStore() {
  static Culture culture;
  return culture;
}
}  // namespace

// The reference is to the one store, so a later SetCurrent changes what it shows. Copy the culture
// to hold on to it.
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
    // The top bits of the first byte give the length: 0xC3 is 110 followed by five bits, so 2. A
    // continuation byte with no start, or a byte from 0xF8 up, gives 0.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is refused here, so the loop below stays inside
    // the text.
    if (length == 0 || i + length > text.size()) {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // Drops the length bits of the first byte. For C3 A9 the mask is 0x7F >> 2 = 0x1F, which
    // leaves 3; the next byte adds 0x29, and (3 << 6) | 0x29 = 0xE9.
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
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // which is below 0x80, so this overlong form is refused, as are surrogates.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Moves on by one byte, not by the length, so a good character after a broken start is still
      // read: C3 41 gives U+FFFD and then A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// The reverse of DecodeUtf8, with six bits in each byte after the first: U+00E9 gives C3 A9. cp is
// not checked, so it must already be a valid code point.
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
  // Set to right-to-left rather than worked out from the text, so a line that opens with a Latin
  // word still runs from the right.
  FriBidiParType base = FRIBIDI_PAR_RTL;
  // Besides reordering, this call joins Arabic letters into their shapes and mirrors brackets, so
  // the result can differ from the input in more than order.
  FriBidiLevel levels = fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base,
                                        visual.data(), nullptr, nullptr, nullptr);
  const std::vector<FriBidiChar>& shown = levels == 0 ? logical : visual;  // 0: out of memory
  for (FriBidiChar c : shown) {
    // A ligature (lam with alef) leaves a zero-width U+FEFF where its second letter stood.
    if (c != 0xFEFF) AppendUtf8(out, c);
  }
}

// Simple upper-case mappings of Latin, Greek, Cyrillic and Armenian letters outside the ranges
// UpperOf works out itself (Latin Extended-B and beyond, Greek Extended, Cyrillic extensions, small
// Roman numerals), from the Unicode character data: each row maps first, first + stride, ... last
// to the letter `delta` away. Sorted by first.
struct UpperRun {
  // Both ends are included, and delta is added to the small letter: {0x0183, 0x0185, -1, 2} maps
  // 0x183 to 0x182 and 0x185 to 0x184.
  char32_t first, last;
  int32_t delta;
  uint8_t stride;
};
// clang-format off
constexpr UpperRun kUpperRuns[] = {
    {0x0180, 0x0180, 195, 1}, {0x0183, 0x0185, -1, 2}, {0x0188, 0x0188, -1, 1}, {0x018C, 0x018C, -1, 1},
    {0x0192, 0x0192, -1, 1}, {0x0195, 0x0195, 97, 1}, {0x0199, 0x0199, -1, 1}, {0x019A, 0x019A, 163, 1},
    {0x019E, 0x019E, 130, 1}, {0x01A1, 0x01A5, -1, 2}, {0x01A8, 0x01A8, -1, 1}, {0x01AD, 0x01AD, -1, 1},
    {0x01B0, 0x01B0, -1, 1}, {0x01B4, 0x01B6, -1, 2}, {0x01B9, 0x01B9, -1, 1}, {0x01BD, 0x01BD, -1, 1},
    {0x01BF, 0x01BF, 56, 1}, {0x01C5, 0x01C5, -1, 1}, {0x01C6, 0x01C6, -2, 1}, {0x01C8, 0x01C8, -1, 1},
    {0x01C9, 0x01C9, -2, 1}, {0x01CB, 0x01CB, -1, 1}, {0x01CC, 0x01CC, -2, 1}, {0x01CE, 0x01DC, -1, 2},
    {0x01DD, 0x01DD, -79, 1}, {0x01DF, 0x01EF, -1, 2}, {0x01F2, 0x01F2, -1, 1}, {0x01F3, 0x01F3, -2, 1},
    {0x01F5, 0x01F5, -1, 1}, {0x01F9, 0x021F, -1, 2}, {0x0223, 0x0233, -1, 2}, {0x023C, 0x023C, -1, 1},
    {0x023F, 0x0240, 10815, 1}, {0x0242, 0x0242, -1, 1}, {0x0247, 0x024F, -1, 2}, {0x0250, 0x0250, 10783, 1},
    {0x0251, 0x0251, 10780, 1}, {0x0252, 0x0252, 10782, 1}, {0x0253, 0x0253, -210, 1}, {0x0254, 0x0254, -206, 1},
    {0x0256, 0x0257, -205, 1}, {0x0259, 0x0259, -202, 1}, {0x025B, 0x025B, -203, 1}, {0x025C, 0x025C, 42319, 1},
    {0x0260, 0x0260, -205, 1}, {0x0261, 0x0261, 42315, 1}, {0x0263, 0x0263, -207, 1}, {0x0265, 0x0265, 42280, 1},
    {0x0266, 0x0266, 42308, 1}, {0x0268, 0x0268, -209, 1}, {0x0269, 0x0269, -211, 1}, {0x026A, 0x026A, 42308, 1},
    {0x026B, 0x026B, 10743, 1}, {0x026C, 0x026C, 42305, 1}, {0x026F, 0x026F, -211, 1}, {0x0271, 0x0271, 10749, 1},
    {0x0272, 0x0272, -213, 1}, {0x0275, 0x0275, -214, 1}, {0x027D, 0x027D, 10727, 1}, {0x0280, 0x0280, -218, 1},
    {0x0282, 0x0282, 42307, 1}, {0x0283, 0x0283, -218, 1}, {0x0287, 0x0287, 42282, 1}, {0x0288, 0x0288, -218, 1},
    {0x0289, 0x0289, -69, 1}, {0x028A, 0x028B, -217, 1}, {0x028C, 0x028C, -71, 1}, {0x0292, 0x0292, -219, 1},
    {0x029D, 0x029D, 42261, 1}, {0x029E, 0x029E, 42258, 1}, {0x0345, 0x0345, 84, 1}, {0x0371, 0x0373, -1, 2},
    {0x0377, 0x0377, -1, 1}, {0x037B, 0x037D, 130, 1}, {0x03D0, 0x03D0, -62, 1}, {0x03D1, 0x03D1, -57, 1},
    {0x03D5, 0x03D5, -47, 1}, {0x03D6, 0x03D6, -54, 1}, {0x03D7, 0x03D7, -8, 1}, {0x03D9, 0x03E1, -1, 2},
    {0x03F0, 0x03F0, -86, 1}, {0x03F1, 0x03F1, -80, 1}, {0x03F2, 0x03F2, 7, 1}, {0x03F3, 0x03F3, -116, 1},
    {0x03F5, 0x03F5, -96, 1}, {0x03F8, 0x03F8, -1, 1}, {0x03FB, 0x03FB, -1, 1}, {0x1C80, 0x1C80, -6254, 1},
    {0x1C81, 0x1C81, -6253, 1}, {0x1C82, 0x1C82, -6244, 1}, {0x1C83, 0x1C84, -6242, 1}, {0x1C85, 0x1C85, -6243, 1},
    {0x1C86, 0x1C86, -6236, 1}, {0x1C87, 0x1C87, -6181, 1}, {0x1C88, 0x1C88, 35266, 1}, {0x1D79, 0x1D79, 35332, 1},
    {0x1D7D, 0x1D7D, 3814, 1}, {0x1D8E, 0x1D8E, 35384, 1}, {0x1E9B, 0x1E9B, -59, 1}, {0x1F00, 0x1F07, 8, 1},
    {0x1F10, 0x1F15, 8, 1}, {0x1F20, 0x1F27, 8, 1}, {0x1F30, 0x1F37, 8, 1}, {0x1F40, 0x1F45, 8, 1},
    {0x1F51, 0x1F57, 8, 2}, {0x1F60, 0x1F67, 8, 1}, {0x1F70, 0x1F71, 74, 1}, {0x1F72, 0x1F75, 86, 1},
    {0x1F76, 0x1F77, 100, 1}, {0x1F78, 0x1F79, 128, 1}, {0x1F7A, 0x1F7B, 112, 1}, {0x1F7C, 0x1F7D, 126, 1},
    {0x1F80, 0x1F87, 8, 1}, {0x1F90, 0x1F97, 8, 1}, {0x1FA0, 0x1FA7, 8, 1}, {0x1FB0, 0x1FB1, 8, 1},
    {0x1FB3, 0x1FB3, 9, 1}, {0x1FBE, 0x1FBE, -7205, 1}, {0x1FC3, 0x1FC3, 9, 1}, {0x1FD0, 0x1FD1, 8, 1},
    {0x1FE0, 0x1FE1, 8, 1}, {0x1FE5, 0x1FE5, 7, 1}, {0x1FF3, 0x1FF3, 9, 1}, {0x214E, 0x214E, -28, 1},
    {0x2170, 0x217F, -16, 1}, {0x2184, 0x2184, -1, 1}, {0x2C61, 0x2C61, -1, 1}, {0x2C65, 0x2C65, -10795, 1},
    {0x2C66, 0x2C66, -10792, 1}, {0x2C68, 0x2C6C, -1, 2}, {0x2C73, 0x2C73, -1, 1}, {0x2C76, 0x2C76, -1, 1},
    {0xA641, 0xA66D, -1, 2}, {0xA681, 0xA69B, -1, 2}, {0xA723, 0xA72F, -1, 2}, {0xA733, 0xA76F, -1, 2},
    {0xA77A, 0xA77C, -1, 2}, {0xA77F, 0xA787, -1, 2}, {0xA78C, 0xA78C, -1, 1}, {0xA791, 0xA793, -1, 2},
    {0xA794, 0xA794, 48, 1}, {0xA797, 0xA7A9, -1, 2}, {0xA7B5, 0xA7C3, -1, 2}, {0xA7C8, 0xA7CA, -1, 2},
    {0xA7D1, 0xA7D1, -1, 1}, {0xA7D7, 0xA7D9, -1, 2}, {0xA7F6, 0xA7F6, -1, 1}, {0xAB53, 0xAB53, -928, 1},
};
// clang-format on

char32_t UpperFromRuns(char32_t c) {
  // upper_bound gives the first run that starts after c, so the one before it is the only run that
  // can hold c. This relies on the rows being sorted and not overlapping.
  auto it = std::upper_bound(std::begin(kUpperRuns), std::end(kUpperRuns), c,
                             [](char32_t v, const UpperRun& r) { return v < r.first; });
  if (it == std::begin(kUpperRuns)) return c;
  const UpperRun& r = *std::prev(it);
  // Past the run's end or between its steps, c is not in the table. 0x184 lies in the run from
  // 0x183 with stride 2, but the remainder is 1, so it comes back unchanged.
  if (c > r.last || (c - r.first) % r.stride != 0) return c;
  // Worked out in signed numbers because delta may be negative: 0x1C6 with -2 gives 0x1C4.
  return static_cast<char32_t>(static_cast<int32_t>(c) + r.delta);
}

// Maps one code point to one code point, so a letter whose capital form takes two, such as the
// German sharp s, is returned unchanged. The first matching test decides, so an exception must
// stand before the range that holds it.
char32_t UpperOf(char32_t c) {
  auto odd = [c] { return (c & 1) != 0; };
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
  if (c == 0xB5) return 0x39C;
  // 0xF7 is the division sign, which sits among the letters and has no capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  // Capitals and small letters alternate here, with the capital on the even number: 0x101 gives
  // 0x100.
  if (c >= 0x100 && c <= 0x12F) return odd() ? c - 1 : c;
  // The dotted capital I (0x130) and this dotless small i are not a pair, so the even and odd rule
  // stops short of them.
  if (c == 0x131) return 'I';
  if (c >= 0x132 && c <= 0x137) return odd() ? c - 1 : c;
  // From here the pairs are shifted by one and the capital is odd: 0x13A gives 0x139.
  if (c >= 0x139 && c <= 0x148) return odd() ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return odd() ? c - 1 : c;
  if (c >= 0x179 && c <= 0x17E) return odd() ? c : c - 1;
  if (c == 0x17F) return 'S';
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  // The sigma used at the end of a word shares its capital with the ordinary one. The range below
  // would turn it into 0x3A2, which is no letter.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) return odd() ? c - 1 : c;
  if (c >= 0x4C1 && c <= 0x4CE) return odd() ? c : c - 1;
  if (c == 0x4CF) return 0x4C0;
  if (c >= 0x561 && c <= 0x586) return c - 0x30;
  if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return odd() ? c - 1 : c;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
  return UpperFromRuns(c);
}

}  // namespace

std::string Localisation::ReorderRightToLeft(std::string_view text) {
  std::u32string all = DecodeUtf8(text);
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (;;) {
    // Lines are reordered one at a time so that the first stays first. Empty lines and a closing
    // newline survive, as the loop ends only after the piece with no newline behind it.
    size_t end = all.find(U'\n', start);
    AppendLineRightToLeft(out, all.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start));
    if (end == std::u32string::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

std::string Localisation::ToUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Malformed bytes come out as U+FFFD, since the text passes through DecodeUtf8.
  for (char32_t c : DecodeUtf8(text)) AppendUtf8(out, UpperOf(c));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Tables

bool Localisation::LoadText(std::string_view language, std::string_view text, std::string_view sourceName) {
  DataValue doc;
  std::string error;
  const bool parsed = ParseDataText(text, std::string(sourceName), doc, error);
  return LoadValue(language, parsed ? &doc : nullptr, error, sourceName);
}

bool Localisation::LoadFile(const fs::path& file) {
  DataValue doc;
  std::string error;
  const bool read = ReadDataFile(file.string(), doc, error);
  // The file name without its extension is the language code: he.json loads the language he.
  return LoadValue(file.stem().string(), read ? &doc : nullptr, error, file.string());
}

// `doc` is null when reading or parsing failed with `error`, a line that starts with the source name.
bool Localisation::LoadValue(std::string_view language, const DataValue* doc, const std::string& error,
                             std::string_view sourceName) {
  const std::string where = "localisation: " + std::string(sourceName) + ": ";
  // Gives each refusal the same form in the log, and returns false so that a check can log and
  // leave in one statement.
  auto refuse = [&](const std::string& why) {
    Log::Error(where + why + "; the file was not loaded");
    return false;
  };
  if (language.empty()) return refuse("no language code (the file name without \".json\" gives it)");
  if (!doc) {
    // The reader's error already begins with the source name, and so does the log line, so it is
    // cut off here to appear once.
    const std::string prefix = std::string(sourceName) + ": ";
    return refuse(error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error);
  }
  if (!doc->IsObject())
    return refuse(std::string("expected a JSON object with \"terms\", found ") + DataValue::KindName(doc->kind));

  auto shown = [](const DataValue& v) { return FormatDataText(v, DataLayout::OneLine); };
  Table table;
  for (const auto& [field, value] : doc->members) {
    if (field == "name") {
      if (!value.IsString()) return refuse("\"name\" must be text, not " + shown(value));
      table.name = value.text;
    } else if (field == "direction") {
      if (!value.IsString() || (value.text != "ltr" && value.text != "rtl"))
        return refuse("\"direction\" must be \"ltr\" or \"rtl\", not " + shown(value));
      table.rightToLeft = value.text == "rtl";
    } else if (field != "terms") {
      // An unknown field refuses the whole source, so a misspelt "direction" is reported rather
      // than passed over.
      return refuse("unknown field \"" + DataKeyText(field) + "\" (expected \"name\", \"direction\" and \"terms\")");
    }
  }
  // Terms are read after the loop because they depend on the direction, which may stand after
  // "terms" in the file.
  const DataValue* terms = doc->Find("terms");
  if (!terms) return refuse("missing \"terms\", an object of term to text");
  if (!terms->IsObject()) return refuse("\"terms\" must be an object of term to text, not " + shown(*terms));
  for (const auto& [term, value] : terms->members) {
    if (!value.IsString()) return refuse("term \"" + DataKeyText(term) + "\" must have text, not " + shown(value));
    // emplace would keep the first of two equal terms, but the parser has already merged repeated
    // keys, so the last text in the file is the one that counts.
    table.terms.emplace(term, table.rightToLeft ? ReorderRightToLeft(value.text) : value.text);
    // Filled for right-to-left tables alone; TranslateLogical chooses between the two maps by the
    // same flag.
    if (table.rightToLeft) table.written.emplace(term, value.text);
  }
  // Loading a language again replaces its whole table; terms missing from the new source are gone
  // and not merged in from the old.
  tables_.insert_or_assign(std::string(language), std::move(table));
  revision_ = NextRevision();
  return true;
}

int Localisation::LoadFolder(const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  // Uses the forms that report through ec, so a missing or unreadable folder is logged below
  // instead of thrown.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  // An error part of the way through the listing loads nothing, not even the files already found.
  if (ec) {
    Log::Error("localisation: cannot list the folder " + folder.string() + ": " + ec.message());
    return 0;
  }
  // A folder is listed in no fixed order; sorting makes the loading order and the log the same on
  // each run.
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

// A language without a table counts as left to right.
bool Localisation::IsRightToLeft(std::string_view language) const {
  auto it = tables_.find(language);
  return it != tables_.end() && it->second.rightToLeft;
}

// The table must be loaded first. Choosing a language that has none changes nothing.
bool Localisation::SetLanguage(std::string_view language) {
  if (!HasLanguage(language)) {
    Log::Warning("localisation: no table for the language \"" + std::string(language) + "\"; keeping \"" + language_ +
                 "\"");
    return false;
  }
  // Choosing the current language again keeps the revision, so nobody watching it sees a change
  // that did not happen.
  if (language_ != language) revision_ = NextRevision();
  language_ = std::string(language);
  return true;
}

bool Localisation::HasTerm(std::string_view term) const {
  auto table = tables_.find(language_);
  return table != tables_.end() && table->second.terms.find(term) != table->second.terms.end();
}

// For a right-to-left language this is the text already in display order. Placeholders stay in it
// as they are, and a missing term returns its own name.
std::string Localisation::Translate(std::string_view term) const {
  auto table = tables_.find(language_);
  if (table == tables_.end()) return std::string(term);
  auto it = table->second.terms.find(term);
  return it == table->second.terms.end() ? std::string(term) : it->second;
}

// Fills the placeholders and returns the text in logical order. Values are copied in and not
// scanned again, so braces inside a value stay plain text.
std::string Localisation::TranslateLogical(std::string_view term,
                                           std::initializer_list<TermParameter> parameters) const {
  std::string_view text = term;
  if (auto table = tables_.find(language_); table != tables_.end()) {
    const auto& from = table->second.rightToLeft ? table->second.written : table->second.terms;
    if (auto it = from.find(term); it != from.end()) text = it->second;
  }
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    size_t end = open + 1;
    while (end < text.size() && isNameChar(text[end])) ++end;
    out.append(text.substr(i, open - i));
    // Catches {}, { name} and an unclosed {name. Only the brace is passed on and the scan resumes
    // right after it, so in {{n} the second brace still opens the placeholder n.
    if (end == open + 1 || end >= text.size() || text[end] != '}') {
      out.push_back('{');  // not a placeholder: plain text
      i = open + 1;
      continue;
    }
    const std::string_view name = text.substr(open + 1, end - open - 1);
    const TermParameter* given = nullptr;
    // The search runs to the end, so the last value wins when a name is given twice.
    for (const TermParameter& p : parameters)
      if (p.name == name) given = &p;
    if (given) {
      out.append(given->value);
    } else {
      // Without a value the placeholder stays in the text, braces included.
      out.append(text.substr(open, end + 1 - open));
      std::string key = language_ + "/" + std::string(term) + "/" + std::string(name);
      // insert reports whether the key is new, so text translated over and over warns once for
      // each language, term and name.
      if (warnedPlaceholders_.insert(std::move(key)).second)
        Log::Warning("localisation: the term \"" + std::string(term) + "\" in \"" + language_ +
                     "\" has the placeholder {" + std::string(name) + "} but no value was given for it");
    }
    i = end + 1;
  }
  // Adds what follows the last placeholder. When the text ends with one, i equals the size and the
  // piece is empty.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string Localisation::Translate(std::string_view term, std::initializer_list<TermParameter> parameters) const {
  // Filled first and reordered afterwards: a value put into text already in display order would
  // itself still be in logical order.
  std::string text = TranslateLogical(term, parameters);
  return IsRightToLeft(language_) ? ReorderRightToLeft(text) : text;
}

namespace {
// fallback is owned here and made when first needed; current is only borrowed and may be null.
struct CurrentLocalisation {
  std::unique_ptr<Localisation> fallback;
  Localisation* current = nullptr;
};
CurrentLocalisation& TheCurrent() {
  static CurrentLocalisation state;
  return state;
}
}  // namespace

Localisation& Localisation::Current() {
  CurrentLocalisation& state = TheCurrent();
  if (state.current) return *state.current;
  if (!state.fallback) {
    state.fallback = std::make_unique<Localisation>();
    // Loaded once, from the asset directory in force at that moment. A later SetAssetDirectory
    // does not reach this instance.
    state.fallback->LoadFolder(AssetPath("localisation"));
  }
  return *state.fallback;
}

// The caller keeps ownership and must set another instance or null before destroying this one.
// Null goes back to the fallback.
void Localisation::SetCurrent(Localisation* localisation) { TheCurrent().current = localisation; }

// Goes through Current, so the first call may load the localisation folder.
uint64_t Localisation::CurrentRevision() { return Current().Revision(); }

uint64_t Localisation::NextRevision() {
  // Process-wide, so that an instance made after another never repeats one of its revisions.
  static std::atomic<uint64_t> next{1};
  // The increment is atomic, so two threads cannot draw the same number.
  return next++;
}

}  // namespace procession
