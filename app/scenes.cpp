/*
 * Makes the scenes known to an engine by calling one registration function for each. A new scene
 * needs its header and its call added here before RegisterScenes will register it.
 */
#include "app/scenes.h"

#include "app/scenes/dance_run_demo.h"
#include "app/scenes/main_scene/main_scene.h"
#include "app/scenes/metronome.h"
#include "app/scenes/platform_gallery.h"
#include "app/scenes/rig_gallery.h"
#include "app/scenes/screens_demo.h"
#include "app/scenes/team_demo.h"
#include "app/scenes/tween_gallery.h"

namespace procession {

void RegisterScenes(Engine& engine) {
  RegisterDanceRunDemo(engine);
  RegisterMainScene(engine);
  RegisterMetronome(engine);
  RegisterPlatformGallery(engine);
  RegisterRigGallery(engine);
  RegisterTeamDemo(engine);
  RegisterScreensDemo(engine);
  RegisterTweenGallery(engine);
}

}  // namespace procession
