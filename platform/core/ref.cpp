/*
 * Destroying an object ends its shared life token, which empties its Refs.
 */
#include "platform/core/ref.h"

namespace procession {

Object::~Object() { life_->alive = false; }

}  // namespace procession
