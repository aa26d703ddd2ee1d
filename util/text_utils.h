#pragma once
// Localised text lookup and the compact form of large numbers.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/io/localisation.h"

namespace procession {

class TextUtils {
 public:
  // The term in the current language, ready for display (right-to-left text in display order,
  // numbers as written, no line breaking); an unknown term comes back as it is.
  static std::string Loc(std::string_view term);
  // The term with its placeholders ("{name}") filled by `parameters`, given in reading order; see
  // Localisation::Translate.
  static std::string Loc(std::string_view term, std::initializer_list<TermParameter> parameters);
  // The term with its placeholders filled, in reading order: the form to pass as another's value.
  static std::string LocLogical(std::string_view term, std::initializer_list<TermParameter> parameters = {});
  // Loc of the term in upper case.
  static std::string LocUpper(std::string_view term);
  // Below 1000 (negatives included) plain decimal; otherwise the value in thousands, millions,
  // billions or trillions with one decimal and K, M, B or T: 1500 gives "1.5K". The decimal is
  // rounded half away from zero and written with the current culture's separator.
  static std::string Parse(int64_t n);
};

}  // namespace procession
