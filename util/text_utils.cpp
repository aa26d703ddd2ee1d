#include "util/text_utils.h"

#include <charconv>

#include "platform/io/localisation.h"

namespace procession {

namespace {

// The quotient with one decimal, rounded half away from zero on its shortest round-trip decimal
// form (the digits the float reads as, so 1.15f gives 1.2 although its binary value lies below).
std::string OneDecimal(float q) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, q, std::chars_format::fixed);
  const std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0");
  const size_t point = text.find('.');
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  // The digits of the result without its point: the whole part and the first decimal.
  std::string digits = text.substr(0, point) + (fraction.empty() ? '0' : fraction[0]);
  if (fraction.size() > 1 && fraction[1] >= '5') {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  return digits.substr(0, digits.size() - 1) + Culture::Current().decimalSeparator + digits.back();
}

}  // namespace

std::string TextUtils::Loc(std::string_view term) { return Localisation::Current().Translate(term); }

std::string TextUtils::Loc(std::string_view term, std::initializer_list<TermParameter> parameters) {
  return Localisation::Current().Translate(term, parameters);
}

std::string TextUtils::LocLogical(std::string_view term, std::initializer_list<TermParameter> parameters) {
  return Localisation::Current().TranslateLogical(term, parameters);
}

std::string TextUtils::LocUpper(std::string_view term) { return Localisation::ToUpper(Loc(term)); }

std::string TextUtils::Parse(int64_t n) {
  if (n < 1000) return std::to_string(n);
  const float x = static_cast<float>(n);
  if (n < 1000000) return OneDecimal(x / 1000.0f) + "K";
  if (n < 1000000000) return OneDecimal(x / 1000000.0f) + "M";
  if (n < 1000000000000) return OneDecimal(x / 1000000000.0f) + "B";
  if (n == INT64_MAX) return std::to_string(n);
  return OneDecimal(x / 1e12f) + "T";
}

}  // namespace procession
