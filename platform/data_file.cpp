/*
 * Turns JSON text into a tree of DataValue nodes. A file is read whole and then takes the same
 * path as text already in memory: the library parses it into its own tree, and a recursive
 * conversion copies that into the caller's value. When reading or parsing fails, the result is
 * false, the message starts with the path or origin, and the output value is left untouched.
 */
#include "platform/data_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace procession {

namespace {

// Objects keep their members in file order, so messages and lists follow the author's layout.
using Json = nlohmann::ordered_json;

DataValue Convert(const Json& j) {
  DataValue v;
  switch (j.type()) {
    case Json::value_t::boolean:
      v.kind = DataValue::Kind::Bool;
      v.boolean = j.get<bool>();
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      v.kind = DataValue::Kind::Number;
      // Integers are held as doubles too, so beyond 2^53 neighbouring values can merge:
      // 9007199254740993 becomes 9007199254740992.
      v.number = j.get<double>();
      v.integral = true;
      break;
    case Json::value_t::number_float:
      v.kind = DataValue::Kind::Number;
      v.number = j.get<double>();
      break;
    case Json::value_t::string:
      v.kind = DataValue::Kind::String;
      v.text = j.get<std::string>();
      break;
    case Json::value_t::array:
      v.kind = DataValue::Kind::Array;
      v.items.reserve(j.size());
      for (const auto& item : j) v.items.push_back(Convert(item));
      break;
    case Json::value_t::object:
      v.kind = DataValue::Kind::Object;
      for (const auto& [key, item] : j.items()) v.members.emplace_back(key, Convert(item));
      break;
    default: break;
  }
  return v;
}

// Line and column (from 1) of a byte offset, for messages a person can follow.
std::string Where(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

const DataValue* DataValue::Find(std::string_view key) const {
  // The pointer leads into members and holds only while that list is unchanged.
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

const char* DataValue::KindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "true or false";
    case Kind::Number: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "a list";
    case Kind::Object: return "an object";
  }
  return "?";
}

bool ParseDataText(std::string_view text, const std::string& origin, DataValue& out, std::string& error) {
  Json parsed;
  try {
    parsed = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The library counts bytes from 1 and may give 0 for no position, so byte 5 becomes offset 4
    // and 0 stays 0.
    error = origin + ": not valid JSON at " + Where(text, e.byte > 0 ? e.byte - 1 : 0);
    return false;
  }
  out = Convert(parsed);
  return true;
}

bool ReadDataFile(const std::string& path, DataValue& out, std::string& error) {
  // Binary mode keeps line endings as stored, so reported positions match the file's bytes.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read (missing or not permitted)";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseDataText(text.str(), path, out, error);
}

}  // namespace procession
