#pragma once
// Authored data files (JSON) as a plain tree of values, so that game code reads its assets without
// knowing the file format or its parser.
//
// Every file the game reads goes through ReadDataFile, which bounds what a file can cost: a file over
// kMaxDataFileBytes or nested deeper than kMaxDataDepth is refused before it is parsed, a number beyond
// a double's range is an error naming its field, and no exception leaves the reader.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace procession {

struct DataMember;

class DataValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  bool integral = false;  // a number written without fraction or exponent
  // String: the text. Number: the number as written, so it can be written back unchanged.
  std::string text;
  std::vector<DataValue> items;     // Array, in order
  std::vector<DataMember> members;  // Object, in file order

  bool IsNumber() const { return kind == Kind::Number; }
  bool IsString() const { return kind == Kind::String; }
  bool IsArray() const { return kind == Kind::Array; }
  bool IsObject() const { return kind == Kind::Object; }
  bool IsBool() const { return kind == Kind::Bool; }
  // The member named `key` of an object, or nullptr. A key written twice in a file is held once, in its
  // first place with its last value.
  const DataValue* Find(std::string_view key) const;
  // "a number", "a string", ... for messages.
  static const char* KindName(Kind kind);
};

struct DataMember {
  DataMember() = default;
  DataMember(std::string k, DataValue v) : key(std::move(k)), value(std::move(v)) {}
  std::string key;
  DataValue value;
};

inline constexpr size_t kMaxDataFileBytes = size_t{16} << 20;
inline constexpr int kMaxDataDepth = 64;

// How a read ended. Invalid means the file was there and read whole (or seen to be over the size limit)
// and is not a data file; Unreadable means it could not be opened or read, so nothing is known of it.
enum class DataFileStatus { Ok, Missing, Unreadable, Invalid };

// What a number beyond a double's range does: Refused makes the file invalid with an error naming the
// field; Kept reads it as an infinite number holding its text as written, for a store that judges each
// value alone and writes back what it cannot use.
enum class OutOfRangeNumbers { Refused, Kept };

// Reads and parses a JSON file. False with `error` set to one line naming the file and what is wrong:
// the line and column of a syntax error, the field of a number beyond range, a size or depth limit.
bool ReadDataFile(const std::string& path, DataValue& out, std::string& error, DataFileStatus* status = nullptr,
                  OutOfRangeNumbers numbers = OutOfRangeNumbers::Refused);
// Parses JSON text; `origin` names it in the error.
bool ParseDataText(std::string_view text, const std::string& origin, DataValue& out, std::string& error,
                   OutOfRangeNumbers numbers = OutOfRangeNumbers::Refused);
// A key as it reads inside the quotes of a message: control characters (a line break among them) are
// escaped as JSON escapes them, so a message stays one line whatever the file holds.
std::string DataKeyText(std::string_view key);

enum class DataLayout { Indented, OneLine };
// JSON text for `value`, members in their stored order, without a final newline: two spaces per level,
// or all on one line (for messages).
std::string FormatDataText(const DataValue& value, DataLayout layout = DataLayout::Indented);

}  // namespace procession
