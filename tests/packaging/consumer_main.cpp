// A program of another project that uses both libraries.
#include <cstdio>

#include "platform/core/engine.h"

namespace procession {
const char* GameLibraryVersion();
}

int main() {
  procession::Engine engine;
  auto& o = engine.CreateObject("consumer");
  engine.Step();
  std::printf("%s %s %llu\n", o.Name().c_str(), procession::GameLibraryVersion(),
              static_cast<unsigned long long>(engine.FrameCount()));
  return engine.FrameCount() == 1 ? 0 : 1;
}
