#pragma once
// One page of the canvas, brought in and taken out with In and Out. Each waits its delay in
// scaled game time, then marks the state, plays the page's sound and raises the page's event; a
// page can also deactivate itself some time after going out and switch the active virtual camera
// the moment it is told to come in. Any call of In or Out cancels whatever the page had pending.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "sound/audio_data.h"

namespace procession {

class UIPage : public Component {
 public:
  bool triggerInOnStart = false;  // raise onIn once on the first frame, and nothing else of In
  bool activeWhenIn = false;      // In activates the scene object before anything else
  bool disactiveWhenOut = false;  // deactivate the scene object delayDisactive after going out
  float delayDisactive = 1.0f;
  float delayIn = 0;
  float delayOut = 0;
  std::string cameraName;  // written to the driver's active camera on In; empty leaves it alone
  std::shared_ptr<AudioData> audioIn;
  std::shared_ptr<AudioData> audioOut;
  InspectorEvent onIn;
  InspectorEvent onOut;

  void In();
  void Out();
  // True once the page has come in, false once it has gone out. A write stores the value at once,
  // then calls In (true) or Out (false).
  bool State() const { return state_; }
  void SetState(bool state);

  void OnFirstFrame() override;

 private:
  Routine InRoutine();
  Routine OutRoutine();
  Routine DisactiveRoutine();

  bool state_ = false;
};

}  // namespace procession
