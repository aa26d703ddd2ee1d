/*
 * Runs the gallery scene for 1.6 seconds and checks that its own scripted pointer made a double
 * click, that particles are alive and that no error was logged.
 */
#include "app/scenes/platform_gallery.h"

#include <gtest/gtest.h>

#include "platform/canvas/particle_system.h"
#include "platform/canvas/ui.h"

namespace procession {
namespace {

TEST(PlatformGallery, TheScriptedPointerDoubleClicksTheButtonAndParticlesFly) {
  LogCapture log;
  Engine engine;
  RegisterPlatformGallery(engine);
  ASSERT_TRUE(engine.LoadScene("platform-gallery"));
  engine.Run(1.6);
  const SceneObject* cell = engine.FindObject("Pointer events");
  std::string shown;
  // The caption is found by its wording; without one, shown stays empty and the check below fails.
  for (const auto& child : cell->Children())
    if (auto* label = child->GetComponent<TextLabel>(); label && label->Text().find("click") != std::string::npos)
      shown = label->Text();
  EXPECT_NE(shown.find("clicks 2, click count 2"), std::string::npos) << shown;
  EXPECT_GT(engine.FindObject("World sparks")->GetComponent<ParticleSystem>()->ParticleCount(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
}  // namespace procession
