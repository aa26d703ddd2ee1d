#pragma once
// A marker component of the failed-run effects: it has no behaviour of its own.
#include "platform/core/engine.h"

namespace procession {

class FXFailed : public Component {};

}  // namespace procession
