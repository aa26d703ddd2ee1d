#pragma once
// A text label that shows a term of the localisation tables and follows the current language: the
// text is looked up again on the first step after the language changes, so every page shown or
// hidden reads in the new language at once.
#include <cstdint>
#include <string>

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace procession {

class TextLabel;

class UILocalisedText : public Component {
 public:
  std::string term;  // empty leaves the label to whoever writes it
  bool upper = false;
  Ref<TextLabel> label;  // the sibling label when empty

  void OnCreate() override;
  void Update() override;
  // Sets the term and shows it at once.
  void SetTerm(std::string newTerm);

 private:
  void Show();
  uint64_t shownRevision_ = 0;  // the localisation's revision the text was read at; 0 before the first
};

}  // namespace procession
