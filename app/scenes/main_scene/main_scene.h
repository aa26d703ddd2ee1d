#pragma once
// The game scene "SC Main": the menu, the level select, the game page, the result pages, the bearer
// team in its world, the cameras and the services, wired as the player meets them. Restarting
// (GameManager::GameReStart) loads it afresh with the stored progress.
#include <string>

#include "platform/core/engine.h"

namespace procession {

// Real seconds, at `timeScale`, an autoplayed visit needs from the scene's load to a moment after the
// result page of level entry `entry` (0-based) has come in; 0 when the level list holds no such entry.
double MainSceneAutoplaySeconds(int entry, float timeScale);

// Adds the menu walker and the dance autoplay to the loaded "SC Main": Play and then level entry
// `entry` (0-based) are pressed through pointer events, as a player would, and the run is played at
// `accuracy`, or mashed (DanceAutoplay::mash). False with `error` set when the scene is not loaded, or the entry does
// not exist or is locked.
bool StartMainSceneAutoplay(Engine& engine, float accuracy, int entry, std::string& error, bool mash = false);

void RegisterMainScene(Engine& engine);

// Offers an imported song's level (LevelLoader::LoadSong) in place of the game's levels from the
// next load of the scene on, as the headless runner's --song asks; empty offers the game's levels.
void SetMainSceneSong(const std::string& levelFile);

}  // namespace procession
