#pragma once
// One level: its music, its time range, its beat interval and its timed sequences of dances and
// camera shots. Read-only while the game runs; the section ranges are derived by UpdateSectionRange
// when the level is authored and stored with it, and the driver plays the stored ranges.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "sound/audio_data.h"

namespace procession {

class DanceData {
 public:
  struct DanceSection {
    int dance = 0;    // the dance number handed to the bearer team
    float time = 0;   // length, seconds
    float speed = 1;  // multiplies DanceData::danceSpeed while the section plays
    Vec2 timeRange;   // derived: [x, y) inside the dance sequence
  };
  struct CameraSection {
    std::string name;  // a virtual camera of the driver's camera list
    float time = 0;    // length, seconds
    Vec2 timeRange;    // derived: [x, y) inside the camera sequence
  };

  std::string name;
  int level = 0;     // equals the level's 0-based position in the level list; -1 for an imported song
  std::string song;  // an imported song's name, the stem of its files; empty for the game's levels
  std::shared_ptr<AudioData> music;
  Vec2 timeRange;  // x: the active range begins; y: the run ends (seconds of run time)
  float beatTime = 0;
  float danceSpeed = 1;
  std::vector<DanceSection> danceSections;    // playing order, at least one
  std::vector<CameraSection> cameraSections;  // playing order, at least one

  // Each list on its own: a section starts where the sections before it end (their lengths added
  // in list order from 0) and ends its own length later. An empty list is left alone.
  void UpdateSectionRange();
};

}  // namespace procession
