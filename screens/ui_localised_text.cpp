/*
 * Writes a localised term into a text label, and writes it again from Update whenever the
 * localisation's revision differs from the one noted at the last write.
 */
#include "screens/ui_localised_text.h"

#include "platform/canvas/ui.h"
#include "platform/io/localisation.h"
#include "util/text_utils.h"

namespace procession {

void UILocalisedText::OnCreate() { Show(); }

void UILocalisedText::Update() {
  if (shownRevision_ != Localisation::CurrentRevision()) Show();
}

void UILocalisedText::SetTerm(std::string newTerm) {
  term = std::move(newTerm);
  Show();
}

void UILocalisedText::Show() {
  shownRevision_ = Localisation::CurrentRevision();
  // Looked up only while the reference is empty.
  if (!label) label = Owner().GetComponent<TextLabel>();
  TextLabel* l = label.Get();
  if (l && !term.empty()) l->SetText(upper ? TextUtils::LocUpper(term) : TextUtils::Loc(term));
}

}  // namespace procession
