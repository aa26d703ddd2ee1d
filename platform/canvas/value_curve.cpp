/*
 * Stores curve keys in time order, evaluates the curve between them, and builds curves from
 * authored data. The constructor and SetKeys sort the whole list, while AddKey inserts in place;
 * Evaluate relies on that order for its binary search. The reader checks each key and hands the
 * finished list to SetKeys, so authored keys may come in any order.
 */
#include "platform/canvas/value_curve.h"

#include <algorithm>
#include <cmath>

#include "platform/io/data_fields.h"
#include "platform/io/data_file.h"

namespace procession {
namespace {

void SortKeys(std::vector<CurveKey>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

}  // namespace

ValueCurve::ValueCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) { SortKeys(keys_); }

ValueCurve ValueCurve::Constant(float value) { return ValueCurve({{0, value, 0, 0}}); }

ValueCurve ValueCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two keys at one time get slope 0 instead of a division by zero. With both tangents equal to
  // the slope the cubic becomes a straight line: from (0, 10) to (4, 30) the slope is 5, and time
  // 2 gives 20.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return ValueCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

void ValueCurve::SetKeys(std::vector<CurveKey> keys) {
  keys_ = std::move(keys);
  SortKeys(keys_);
}

void ValueCurve::AddKey(CurveKey key) {
  // After any keys of the same time, as a stable sort of the appended list would place it.
  auto at =
      std::upper_bound(keys_.begin(), keys_.end(), key.time, [](float t, const CurveKey& k) { return t < k.time; });
  keys_.insert(at, key);
}

float ValueCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // Not-a-number times fall to the first key, like times before it.
  if (!(time > keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The two returns above leave a time strictly between the first and last key, so there is a key
  // on either side. The search passes keys equal to the time, so the span is above 0, and where
  // inner keys share a time the last of them supplies the value there.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& b = *next;
  const CurveKey& a = *(next - 1);
  const float span = b.time - a.time;
  // An infinite tangent holds the earlier key's value up to the next key: a step.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (time - a.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  // Tangents are per unit of time while s runs from 0 to 1, so they are scaled by the span.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

bool ReadValueCurve(const DataValue& value, std::string_view file, std::string_view field, ValueCurve& out,
                    std::string& error) {
  if (!value.IsArray()) {
    error = detail::FieldError(file, field, "a list of curve keys", &value);
    return false;
  }
  // Keys gather here and reach the output only after the last one passes, which is what leaves it
  // untouched on failure. An empty list succeeds and gives an empty curve.
  std::vector<CurveKey> keys;
  keys.reserve(value.items.size());
  for (size_t i = 0; i < value.items.size(); ++i) {
    const DataValue& item = value.items[i];
    const std::string path = detail::Item(field, i);
    CurveKey key;
    if (item.IsArray()) {
      if (item.items.size() != 2 && item.items.size() != 4) {
        error = file;
        error.append(": ").append(path).append(
            ": expected [time, value] or [time, value, inTangent, outTangent], found ");
        error += std::to_string(item.items.size()) + " numbers";
        return false;
      }
      // A two-number key fills only the first two slots, so its tangents stay 0.
      float* slots[4] = {&key.time, &key.value, &key.inTangent, &key.outTangent};
      for (size_t j = 0; j < item.items.size(); ++j)
        if (!detail::AsFiniteFloat(item.items[j], *slots[j])) {
          error = detail::FieldError(file, detail::Item(path, j), "a finite number", &item.items[j]);
          return false;
        }
    } else if (item.IsObject()) {
      struct Slot {
        const char* name;
        float* target;
        bool required;
      };
      const Slot slots[] = {{"time", &key.time, true},
                            {"value", &key.value, true},
                            {"inTangent", &key.inTangent, false},
                            {"outTangent", &key.outTangent, false}};
      for (const Slot& slot : slots) {
        const DataValue* member = item.Find(slot.name);
        if (!member && !slot.required) continue;
        // A missing required member also lands here, with a null member passed on to the error.
        if (!member || !detail::AsFiniteFloat(*member, *slot.target)) {
          error = detail::FieldError(file, detail::Member(path, slot.name), "a finite number", member);
          return false;
        }
      }
      // Rejecting unknown names turns a misspelled optional tangent into an error instead of a
      // silent 0.
      for (const auto& [name, member] : item.members)
        if (name != "time" && name != "value" && name != "inTangent" && name != "outTangent") {
          error = file;
          error.append(": ")
              .append(detail::Member(path, name))
              .append(": unknown member (expected time, value, inTangent, outTangent)");
          return false;
        }
    } else {
      error = detail::FieldError(file, path, "a curve key (an object or a list of numbers)", &item);
      return false;
    }
    keys.push_back(key);
  }
  out.SetKeys(std::move(keys));
  return true;
}

}  // namespace procession
