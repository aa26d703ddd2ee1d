/*
 * Publishes each camera manager through the static instance as it is created.
 */
#include "screens/camera_manager.h"

namespace procession {

void CameraManager::OnCreate() { instance = Ref<CameraManager>(this); }

}  // namespace procession
