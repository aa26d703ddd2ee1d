/*
 * Builds a small canvas scene and checks how UIGame drives it: which pages the first frame leaves
 * visible, how starting a level moves from the menu to a run, how the two dance-button delegates
 * fire, and how world points map onto the canvas. The fixture wires the five pages, the score
 * keeper and the driver by hand, then logs page transitions into one list, so a test can compare
 * both what happened and in which order. Page changes take effect as the engine steps, so the
 * tests step or run the engine before reading page state.
 */
#include "screens/ui_game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "screens/camera_manager.h"
#include "support/sound_fixture.h"

namespace procession {
namespace {

constexpr double kStep = Engine::kFixedStep;

// The canvas with its five pages, a score keeper and a driver, built as a scene load builds them.
class UIGameTest : public testing::SoundFixture {
 protected:
  UIGameTest() {
    // UIGame is added before its page fields are filled, so the scope stays open to the end of the
    // constructor and start-up sees the finished wiring.
    Engine::BuildScope scope(engine);
    SceneObject& root = engine.CreateObject("Canvas");
    canvas = &root.AddComponent<Canvas>();
    root.AddComponent<LayoutRect>();
    game = &root.AddComponent<UIGame>();
    // fields, names and pages share one index, so pages[2] is the game page in the tests below.
    Ref<UIPage>* fields[] = {&game->pageMenu, &game->pageLevel, &game->pageGame, &game->pageSuccess, &game->pageFailed};
    const char* names[] = {"Menu", "Level", "Game", "Success", "Failed"};
    for (int i = 0; i < 5; ++i) {
      SceneObject& object = engine.CreateObject(names[i], &root);
      // Starting from zero scale lets the first-frame test tell the pages that were rescaled to
      // one from the menu, which is left alone.
      object.SetLocalScale({0, 0, 0});
      UIPage& page = object.AddComponent<UIPage>();
      // The name is copied into the listener because the loop variable is gone by the time the
      // page fires.
      page.onIn.AddListener([this, name = names[i]] { events.push_back(std::string(name) + " in"); });
      page.onOut.AddListener([this, name = names[i]] { events.push_back(std::string(name) + " out"); });
      *fields[i] = Ref<UIPage>(&page);
      pages.push_back(&page);
    }
    SceneObject& score = engine.CreateObject("Score");
    manager = &score.AddComponent<GameManager>();
    for (Ref<TextLabel>* text :
         {&manager->Title, &manager->Desc, &manager->RankLevelText, &manager->ComboText, &manager->HitNumText}) {
      *text = Ref<TextLabel>(&engine.CreateObject("Text", &score).AddComponent<TextLabel>());
    }
    driver = &engine.CreateObject("Driver").AddComponent<FxManager>();
    level = std::make_shared<DanceData>();
    level->timeRange = {0, 100};
    level->beatTime = 1;
    level->danceSections = {{0, 10, 1, {0, 10}}};
    level->cameraSections = {{"Play", 10, {0, 10}}};
    driver->danceData = level;
  }

  Canvas* canvas = nullptr;
  UIGame* game = nullptr;
  std::vector<UIPage*> pages;  // menu, level, game, success, failed
  GameManager* manager = nullptr;
  FxManager* driver = nullptr;
  std::shared_ptr<DanceData> level;
  std::vector<std::string> events;
};

TEST_F(UIGameTest, FirstFrameShowsOnlyTheMenuAndDrawsTheCanvasThroughACamera) {
  EXPECT_EQ(UIGame::instance.Get(), game);
  engine.Step(kStep);
  std::vector<bool> active;
  for (UIPage* page : pages) active.push_back(page->Owner().ActiveSelf());
  EXPECT_EQ(active, (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(canvas->Mode(), Canvas::RenderMode::CameraSpace);
  EXPECT_EQ(pages[0]->Owner().LocalScale(), Vec3(0, 0, 0)) << "the menu keeps its authored scale";
  for (size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(pages[i]->Owner().LocalScale(), Vec3(1, 1, 1));
  // The menu's own transition is read after a second step; the first one settles which pages are
  // active.
  engine.Step(kStep);
  EXPECT_TRUE(pages[0]->State());
  EXPECT_EQ(events, std::vector<std::string>{"Menu in"});
}

TEST_F(UIGameTest, StartingALevelStartsTheRunAndBringsTheGamePageInOnceAfterTheSecondIn) {
  engine.Step(kStep);
  engine.Step(kStep);
  // Drops the menu's start-up event, so the final comparison holds just what starting the level
  // caused.
  events.clear();
  // The first frame left this page inactive. It is switched on by hand and the level page is not,
  // which is why the expected events contain no "Level out".
  pages[2]->Owner().SetActive(true);
  pages[2]->delayIn = 0.5f;
  pages[2]->cameraName = "Play";
  // A copy has a different address from the level the fixture gave the driver, so the equality
  // below proves that the chosen level was handed over.
  auto chosen = std::make_shared<DanceData>(*level);
  game->OnStartLevel(chosen);
  EXPECT_EQ(driver->danceData, chosen);
  EXPECT_TRUE(driver->IsRunning());
  EXPECT_EQ(driver->ActiveCameraName(), "Play") << "the game page's camera wins over the opening one";
  // Stops one fixed step short of the 0.5 second delay; the next single step must then complete
  // it.
  Run(0.5 - kStep);
  EXPECT_FALSE(pages[2]->State());
  Run(kStep);
  EXPECT_TRUE(pages[2]->State());
  // Another second gives a repeated "Game in" time to show up in the list.
  Run(1);
  EXPECT_EQ(events, (std::vector<std::string>{"Menu out", "Game in"}))
      << "the level page is inactive, so its Out only stops its routines";
}

TEST_F(UIGameTest, DanceButtonDelegatesCallTheirHandlersInTheOrderAdded) {
  std::vector<int> calls;
  game->OnDanceButtonL.Add([&] { calls.push_back(1); });
  game->OnDanceButtonL.Add([&] { calls.push_back(2); });
  game->OnDanceButtonR.Add([&] { calls.push_back(3); });
  // The left delegate is called first, so swapped delegates would put 3 at the front instead of
  // the end.
  game->OnDanceButtonL();
  game->OnDanceButtonR();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST_F(UIGameTest, WorldToCanvasMeasuresFromTheCanvasCentreThroughTheMainCamera) {
  SceneObject& cameraObject = engine.CreateObject("Main Camera");
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 5;
  camera.aspect = 0.5f;  // a view 5 wide and 10 high, centred on the origin, looking along +z
  CameraManager& cameras = engine.CreateObject("Cameras").AddComponent<CameraManager>();
  cameras.main = Ref<Camera>(&camera);
  EXPECT_EQ(CameraManager::instance.Get(), &cameras);
  const Vec2 size = Canvas::kReferenceSize;
  struct Case {
    Vec3 world;
    Vec2 canvas;
  };
  // Offsets scale with the view: 1.25 is a quarter of the 5-wide view, so it lands a quarter of
  // the canvas width from the centre, and the corner at (-2.5, -5) lands at minus half the canvas
  // size on both axes.
  const Case cases[] = {
      {{0, 0, 10}, {0, 0}},
      {{-2.5f, -5, 10}, {-size.x / 2, -size.y / 2}},
      {{2.5f, 5, 3}, {size.x / 2, size.y / 2}},  // depth is ignored
      {{1.25f, 0, 10}, {size.x / 4, 0}},
  };
  for (const Case& c : cases) {
    const Vec2 got = game->WorldToCanvas(c.world);
    EXPECT_NEAR(got.x, c.canvas.x, 1e-3f);
    EXPECT_NEAR(got.y, c.canvas.y, 1e-3f);
  }
}

}  // namespace
}  // namespace procession
