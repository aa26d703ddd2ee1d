#pragma once
// Makes every write that replaces a file through a temporary one (OutputFile, the settings store)
// fail where the temporary file would be renamed onto its target, for as long as it lives: the
// moment a save is interrupted after the new contents are complete.
#include "platform/io/internal/file_replace_fault.h"

namespace procession::testing {

class ReplaceFault {
 public:
  explicit ReplaceFault(int error) { detail::SetFileReplaceFault(error); }
  ~ReplaceFault() { detail::SetFileReplaceFault(0); }
  ReplaceFault(const ReplaceFault&) = delete;
  ReplaceFault& operator=(const ReplaceFault&) = delete;
};

}  // namespace procession::testing
