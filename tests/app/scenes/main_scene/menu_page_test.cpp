// The menu and the level select walked with the keyboard, as a player without a mouse would.
#include <gtest/gtest.h>

#include "platform/input_event.h"
#include "platform/pointer.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

using MainSceneMenuPage = testing::SceneFixture;

TEST_F(MainSceneMenuPage, TabAndReturnChoosePlayAndThenTheFirstLevel) {
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  auto key = [&](int k) {
    for (InputEvent::Kind kind : {InputEvent::Kind::KeyDown, InputEvent::Kind::KeyUp}) {
      InputEvent event;
      event.kind = kind;
      event.key = k;
      event.time = engine.RealNow();
      engine.PostInput(event);
      engine.Step();
    }
  };
  engine.Run(1.0);
  key(keys::kTab);
  key(keys::kReturn);
  engine.Run(1.0);
  const UIGame& ui = *UIGame::instance;
  EXPECT_FALSE(ui.pageMenu->State());
  ASSERT_TRUE(ui.pageLevel->State());
  key(keys::kTab);  // the first entry: Play's page has gone
  key(keys::kReturn);
  engine.Run(1.0);
  EXPECT_TRUE(ui.pageGame->State());
  EXPECT_FALSE(ui.pageLevel->State());
  EXPECT_TRUE(FxManager::instance->IsRunning());
}

}  // namespace
}  // namespace procession
