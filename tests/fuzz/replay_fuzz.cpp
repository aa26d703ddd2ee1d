// libFuzzer harness: arbitrary bytes through one loader (see fuzz_targets.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  procession::fuzz::ReplayFile(data, size);
  return 0;
}
