// libFuzzer harness: arbitrary bytes through the song importer's decode path (see fuzz_targets.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  procession::fuzz::SongImport(data, size);
  return 0;
}
