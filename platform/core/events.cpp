#include "platform/core/events.h"

namespace procession {

void InspectorEvent::Invoke() const {
  // Listeners may rebind this event or destroy targets: run over a snapshot.
  auto snapshot = listeners_;
  for (auto& l : snapshot) {
    if (l.plainCall) {
      l.plainCall();
    } else if (Object* o = l.target.Get()) {
      l.targetedCall(*o);
    }
  }
}

}  // namespace procession
