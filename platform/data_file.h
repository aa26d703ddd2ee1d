#pragma once
// Authored data files (JSON) as a plain tree of values, so that game code reads its assets without
// knowing the file format or its parser.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace procession {

class DataValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  bool integral = false;  // a number written without fraction or exponent
  std::string text;
  std::vector<DataValue> items;                            // Array, in order
  std::vector<std::pair<std::string, DataValue>> members;  // Object, in file order

  bool IsNumber() const { return kind == Kind::Number; }
  bool IsString() const { return kind == Kind::String; }
  bool IsArray() const { return kind == Kind::Array; }
  bool IsObject() const { return kind == Kind::Object; }
  bool IsBool() const { return kind == Kind::Bool; }
  // The member named `key` of an object, or nullptr.
  const DataValue* Find(std::string_view key) const;
  // "a number", "a string", ... for messages.
  static const char* KindName(Kind kind);
};

// Reads and parses a JSON file. False with `error` set to one line naming the file and, for a
// syntax error, the line and column.
bool ReadDataFile(const std::string& path, DataValue& out, std::string& error);
// Parses JSON text; `origin` names it in the error.
bool ParseDataText(std::string_view text, const std::string& origin, DataValue& out, std::string& error);

}  // namespace procession
