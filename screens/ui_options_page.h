#pragma once
// The options page: a list of rows, each one entry of a table (a slider, a choice, a key binding or
// a button, the setting it keeps, its range and the term of its caption), driven by every device.
//
// Up and Down (and Tab, the d-pad) choose a row, Left and Right change it (held for kHoldDelay,
// the value moves by the row's holdStep every kHoldRepeat), Enter (pad A) presses it, Escape,
// Backspace and pad B go back. A pointer selects the row it is over, drags a slider along its
// bar and presses the others. The selection starts on the first row whenever the page is
// enabled, and the list scrolls so the selected row is always inside the view, with a row to spare
// towards the rest of the list (so a pointer scrolls by pointing at the last row shown). Every change is
// stored at once through the settings store, which keeps another copy's keys.
//
// A right-to-left language mirrors the sliders: the bar fills from its right end, a drag measures
// from there, and Left raises the value while Right lowers it (the key pointing where the bar
// grows raises it). A choice has no direction on screen and keeps Right as its next value.
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/events.h"

namespace procession {

struct OptionRow {
  enum class Kind { Slider, Choice, KeyBind, Button };
  Kind kind = Kind::Button;
  std::string settingKey;  // the int a slider or choice keeps; a key binding's slot
  int low = 0;
  int high = 0;
  int defaultValue = 0;
  int step = 1;                         // what Left or Right changes a slider by
  int holdStep = 1;                     // and while held
  std::string term;                     // the caption
  std::vector<std::string> valueTerms;  // a choice's values, from `low` on
  std::function<void()> press;          // a button's action
};

class UIOptionsPage : public Component, public KeyHandler {
 public:
  static constexpr double kHoldDelay = 0.4;    // real seconds before a held key repeats
  static constexpr double kHoldRepeat = 0.05;  // real seconds between repeats

  // What the builder made for one row: the element the pointer hits, the value's text, and for a
  // slider its bar and fill.
  struct RowView {
    Ref<SceneObject> element;
    Ref<TextLabel> value;
    Ref<LayoutRect> bar;
    Ref<UIImage> fill;
  };

  std::vector<OptionRow> rows;
  std::vector<RowView> views;  // one per row
  Ref<LayoutRect> list;        // the rows' parent, moved to keep the selection in view
  Ref<LayoutRect> highlight;   // placed on the selected row
  Ref<TextLabel> message;      // the binding prompt, and why a key was refused
  float rowHeight = 100;       // canvas units from one row's centre to the next
  float viewHeight = 1300;     // of the list's view, centred on the list's authored place
  InspectorEvent onBack;

  int Selected() const { return selected_; }
  // Selects `row`, cancelling a binding in progress.
  void Select(int row);
  int Value(int row) const;
  // A slider or choice moves `steps` steps (a choice wraps); the value is stored.
  void Change(int row, int steps);
  // A slider takes the value at `fraction` of its range.
  void SetFraction(int row, float fraction);
  // Enter or a click: a choice moves on, a key binding waits for a key, a button acts.
  void Press(int row);
  bool Binding() const { return binding_; }
  void Back();

  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  void OnEnable() override;
  void Update() override;

 private:
  void Show();
  void Bind(int key);
  void Scroll();

  int selected_ = 0;
  bool binding_ = false;
  int heldKey_ = 0;  // the Left or Right key held, 0 when none
  double heldSince_ = 0, lastRepeat_ = 0;
  uint64_t shownRevision_ = 0;
  uint64_t shownTextRevision_ = 0;  // the localisation's revision the rows were written at
  float listY_ = 0;                 // the list's authored place
  bool listPlaced_ = false;
};

// On a row's element: the pointer's way into the page.
class UIOptionsRow : public Component, public PointerHandler {
 public:
  Ref<UIOptionsPage> page;
  int row = 0;

  void OnPointerEnter(const PointerEvent&) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerDrag(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent&) override;

 private:
  void Slide(Vec2 canvasPoint);
};

}  // namespace procession
