#pragma once
// The list of every level, in the order of the level select.
#include <memory>
#include <string>
#include <vector>

#include "dance/dance_data.h"

namespace procession {

class DanceDataCategory {
 public:
  std::vector<std::shared_ptr<DanceData>> danceDatas;
  // The names of the virtual cameras the game scene offers; every camera section of a level names
  // one of them, and the scene builds its camera list from them.
  std::vector<std::string> cameraNames;
};

}  // namespace procession
