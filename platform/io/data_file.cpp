/*
 * Turns JSON text into a DataValue tree and writes such a tree back as text. ReadDataFile opens
 * and bounds a file, then hands its text to ParseDataText, which measures the nesting before the
 * parser runs and lets a TreeBuilder collect the parser's events. When a number overflows and the
 * caller asked to keep such numbers, its text is replaced by a marker string and the whole parse
 * starts again, with the builder turning the marker back into an infinite number. Parsed numbers
 * carry their written text, so FormatDataText can repeat them digit for digit.
 */
#include "platform/io/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace procession {

namespace {

using Json = nlohmann::json;

// Line and column (from 1) of a byte offset, for messages a person can follow.
std::string Where(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  // The offset may lie past the end, so the text's size bounds the loop too. Columns count bytes,
  // so a two-byte letter moves the column by two.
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

// The offset of the first bracket that opens level kMaxDataDepth + 1, or npos. One pass over the text,
// skipping strings, so a deep file costs no stack here or in the parser.
size_t TooDeepAt(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // A backslash hides the character after it, so an escaped quote does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The two kinds of bracket share one count. A mismatched pair such as [} balances here and
      // is left for the parser to refuse.
      if (++depth > kMaxDataDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}

void AppendEscaped(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        // Where char is signed, a UTF-8 byte of 0x80 or more is negative and would pass for a
        // control character without the cast. Such bytes go out unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += code;
        } else {
          out.push_back(c);
        }
    }
  }
}

void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  AppendEscaped(out, s);
  out.push_back('"');
}

// Builds the tree from the parser's events on an explicit stack of open containers.
class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  TreeBuilder(std::string_view text, const std::vector<std::string>& kept) : text_(text), kept_(kept) {}

  bool null() override { return Add(DataValue{}); }
  bool boolean(bool b) override {
    DataValue v;
    v.kind = DataValue::Kind::Bool;
    v.boolean = b;
    return Add(std::move(v));
  }
  // The double may round an integer beyond 2^53, but the text keeps its digits: 9007199254740993
  // gets the number 9007199254740992 and its own text.
  bool number_integer(number_integer_t n) override { return Integer(static_cast<double>(n), std::to_string(n)); }
  bool number_unsigned(number_unsigned_t n) override { return Integer(static_cast<double>(n), std::to_string(n)); }
  bool number_float(number_float_t n, const string_t& written) override {
    DataValue v;
    v.kind = DataValue::Kind::Number;
    v.number = n;
    v.text = written;
    // The parser reads integers beyond 64 bits as floats; they are still written without a fraction.
    v.integral = written.find_first_of(".eE") == std::string::npos;
    return Add(std::move(v));
  }
  bool string(string_t& s) override {
    // A marker left by an earlier attempt becomes a number again here. The sign comes from the
    // written text, so -1e999 reads as minus infinity.
    if (size_t k = KeptIndex(s); k < kept_.size()) {
      DataValue n;
      n.kind = DataValue::Kind::Number;
      n.number = kept_[k].front() == '-' ? -HUGE_VAL : HUGE_VAL;
      n.text = kept_[k];
      return Add(std::move(n));
    }
    DataValue v;
    v.kind = DataValue::Kind::String;
    v.text = std::move(s);
    return Add(std::move(v));
  }
  bool binary(binary_t&) override { return false; }  // JSON text holds none
  bool start_object(std::size_t) override { return Open(DataValue::Kind::Object); }
  bool key(string_t& k) override {
    // Kept in the object's own frame until the value is finished. A container nested in that value
    // pushes a new frame, so its keys do not disturb this one.
    open_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(DataValue::Kind::Array); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
    const std::string at = Where(text_, position > 0 ? position - 1 : 0);
    // 406 is the JSON library's id for a number that overflows. Only this branch fills the
    // overflow token, which is how ParseDataText tells an error it can retry from a plain syntax
    // error.
    if (e.id == 406) {
      overflowToken_ = token;
      overflowEnd_ = position;
      error_ = Path() + " holds a number beyond the range of a number (at " + at + ")";
    } else {
      error_ = "not valid JSON at " + at;
    }
    return false;
  }

  const std::string& Error() const { return error_; }
  DataValue& Result() { return result_; }
  // The number beyond range that stopped the parse, and the offset its text ends at or before.
  const std::string& OverflowToken() const { return overflowToken_; }
  size_t OverflowEnd() const { return overflowEnd_; }

  static std::string Marker(size_t k) { return "\\u0001" + std::to_string(k) + "\\u0001"; }

 private:
  struct Frame {
    DataValue value;
    std::string key;                                // Object: the key of the member being read
    std::unordered_map<std::string, size_t> index;  // Object: key to member, to hold repeated keys once
  };

  bool Integer(double n, std::string written) {
    DataValue v;
    v.kind = DataValue::Kind::Number;
    v.number = n;
    v.integral = true;
    v.text = std::move(written);
    return Add(std::move(v));
  }

  // A container lives on the stack until it closes and joins its parent only then, so the stack's
  // size is the current depth.
  bool Open(DataValue::Kind kind) {
    if (open_.size() >= static_cast<size_t>(kMaxDataDepth)) {
      error_ = "nested deeper than " + std::to_string(kMaxDataDepth) + " levels";
      return false;
    }
    open_.emplace_back();
    open_.back().value.kind = kind;
    return true;
  }

  bool Close() {
    DataValue done = std::move(open_.back().value);
    // Popped before Add runs, so that Add sees the parent container, or an empty stack when this
    // was the outermost value.
    open_.pop_back();
    return Add(std::move(done));
  }

  // Puts a finished value in its place: the result when nothing is open, the end of an open array,
  // or the member of an open object that the last key names.
  bool Add(DataValue v) {
    if (open_.empty()) {
      result_ = std::move(v);
      return true;
    }
    Frame& parent = open_.back();
    if (parent.value.IsArray()) {
      parent.value.items.push_back(std::move(v));
      return true;
    }
    // The index gets a copy of the key, so the original can still be moved into the member. In
    // {"a":1,"b":2,"a":3} the second a finds place 0 and replaces the value there, giving a = 3, b
    // = 2.
    auto [it, fresh] = parent.index.emplace(parent.key, parent.value.members.size());
    if (fresh)
      parent.value.members.push_back(DataMember{std::move(parent.key), std::move(v)});
    else
      parent.value.members[it->second].value = std::move(v);
    return true;
  }

  // The field being read, as `"a.b[2]"`, for an error found inside it.
  std::string Path() const {
    std::string path;
    for (const Frame& o : open_) {
      if (o.value.IsArray()) {
        // Items are added once finished, so their count is the index of the one being read: after
        // two items the path ends in [2].
        path += "[" + std::to_string(o.value.items.size()) + "]";
      } else {
        if (!path.empty()) path += ".";
        AppendEscaped(path, o.key);
      }
    }
    return path.empty() ? std::string("the file") : "field \"" + path + "\"";
  }

  // A string that stands for kept number k, as Marker(k) reads once parsed.
  size_t KeptIndex(const std::string& s) const {
    // A result of kept_.size() or more means an ordinary string, which the caller then stores as
    // text.
    if (kept_.empty() || s.size() < 3 || s.front() != '\x01' || s.back() != '\x01') return kept_.size();
    size_t k = 0;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      // The test on k gives up on a long run of digits before the multiplication below could
      // overflow.
      if (s[i] < '0' || s[i] > '9' || k > kept_.size()) return kept_.size();
      k = k * 10 + static_cast<size_t>(s[i] - '0');
    }
    return k;
  }

  std::string_view text_;
  // Held by reference, as text_ is a view: both must outlive the builder.
  const std::vector<std::string>& kept_;
  std::string overflowToken_;
  size_t overflowEnd_ = 0;
  std::vector<Frame> open_;
  DataValue result_;
  std::string error_;
};

void AppendNumber(std::string& out, const DataValue& v) {
  // The written text wins over the value. A kept number beyond range is therefore written with its
  // own digits and not as null.
  if (!v.text.empty()) {
    out += v.text;
  } else if (!std::isfinite(v.number)) {
    out += "null";  // JSON has no infinity
  } else {
    char digits[32];
    // Whole numbers below 9e15 are within the range a double holds exactly, so they print in full
    // without an exponent. Seventeen significant digits let any other double read back as the same
    // value.
    std::snprintf(digits, sizeof digits, v.integral && std::fabs(v.number) < 9.0e15 ? "%.0f" : "%.17g", v.number);
    out += digits;
  }
}

// Depth is bounded by kMaxDataDepth for parsed trees; a tree built in code is the caller's.
void Append(std::string& out, const DataValue& v, int indent, bool oneLine) {
  // The caller has already indented the line v starts on. indent is that line's own depth, used
  // again for the closing bracket, and children go two spaces further in. On one line, inner, open
  // and close are all empty and only the commas separate.
  const std::string inner = oneLine ? std::string() : std::string(static_cast<size_t>(indent + 2), ' ');
  const char* open = oneLine ? "" : "\n";
  const char* comma = oneLine ? ", " : ",\n";
  const std::string close = oneLine ? std::string() : "\n" + std::string(static_cast<size_t>(indent), ' ');
  switch (v.kind) {
    case DataValue::Kind::Null: out += "null"; break;
    case DataValue::Kind::Bool: out += v.boolean ? "true" : "false"; break;
    case DataValue::Kind::Number: AppendNumber(out, v); break;
    case DataValue::Kind::String: AppendQuoted(out, v.text); break;
    case DataValue::Kind::Array:
      out += "[";
      // An empty list skips both line breaks and stays [] in either layout.
      if (!v.items.empty()) out += open;
      for (size_t i = 0; i < v.items.size(); ++i) {
        out += inner;
        Append(out, v.items[i], indent + 2, oneLine);
        if (i + 1 < v.items.size()) out += comma;
      }
      if (!v.items.empty()) out += close;
      out += "]";
      break;
    case DataValue::Kind::Object:
      out += "{";
      if (!v.members.empty()) out += open;
      for (size_t i = 0; i < v.members.size(); ++i) {
        out += inner;
        AppendQuoted(out, v.members[i].key);
        out += ": ";
        Append(out, v.members[i].value, indent + 2, oneLine);
        if (i + 1 < v.members.size()) out += comma;
      }
      if (!v.members.empty()) out += close;
      out += "}";
      break;
  }
}

}  // namespace

const DataValue* DataValue::Find(std::string_view key) const {
  // Scans in order and does not look at kind; without members the result is nullptr. The pointer
  // leads into this value, so it is lost when the value is destroyed or its members change.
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

bool ParseDataText(std::string_view text, const std::string& origin, DataValue& out, std::string& error,
                   OutOfRangeNumbers numbers) {
  // Checked here as well as in ReadDataFile, since text can arrive without a file. The shift turns
  // bytes into MiB: 16777216 >> 20 = 16.
  if (text.size() > kMaxDataFileBytes) {
    error = origin + ": is larger than a data file may be (" + std::to_string(kMaxDataFileBytes >> 20) + " MiB)";
    return false;
  }
  if (size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
    error = origin + ": nested deeper than " + std::to_string(kMaxDataDepth) + " levels at " + Where(text, deep);
    return false;
  }
  try {
    // Kept numbers are swapped for marker strings and the text parsed again; a file holds few of them.
    constexpr size_t kMaxKept = 64;
    std::vector<std::string> kept;
    std::string patched;
    std::string_view current = text;
    for (;;) {
      // Each attempt needs a new builder, because a failed parse leaves a half-built tree behind.
      // The kept numbers carry over.
      TreeBuilder builder(current, kept);
      if (Json::sax_parse(current.begin(), current.end(), &builder)) {
        // Written only on success, so a failed parse leaves the caller's tree as it was.
        out = std::move(builder.Result());
        return true;
      }
      const std::string& token = builder.OverflowToken();
      // Searches backwards from where the parser stopped, so an equal number further on is left
      // for a later round.
      const size_t start = token.empty() ? std::string_view::npos : current.rfind(token, builder.OverflowEnd());
      // A refusal, an error other than overflow, or a full list ends the retries. The cap bounds
      // the work at 65 parses of the text.
      if (numbers == OutOfRangeNumbers::Refused || start == std::string_view::npos || kept.size() == kMaxKept) {
        error = origin + ": " + (builder.Error().empty() ? std::string("not valid JSON") : builder.Error());
        return false;
      }
      std::string next(current.substr(0, start));
      next += "\"" + TreeBuilder::Marker(kept.size()) + "\"";
      next += current.substr(start + token.size());
      kept.push_back(token);
      // The new text is built in full first, since current may still be a view of the old patched
      // string.
      patched = std::move(next);
      current = patched;
    }
  } catch (const std::exception& e) {
    // The parser reports through the builder; this is only memory running out.
    error = origin + ": cannot be read (" + e.what() + ")";
    return false;
  }
}

bool ReadDataFile(const std::string& path, DataValue& out, std::string& error, DataFileStatus* status,
                  OutOfRangeNumbers numbers) {
  DataFileStatus ignored;
  DataFileStatus& result = status ? *status : ignored;
  // Non-blocking, so a named pipe at the path is refused below rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Saved at once, as the string building below may change errno.
    const int e = errno;
    // ENOTDIR means that something used as a folder in the path is not one, so no file can exist
    // there.
    result = e == ENOENT || e == ENOTDIR ? DataFileStatus::Missing : DataFileStatus::Unreadable;
    error = path + ": cannot be read (" + std::strerror(e) + ")";
    return false;
  }
  // Holds until more is known: breaking the size limit changes it to Invalid, and the parse sets
  // the final status.
  result = DataFileStatus::Unreadable;
  std::string text;
  std::string why;
  struct stat st;
  // Asks about the open descriptor and not the path, so the checks hold for the very file that is
  // read even if the path is renamed meanwhile.
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxDataFileBytes) {
    result = DataFileStatus::Invalid;
    why = "it is larger than a data file may be (" + std::to_string(kMaxDataFileBytes >> 20) + " MiB)";
  } else {
    // Read to the end rather than to the size seen, bounded in case the file grows meanwhile.
    char buffer[16384];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A signal interrupted the read before any data came, so it is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<size_t>(n));
      // Tested after each block, so text exceeds the limit by at most one buffer, 16384 bytes.
      if (text.size() > kMaxDataFileBytes) {
        result = DataFileStatus::Invalid;
        why = "it is larger than a data file may be (" + std::to_string(kMaxDataFileBytes >> 20) + " MiB)";
        break;
      }
    }
  }
  ::close(fd);
  if (!why.empty()) {
    error = path + ": cannot be read (" + why + ")";
    return false;
  }
  const bool ok = ParseDataText(text, path, out, error, numbers);
  result = ok ? DataFileStatus::Ok : DataFileStatus::Invalid;
  return ok;
}

std::string DataKeyText(std::string_view key) {
  std::string out;
  AppendEscaped(out, key);
  return out;
}

std::string FormatDataText(const DataValue& value, DataLayout layout) {
  std::string out;
  Append(out, value, 0, layout == DataLayout::OneLine);
  return out;
}

}  // namespace procession
