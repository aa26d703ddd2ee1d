#pragma once
// The pause overlay every scene with a run can add: a shade over the whole canvas with "Paused",
// a Resume and a Menu button and a highlight for the keys and the gamepad, held by a
// UIPauseOverlay. Built as the canvas's last child, so it is drawn over the pages and takes their
// presses while it shows.
#include "platform/core/engine.h"
#include "screens/ui_page.h"
#include "screens/ui_pause_overlay.h"

namespace procession {

// `gamePage`: the page during which Escape pauses (nullptr: any time). The caller connects
// MenuChosen to its way back to the menu, and with `withOptions` (an Options button between the
// two) OptionsChosen to its options page, which it names as the overlay's cover.
UIPauseOverlay& AddPauseOverlay(Engine& e, SceneObject& canvas, UIPage* gamePage, bool withOptions = false);

}  // namespace procession
