/*
 * Builds the one-line errors and field paths that readers of authored values share, and narrows
 * their numbers to float.
 */
#include "platform/io/data_fields.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/io/data_file.h"

namespace procession::detail {

std::string FieldError(std::string_view file, std::string_view field, std::string_view expected,
                       const DataValue* found) {
  std::string line;
  line.append(file).append(": ").append(field).append(": expected ").append(expected).append(", found ");
  if (!found) {
    line += "nothing";
  } else if (found->IsNumber()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", found->number);
    line += buffer;
  } else {
    line += DataValue::KindName(found->kind);
  }
  return line;
}

bool AsFiniteFloat(const DataValue& value, float& out) {
  // The range is tested on the double, before the cast, since casting a value beyond a float's
  // range is undefined. On false, out is left as it was.
  if (!value.IsNumber() || !std::isfinite(value.number) ||
      std::abs(value.number) > static_cast<double>(std::numeric_limits<float>::max()))
    return false;
  out = static_cast<float>(value.number);
  return true;
}

std::string Member(std::string_view field, std::string_view name) {
  std::string path(field);
  // An empty field stands for the top of the file, so the path of x there is "x" and not ".x".
  if (!path.empty()) path += '.';
  path.append(name);
  return path;
}

std::string Item(std::string_view field, size_t index) {
  return std::string(field) + '[' + std::to_string(index) + ']';
}

}  // namespace procession::detail
