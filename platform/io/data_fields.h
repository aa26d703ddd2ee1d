#pragma once
// Small helpers shared by the readers of authored values (curves, gradients): one error line in the
// form "FILE: FIELD: expected WHAT, found WHAT-WAS-THERE", and numbers checked to fit a float.
#include <string>
#include <string_view>

namespace procession {

class DataValue;

namespace detail {

// `found` may be nullptr for a missing member.
std::string FieldError(std::string_view file, std::string_view field, std::string_view expected,
                       const DataValue* found);
// A number that is finite and within a float's range.
bool AsFiniteFloat(const DataValue& value, float& out);
// The path of a member or an item below `field`: "field.name", "field[3]".
std::string Member(std::string_view field, std::string_view name);
std::string Item(std::string_view field, size_t index);

}  // namespace detail
}  // namespace procession
