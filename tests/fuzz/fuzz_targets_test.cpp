#include "fuzz/fuzz_targets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace procession::fuzz {
namespace {

namespace fs = std::filesystem;

// Inputs the fuzzers once broke a loader with, kept under regressions/<target>/; each must now pass
// its loader's promises (the entries abort otherwise).
TEST(FuzzRegressions, EveryKeptInputPassesItsLoader) {
  const fs::path root = fs::path(PROCESSION_FUZZ_DIR) / "regressions";
  size_t fed = 0;
  for (const auto& folder : fs::directory_iterator(root)) {
    const Entry entry = EntryNamed(folder.path().filename().string());
    ASSERT_NE(entry, nullptr) << "no loader is named " << folder.path();
    for (const auto& file : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(file.path().string());
      std::ifstream in(file.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      entry(bytes.data(), bytes.size());
      ++fed;
    }
  }
  EXPECT_GT(fed, 0u);
}

}  // namespace
}  // namespace procession::fuzz
