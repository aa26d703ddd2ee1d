#pragma once
// Value curves: keys with a value and incoming and outgoing slopes, evaluated with cubic Hermite
// segments between keys and held flat outside the first and last key. A curve with one key is that
// key's value everywhere; a curve with none is 0.
#include <string>
#include <string_view>
#include <vector>

namespace procession {

class DataValue;

struct CurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key, value per unit of time
  float outTangent = 0;  // slope leaving the key
  constexpr bool operator==(const CurveKey&) const = default;
};

class ValueCurve {
 public:
  ValueCurve() = default;
  // Keys are kept sorted by time; keys sharing a time keep their given order.
  explicit ValueCurve(std::vector<CurveKey> keys);
  static ValueCurve Constant(float value);
  // A straight line from (t0, v0) to (t1, v1), flat outside.
  static ValueCurve Linear(float t0, float v0, float t1, float v1);

  const std::vector<CurveKey>& Keys() const { return keys_; }
  void SetKeys(std::vector<CurveKey> keys);
  void AddKey(CurveKey key);
  bool Empty() const { return keys_.empty(); }

  float Evaluate(float time) const;

 private:
  std::vector<CurveKey> keys_;
};

// Reads a curve from authored data: a list of keys, each either an object
// {"time": t, "value": v, "inTangent": a, "outTangent": b} (tangents optional, 0 by default) or an
// array [t, v] or [t, v, in, out]. Every number must be finite. On failure returns false, leaves
// `out` as it was, and sets `error` to one line naming `file`, `field` (with the key's index and
// member) and what was expected.
bool ReadValueCurve(const DataValue& value, std::string_view file, std::string_view field, ValueCurve& out,
                    std::string& error);

}  // namespace procession
