/*
 * Runs the options list by reading and writing the settings store directly, so the rows keep no
 * values of their own. Keys arrive through OnKeyDown, pointers through the UIOptionsRow on each
 * row, and both end in Select, Change, SetFraction or Press. Those store a new value and call
 * Show, which rewrites every row; Update calls Show as well when the settings or the language
 * changed elsewhere. A pending key binding takes the next key before anything else, and selecting
 * a row cancels it.
 */
#include "screens/ui_options_page.h"

#include <algorithm>
#include <cmath>

#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"
#include "util/text_utils.h"

namespace procession {

namespace {

bool IsValued(const OptionRow& r) { return r.kind == OptionRow::Kind::Slider || r.kind == OptionRow::Kind::Choice; }

// The canvas position of an element's pivot, from the anchored positions of its ancestors.
Vec2 CanvasPoint(const SceneObject& o) {
  Vec2 at{0, 0};
  // The walk ends at the object that carries the Canvas, whose own rect is not added; objects
  // without a rect are passed over.
  for (const SceneObject* p = &o; p && !p->GetComponent<Canvas>(); p = p->Parent())
    if (const LayoutRect* rect = p->GetComponent<LayoutRect>()) at = at + rect->AnchoredPosition();
  return at;
}

// A right-to-left language mirrors the sliders, as its readers' platforms do: the bar fills from the
// right, and the key pointing left raises the value.
bool SlidersMirrored() {
  const Localisation& l = Localisation::Current();
  return l.IsRightToLeft(l.Language());
}

// +1 for the key that raises a row's value, -1 for the one that lowers it, 0 for neither. A slider's
// keys follow the way its bar grows on screen.
int KeyDirection(int key, const OptionRow& r) {
  // ValueUp is asked first, so a key that means both raises the value.
  const int direction = GameActionMap::Means(key, GameAction::ValueUp)     ? 1
                        : GameActionMap::Means(key, GameAction::ValueDown) ? -1
                                                                           : 0;
  return r.kind == OptionRow::Kind::Slider && SlidersMirrored() ? -direction : direction;
}

}  // namespace

void UIOptionsPage::Select(int row) {
  if (rows.empty()) return;
  // A row outside the list lands on the nearest end: with 5 rows, 7 selects row 4 and -2 selects
  // row 0.
  selected_ = std::clamp(row, 0, static_cast<int>(rows.size()) - 1);
  // The message is cleared only when a binding was pending, so the line left by a finished Bind
  // stays readable while the player moves on.
  if (binding_) {
    binding_ = false;
    if (TextLabel* m = message.Get()) m->SetText("");
  }
  // Otherwise Update would go on repeating the key held for the old row on the newly selected one.
  heldKey_ = 0;
  Scroll();
}

// For a key binding this is the code bound to its slot, 0 when the slot is unknown; a button gives
// 0. `row` must exist, since at() throws otherwise.
int UIOptionsPage::Value(int row) const {
  const OptionRow& r = rows.at(static_cast<size_t>(row));
  if (r.kind == OptionRow::Kind::KeyBind) {
    const BindingSlot* slot = GameActionMap::FindSlot(r.settingKey);
    return slot ? GameActionMap::Code(*slot) : 0;
  }
  if (!IsValued(r)) return 0;
  const int v = Settings::GetInt(r.settingKey, r.defaultValue);
  // A stored value outside the range reads as the default and is not clamped: with 0 to 100 and
  // default 80, a stored 150 gives 80.
  return v >= r.low && v <= r.high ? v : r.defaultValue;
}

void UIOptionsPage::Change(int row, int steps) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const OptionRow& r = rows[static_cast<size_t>(row)];
  if (!IsValued(r) || r.high <= r.low) return;
  int v = Value(row);
  if (r.kind == OptionRow::Kind::Choice) {
    const int count = r.high - r.low + 1;
    // The second `+ count` and `%` keep a negative remainder in range. With low 0 and high 2, one
    // step on from 2 gives 3 % 3 = 0, and one step back from 0 gives (-1 + 3) % 3 = 2.
    v = r.low + ((v - r.low + steps) % count + count) % count;
  } else {
    v = std::clamp(v + steps, r.low, r.high);
  }
  // The comparison is with the raw stored number, not with Value, so an out-of-range entry is
  // replaced by the value shown. A setting never stored is written even when it equals the
  // default.
  if (v != Settings::GetInt(r.settingKey, r.defaultValue) || !Settings::HasInt(r.settingKey))
    Settings::SetInt(r.settingKey, v);
  Show();
}

void UIOptionsPage::SetFraction(int row, float fraction) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const OptionRow& r = rows[static_cast<size_t>(row)];
  if (r.kind != OptionRow::Kind::Slider) return;
  // Rounds to the nearest whole value: with low 2, high 10 and fraction 0.3, 0.3 * 8 = 2.4 rounds
  // to 2 and gives 4. A pointer dragged past either end stays at that end.
  const int v = r.low + static_cast<int>(std::lround(std::clamp(fraction, 0.f, 1.f) * (r.high - r.low)));
  // Many positions of one drag round to the same value, and those need no further write.
  if (v != Value(row) || !Settings::HasInt(r.settingKey)) Settings::SetInt(r.settingKey, v);
  Show();
}

void UIOptionsPage::Press(int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  // Has to come before the switch: Select clears binding_, which the KeyBind case then sets.
  Select(row);
  const OptionRow& r = rows[static_cast<size_t>(row)];
  switch (r.kind) {
    case OptionRow::Kind::Slider: break;
    case OptionRow::Kind::Choice: Change(row, 1); break;
    case OptionRow::Kind::KeyBind:
      binding_ = true;
      if (TextLabel* m = message.Get()) m->SetText(TextUtils::Loc("press a key"));
      break;
    case OptionRow::Kind::Button:
      if (r.press) r.press();
      // The action may have changed settings that other rows show.
      Show();
      break;
  }
}

void UIOptionsPage::Back() {
  // Cleared before the event, so a listener that closes the page leaves no binding or repeat
  // pending.
  binding_ = false;
  heldKey_ = 0;
  onBack.Invoke();
}

// Ends the binding whatever the key is. Escape and pad B cancel, so they can't be bound here; for
// an unknown slot the line stays empty, which just removes the prompt.
void UIOptionsPage::Bind(int key) {
  binding_ = false;
  // The selected row is still the one that asked for the key, because Select drops the binding.
  const BindingSlot* slot = GameActionMap::FindSlot(rows[static_cast<size_t>(selected_)].settingKey);
  std::string line;
  if (key == keys::kEscape || key == keys::kPadB) {
    line = "";  // cancelled from either device
  } else if (slot) {
    line = BindKey(*slot, key).line;
  }
  if (TextLabel* m = message.Get()) m->SetText(line);
  Show();
}

void UIOptionsPage::OnKeyDown(int key) {
  if (!Owner().ActiveInHierarchy() || rows.empty()) return;
  // Comes before every other meaning of the key, so that arrows or Confirm can themselves be
  // bound.
  if (binding_) return Bind(key);
  if (key == heldKey_) return;  // a system repeat while held: the page repeats on its own clock
  const auto means = [key](GameAction a) { return GameActionMap::Means(key, a); };
  if (means(GameAction::RowUp)) return Select(selected_ - 1 < 0 ? static_cast<int>(rows.size()) - 1 : selected_ - 1);
  if (means(GameAction::RowDown)) return Select((selected_ + 1) % static_cast<int>(rows.size()));
  const OptionRow& r = rows[static_cast<size_t>(selected_)];
  // A value key ends here on every kind of row; on a button or key binding Change simply does
  // nothing.
  if (const int direction = KeyDirection(key, r); direction != 0) {
    Change(selected_, direction * (r.kind == OptionRow::Kind::Slider ? r.step : 1));
    heldKey_ = key;
    heldSince_ = lastRepeat_ = Time::RealNow();
    return;
  }
  if (means(GameAction::Confirm)) return Press(selected_);
  if (means(GameAction::Back)) return Back();
}

void UIOptionsPage::OnKeyUp(int key) {
  // Releasing some other key must not stop the repeat of the one still held.
  if (key == heldKey_) heldKey_ = 0;
}

void UIOptionsPage::OnEnable() {
  binding_ = false;
  heldKey_ = 0;
  // Needed here because Select clears the message only while binding_ is set, and that was just
  // reset.
  if (TextLabel* m = message.Get()) m->SetText("");
  Select(0);
  Show();
}

void UIOptionsPage::Update() {
  if (heldKey_ != 0 && !rows.empty()) {
    const OptionRow& r = rows[static_cast<size_t>(selected_)];
    const double now = Time::RealNow();
    // Both clocks start at the press, so a key pressed at 10.0 s repeats from 10.4 s and then
    // about every 0.05 s. A long frame gives one repeat, not several, as lastRepeat_ is set to
    // now.
    if (now - heldSince_ >= kHoldDelay && now - lastRepeat_ >= kHoldRepeat) {
      lastRepeat_ = now;
      Change(selected_, KeyDirection(heldKey_, r) * (r.kind == OptionRow::Kind::Slider ? r.holdStep : 1));
    }
  }
  if (shownRevision_ != Settings::Revision() || shownTextRevision_ != Localisation::CurrentRevision()) Show();
}

void UIOptionsPage::Show() {
  // Noting both revisions here keeps Update from calling Show again until one of them moves.
  shownRevision_ = Settings::Revision();
  shownTextRevision_ = Localisation::CurrentRevision();
  const bool mirrored = SlidersMirrored();
  for (size_t i = 0; i < rows.size() && i < views.size(); ++i) {
    const OptionRow& r = rows[i];
    const RowView& view = views[i];
    const int v = Value(static_cast<int>(i));
    std::string text;
    switch (r.kind) {
      case OptionRow::Kind::Slider: text = std::to_string(v); break;
      case OptionRow::Kind::Choice: {
        // A value with no term of its own is shown as its number.
        const size_t at = static_cast<size_t>(v - r.low);
        text = at < r.valueTerms.size() ? TextUtils::Loc(r.valueTerms[at]) : std::to_string(v);
        break;
      }
      case OptionRow::Kind::KeyBind: text = GameActionMap::ShownKeyName(v); break;
      case OptionRow::Kind::Button: break;
    }
    if (TextLabel* label = view.value.Get()) label->SetText(text);
    UIImage* fill = view.fill.Get();
    // Also keeps the division below from having a zero range.
    if (!fill || r.high <= r.low) continue;
    const float fraction = static_cast<float>(v - r.low) / static_cast<float>(r.high - r.low);
    LayoutRect* fillRect = fill->Owner().GetComponent<LayoutRect>();
    const LayoutRect* bar = view.bar.Get();
    if (mirrored && fillRect && bar) {
      // A filled image fills from its left; mirrored, the fill is a plain bar against the right end.
      const Vec2 size = bar->SizeDelta();
      fill->type = UIImage::Type::Simple;
      fill->SetFillAmount(1);
      fillRect->SetSizeDelta({size.x * fraction, size.y});
      // Moves the shortened bar from the centre to the right end: at width 200 and fraction 0.25
      // it is 50 wide and centred at 75, covering 50 to 100.
      fillRect->SetAnchoredPosition({size.x * (1 - fraction) / 2, 0});
    } else {
      // Undoes the size and place the mirrored branch may have left, for when the language changes
      // back.
      if (fillRect && bar) {
        fillRect->SetSizeDelta(bar->SizeDelta());
        fillRect->SetAnchoredPosition({0, 0});
      }
      fill->type = UIImage::Type::Filled;
      fill->SetFillAmount(fraction);
    }
  }
}

void UIOptionsPage::Scroll() {
  LayoutRect* l = list.Get();
  // The authored place is read once, before the first scroll moves the list; read later, it would
  // already contain an offset.
  if (l && !listPlaced_) {
    listY_ = l->AnchoredPosition().y;
    listPlaced_ = true;
  }
  // Row i's centre lies i row heights below the list's place; the view reaches from the first
  // row's centre, unscrolled, viewHeight less a row further down.
  if (l) {
    const float at = static_cast<float>(selected_) * rowHeight;
    float offset = l->AnchoredPosition().y - listY_;  // how far the list is scrolled up
    // A row of margin at either edge, where there is more to see: the mouse scrolls by pointing
    // at the last row shown.
    const float last = static_cast<float>(rows.size() - 1) * rowHeight;
    const float below = at < last ? rowHeight : 0;
    const float above = at > 0 ? rowHeight : 0;
    // Moves the list no further than needed. With rows of 100, a view of 1300 and 20 rows,
    // selecting row 15 gives bounds 1500 + 100 - 1200 = 400 and 1400, so an offset of 0 becomes
    // 400 and row 16 sits at the bottom edge. The lower bound must not exceed the upper one, which
    // holds when the view is at least three rows high.
    offset = std::clamp(offset, at + below - (viewHeight - rowHeight), std::max(0.f, at - above));
    offset = std::max(0.f, offset);
    l->SetAnchoredPosition({l->AnchoredPosition().x, listY_ + offset});
    // Rows scrolled out of the view are not drawn and take no pointer.
    for (size_t i = 0; i < views.size(); ++i) {
      const float y = static_cast<float>(i) * rowHeight - offset;  // below the view's top row
      // The half unit of slack keeps a row lying exactly on an edge from vanishing through float
      // rounding.
      if (SceneObject* row = views[i].element.Get()) row->SetActive(y >= -0.5f && y <= viewHeight - rowHeight + 0.5f);
    }
  }
  if (LayoutRect* h = highlight.Get(); h && static_cast<size_t>(selected_) < views.size())
    if (const SceneObject* row = views[static_cast<size_t>(selected_)].element.Get())
      if (const LayoutRect* rect = row->GetComponent<LayoutRect>()) h->SetAnchoredPosition(rect->AnchoredPosition());
}

void UIOptionsRow::OnPointerEnter(const PointerEvent&) {
  // Hovering must not select while a key is awaited, since Select would cancel the binding.
  if (UIOptionsPage* p = page.Get(); p && !p->Binding()) p->Select(row);
}

void UIOptionsRow::OnPointerDown(const PointerEvent& e) {
  UIOptionsPage* p = page.Get();
  if (!p) return;
  p->Select(row);
  Slide(e.position);
}

void UIOptionsRow::OnPointerDrag(const PointerEvent& e) { Slide(e.position); }

void UIOptionsRow::OnPointerClick(const PointerEvent&) {
  UIOptionsPage* p = page.Get();
  // A slider already took its value on the press and during the drag.
  if (!p || p->rows.at(static_cast<size_t>(row)).kind == OptionRow::Kind::Slider) return;
  p->Press(row);
}

void UIOptionsRow::Slide(Vec2 canvasPoint) {
  UIOptionsPage* p = page.Get();
  if (!p || p->rows.at(static_cast<size_t>(row)).kind != OptionRow::Kind::Slider) return;
  const LayoutRect* bar = p->views.at(static_cast<size_t>(row)).bar.Get();
  if (!bar) return;
  const float width = bar->Size().x;
  if (width <= 0) return;
  const float left = CanvasPoint(bar->Owner()).x - width / 2;
  // With a bar 400 wide centred at 500, left is 300 and a pointer at 400 gives 0.25, or 0.75 when
  // mirrored. SetFraction clamps results outside 0 to 1.
  const float fromLeft = (canvasPoint.x - left) / width;
  p->SetFraction(row, SlidersMirrored() ? 1 - fromLeft : fromLeft);
}

}  // namespace procession
