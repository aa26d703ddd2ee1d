/*
 * Evaluates gradients and reads them from parsed data. SetKeys checks and sorts both key lists
 * before storing them, and Evaluate relies on that order when it blends each list separately.
 * ReadColorGradient gathers the keys in local lists through the small readers and hands them to
 * SetKeys last, so a failure part way leaves the caller's gradient alone. The reader that meets a
 * fault writes the error text and returns false, and its callers pass that straight up.
 */
#include "platform/canvas/color_gradient.h"

#include <algorithm>
#include <cmath>

#include "platform/io/data_fields.h"
#include "platform/io/data_file.h"

namespace procession {
namespace {

bool ValidTime(float t) { return t >= 0 && t <= 1; }  // false for not-a-number too

// Stable, so keys sharing a time keep their given order. That order matters: of two keys at 0.5,
// the first ends the blend below 0.5 and the second begins the one above it, which makes a hard
// step.
template <class Key>
void SortByTime(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Linear blend of `get` between the keys around `time`, holding the end keys outside.
template <class Key, class V, class Get>
V Blend(const std::vector<Key>& keys, float time, Get get) {
  // `keys` must not be empty. The test is negated so that a not-a-number time takes the first key
  // instead of reaching the search.
  if (!(time > keys.front().time)) return get(keys.front());
  if (time >= keys.back().time) return get(keys.back());
  // The two returns above leave a time at or after the first key and before the last, so `next` is
  // neither the first key nor the end. It also lies strictly after its predecessor, so the
  // division below is never by zero. With keys at 0.2 and 0.6, time 0.3 gives f = 0.1 / 0.4 =
  // 0.25.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  const float f = (time - a.time) / (b.time - a.time);
  return get(a) + (get(b) - get(a)) * f;
}

}  // namespace

ColorGradient ColorGradient::TwoColor(Color from, Color to) {
  ColorGradient g;
  // Written already in time order, as Evaluate needs, since this does not pass through SetKeys.
  g.colorKeys_ = {{from, 0}, {to, 1}};
  g.alphaKeys_ = {{from.a, 0}, {to.a, 1}};
  return g;
}

bool ColorGradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  if (colorKeys.size() > kMaxKeys || alphaKeys.size() > kMaxKeys) return false;
  // The colour's own alpha goes unchecked because Evaluate never reads it. Channels need only be
  // finite here; the 0 to 1 limit on them belongs to the data reader.
  for (const auto& k : colorKeys)
    if (!ValidTime(k.time) || !std::isfinite(k.color.r) || !std::isfinite(k.color.g) || !std::isfinite(k.color.b))
      return false;
  for (const auto& k : alphaKeys)
    if (!ValidTime(k.time) || !std::isfinite(k.alpha)) return false;
  SortByTime(colorKeys);
  SortByTime(alphaKeys);
  // Both lists have passed by now, so a refusal never replaces just one of them.
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
  return true;
}

Color ColorGradient::Evaluate(float time) const {
  Color c{1, 1, 1, 1};
  if (!colorKeys_.empty()) {
    c = Blend<GradientColorKey, Color>(colorKeys_, time, [](const GradientColorKey& k) {
      // The 0 is a placeholder: alpha is always set below, from its own keys, whose number and
      // times may differ from the colour keys'.
      return Color{k.color.r, k.color.g, k.color.b, 0};
    });
  }
  c.a = alphaKeys_.empty()
            ? 1
            : Blend<GradientAlphaKey, float>(alphaKeys_, time, [](const GradientAlphaKey& k) { return k.alpha; });
  return c;
}

namespace {

// After a range failure `out` holds the rejected number, so callers must not use it when this
// returns false.
bool ReadUnit(const DataValue& v, std::string_view file, const std::string& path, float& out, std::string& error) {
  if (!detail::AsFiniteFloat(v, out) || out < 0 || out > 1) {
    error = detail::FieldError(file, path, "a number from 0 to 1", &v);
    return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadColor(const DataValue& v, std::string_view file, const std::string& path, Color& out, std::string& error) {
  if (v.IsString()) {
    const std::string& t = v.text;
    bool ok = t.size() == 7 && t[0] == '#';
    // `ok` is tested first, so a text of the wrong length is never indexed.
    for (size_t i = 1; ok && i < 7; ++i) ok = HexDigit(t[i]) >= 0;
    if (!ok) {
      error = file;
      error.append(": ").append(path).append(": expected a colour \"#rrggbb\", found \"").append(t).append("\"");
      return false;
    }
    // Valid only once all six digits are checked, as HexDigit's -1 would otherwise be mixed into
    // the sum. "#ff8000" gives 255, 128 and 0, so about 1, 0.502 and 0.
    auto channel = [&](size_t i) { return static_cast<float>(HexDigit(t[i]) * 16 + HexDigit(t[i + 1])) / 255.f; };
    out = {channel(1), channel(3), channel(5), 1};
    return true;
  }
  if (!v.IsArray() || v.items.size() != 3) {
    error = detail::FieldError(file, path, "a colour [r, g, b] or \"#rrggbb\"", &v);
    if (v.IsArray()) error += " of " + std::to_string(v.items.size()) + " items";
    return false;
  }
  float rgb[3];
  for (size_t i = 0; i < 3; ++i)
    if (!ReadUnit(v.items[i], file, detail::Item(path, i), rgb[i], error)) return false;
  out = {rgb[0], rgb[1], rgb[2], 1};
  return true;
}

// Reads the key list `name` of `value` into `keys`, each key read by `readKey`.
template <class Key, class ReadKey>
bool ReadKeys(const DataValue& value, std::string_view file, std::string_view field, const char* name,
              std::vector<Key>& keys, std::string& error, ReadKey readKey) {
  const DataValue* list = value.Find(name);
  // A missing list is no error: `keys` stays empty and Evaluate uses its default.
  if (!list) return true;
  const std::string path = detail::Member(field, name);
  // The message spells out the limit, so it must change together with kMaxKeys.
  if (!list->IsArray() || list->items.size() > ColorGradient::kMaxKeys) {
    error = detail::FieldError(file, path, "a list of at most 8 keys", list);
    if (list->IsArray()) error += " of " + std::to_string(list->items.size()) + " keys";
    return false;
  }
  for (size_t i = 0; i < list->items.size(); ++i) {
    const DataValue& item = list->items[i];
    const std::string itemPath = detail::Item(path, i);
    if (!item.IsObject()) {
      error = detail::FieldError(file, itemPath, "an object", &item);
      return false;
    }
    Key key;
    const DataValue* time = item.Find("time");
    if (!time) {
      error = detail::FieldError(file, detail::Member(itemPath, "time"), "a number from 0 to 1", nullptr);
      return false;
    }
    if (!ReadUnit(*time, file, detail::Member(itemPath, "time"), key.time, error)) return false;
    if (!readKey(item, itemPath, key)) return false;
    keys.push_back(key);
  }
  return true;
}

}  // namespace

bool ReadColorGradient(const DataValue& value, std::string_view file, std::string_view field, ColorGradient& out,
                       std::string& error) {
  if (!value.IsObject()) {
    error = detail::FieldError(file, field, "a gradient object with colorKeys and alphaKeys", &value);
    return false;
  }
  // Without this check a misspelt list name would pass as a missing list and quietly give the
  // default.
  for (const auto& [name, member] : value.members)
    if (name != "colorKeys" && name != "alphaKeys") {
      error = file;
      error.append(": ")
          .append(detail::Member(field, name))
          .append(": unknown member (expected colorKeys and alphaKeys)");
      return false;
    }
  std::vector<GradientColorKey> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;
  // The colour keys are read first and a failure there skips the alpha keys, so `error` describes
  // the first fault found.
  const bool ok =
      ReadKeys(value, file, field, "colorKeys", colorKeys, error,
               [&](const DataValue& item, const std::string& path, GradientColorKey& key) {
                 const DataValue* color = item.Find("color");
                 if (!color) {
                   error = detail::FieldError(file, detail::Member(path, "color"), "a colour", nullptr);
                   return false;
                 }
                 return ReadColor(*color, file, detail::Member(path, "color"), key.color, error);
               }) &&
      ReadKeys(value, file, field, "alphaKeys", alphaKeys, error,
               [&](const DataValue& item, const std::string& path, GradientAlphaKey& key) {
                 const DataValue* alpha = item.Find("alpha");
                 if (!alpha) {
                   error = detail::FieldError(file, detail::Member(path, "alpha"), "a number from 0 to 1", nullptr);
                   return false;
                 }
                 return ReadUnit(*alpha, file, detail::Member(path, "alpha"), key.alpha, error);
               });
  if (!ok) return false;
  // The result can be ignored: ReadKeys has limited the counts, and each time, channel and alpha
  // is already a finite number from 0 to 1.
  out.SetKeys(std::move(colorKeys), std::move(alphaKeys));
  return true;
}

}  // namespace procession
