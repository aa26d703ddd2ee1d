#pragma once
// Makes every file write beyond `bytes` fail with EFBIG for as long as it lives, the way a full
// disk fails a write, so tests can watch real write errors without filling a disk.
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace procession::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails instead of ending the process
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace procession::testing
